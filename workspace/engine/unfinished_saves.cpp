/*
 * Before a program is opened or saved, this looks for an interrupted earlier save and lets the
 * user put back the old text that was kept. saveProgram then replaces the file, and asks a second
 * time when no recovery copy can be kept.
 */
#include "workspace/engine/unfinished_saves.h"

#include "platform/file_replace.h"
#include "workspace/engine/editor_file.h"

namespace mrw {

namespace {
constexpr const char* Caption = "Marrowin";
} // namespace

bool offerOldTextOfUnfinishedSave(platform::Prompter& prompter, const std::string& path, std::string& errorText,
                                  std::string* told)
{
    const auto unfinished = platform::unfinishedSave(path);
    // With no unfinished save there is nothing to offer, and the caller goes on.
    if (!unfinished)
        return true;
    const std::string text = platform::unfinishedSaveText(*unfinished);
    if (told)
        *told = text;
    const auto answer = prompter.message(Caption, text + "\nRestore the Old Text?",
                                         platform::MessageKind::Warning, platform::Buttons::YesNo);
    // Declining still returns true: the torn file stays as it is and the open or save continues.
    if (answer != platform::Button::Yes)
        return true;
    const platform::ReplaceResult restored = platform::restoreUnfinishedSave(path);
    if (!restored)
        errorText = restored.error;
    return static_cast<bool>(restored);
}

bool saveProgram(platform::Prompter& prompter, const std::string& path, std::string_view bytes, bool backup,
                 std::string& errorText, std::string& noticeText)
{
    std::string told;
    if (!offerOldTextOfUnfinishedSave(prompter, path, errorText, &told))
        return false;
    platform::ReplaceOptions options = editorSaveOptions(backup);
    platform::ReplaceResult result = platform::replaceFile(path, bytes, options);
    // Only the NoRecoveryCopy status gets a second try, and only after a Yes, since No is the
    // default button.
    if (result.status == platform::ReplaceResult::Status::NoRecoveryCopy &&
        prompter.message(Caption, result.error + "\nSave It Without a Copy?", platform::MessageKind::Warning,
                         platform::Buttons::YesNoDefaultNo) == platform::Button::Yes) {
        options.withoutRecoveryCopy = true;
        result = platform::replaceFile(path, bytes, options);
    }
    // A refused second try, or any other failure, ends here with result.error.
    if (!result) {
        errorText = result.error;
        return false;
    }
    // The user heard of the unfinished save a moment ago.
    noticeText = result.notice == told ? std::string() : result.notice;
    return true;
}

} // namespace mrw
