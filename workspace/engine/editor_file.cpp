/*
 * Converts NC file bytes into the editor's CR LF text and back, and saves through
 * platform::replaceFile. Loading joins lines with CR LF, then drops the trailing pair when the
 * file had no final line end. Saving rejoins lines and turns NULs into blanks.
 */
#include "workspace/engine/editor_file.h"

#include "platform/textfile.h"

namespace mrw {

std::string editorTextFromFile(std::string_view bytes)
{
    // For example, bytes "A\nB" join to "A\r\nB\r\n", and the two-byte cut below leaves "A\r\nB".
    std::string text = platform::joinLinesCrLf(platform::splitLines(bytes));
    // The editor shows a file without a final line end as it is.
    if (!bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r' && text.size() >= 2)
        text.resize(text.size() - 2);
    return text;
}

std::string fileBytesFromEditorText(std::string_view text)
{
    auto lines = platform::splitLines(text);
    std::string bytes = platform::joinLinesCrLf(lines);
    for (char& c : bytes)
        if (c == '\0')
            c = ' ';
    return bytes;
}

std::string withoutNuls(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c == '\0')
            c = ' ';
    return out;
}

platform::ReplaceOptions editorSaveOptions(bool backup)
{
    platform::ReplaceOptions options;
    // Without backup the default options are returned unchanged.
    if (backup)
        options.backupExtension = ".BAK";
    return options;
}

bool saveWithBackup(const std::string& path, std::string_view bytes, bool backup, std::string* errorText,
                    std::string* noticeText)
{
    const platform::ReplaceResult result = platform::replaceFile(path, bytes, editorSaveOptions(backup));
    // errorText is written only on failure, but noticeText is always overwritten, so a successful
    // save still replaces it.
    if (!result && errorText)
        *errorText = result.error;
    if (noticeText)
        *noticeText = result.notice;
    return static_cast<bool>(result);
}

} // namespace mrw
