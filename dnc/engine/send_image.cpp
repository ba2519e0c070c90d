/*
 * Builds the bytes a serial send transmits. readSource loads the program: the editor's own scratch
 * text through the scratch-file reader, any other path as plain file bytes. convertSendTextBytes
 * cuts that text into lines, and appendLine checks, converts and ends each line in the tape code.
 * buildSendImage then wraps the result in start codes, leader, trailer and end codes.
 * prepareSendImage runs the chain, writing the converted text to sendSourceFile and then the image
 * to sendBufferFile.
 */
#include "dnc/engine/send_image.h"

#include "dnc/engine/code_string.h"
#include "platform/scratch_file.h"
#include "platform/textfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace dnc {

namespace {

// Returns the tape code's line end and passes its byte count back through `length`. ISO, and any
// value the switch does not name, falls through to CR LF.
const char* lineEnd(TapeCode code, std::size_t& length)
{
    switch (code) {
    case TapeCode::Eia: length = 1; return "\x80";
    case TapeCode::Ascii: length = 2; return "\x8D\x0A";
    case TapeCode::Iso: break;
    }
    length = 2;
    return "\r\n";
}

// Refuses a character without an EIA code in the NC words of a line: the control would
// read the substitute as "0". Inside a comment it changes nothing the control reads.
void checkEiaCodes(std::string_view line, std::size_t lineNumber, const SendOptions& o)
{
    // The delimiters alternate: outside a comment only commentStart is looked for, inside only
    // commentEnd. So with "(" and ")" the line "G1(note)X2" checks only G, 1, X and 2. An empty
    // delimiter never matches, so with an empty commentStart every character is checked.
    bool inComment = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const std::string_view rest = line.substr(i);
        const std::string& delimiter = inComment ? o.commentEnd : o.commentStart;
        if (!delimiter.empty() && rest.starts_with(delimiter)) {
            inComment = !inComment;
            // Moves i onto the delimiter's last byte; the loop's ++i then steps past it.
            i += delimiter.size() - 1;
            continue;
        }
        const auto c = static_cast<unsigned char>(line[i]);
        if (!inComment && !hasEiaCode(c))
            throw NoEiaCode("Line " + std::to_string(lineNumber), lineNumber, i + 1, c);
    }
}

// Converts and appends one line of the source, unless it is skipped or stripped.
void appendLine(std::string& out, const std::string& line, std::size_t lineNumber, const SendOptions& o)
{
    // Only a one-character skip marker is honoured, and only as the line's first byte: with "<",
    // the line "<HEAD" is dropped, while an empty or longer marker skips nothing. A skipped line
    // has still used up its line number in the caller.
    if (!line.empty() && o.skipMarker.size() == 1 && line[0] == o.skipMarker[0])
        return;
    if (line.empty() && o.stripBlankLines)
        return;
    if (o.tapeCode == TapeCode::Eia)
        checkEiaCodes(line, lineNumber, o);
    out += ConvertLineToTapeCode(line, o.tapeCode);
    std::size_t n = 0;
    const char* end = lineEnd(o.tapeCode, n);
    out.append(end, n);
}

// errno is read straight after the failing read, giving text such as "Cannot read <path>:
// <reason>".
std::string systemErrorText(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

// The program to send; the editor's text (our own scratch file) only as the editor wrote it.
std::string readSource(const std::string& path, const ScratchFiles& files)
{
    // Plain string equality: only the exact scratch path takes the scratch reader.
    if (path == files.sendSourceFile) {
        std::string error;
        auto bytes = platform::readScratchFile(path, &error);
        if (!bytes)
            throw SendError(error);
        return std::move(*bytes);
    }
    // A path that is not a regular file is refused before any read is tried.
    if (platform::fileKind(path) == platform::FileKind::NotRegular)
        throw SendError(platform::notRegularFileText(path));
    auto bytes = platform::readFileBytes(path);
    if (!bytes)
        throw SendError(systemErrorText("Cannot read", path));
    return std::move(*bytes);
}

// A scratch file is made afresh under its name: never written through a link or into a
// file another user of the folder left there.
void writeScratch(const std::string& path, std::string_view bytes)
{
    std::string error;
    if (!platform::writeScratchFile(path, bytes, &error))
        throw SendError(error);
}

} // namespace

std::string convertSendTextBytes(std::string_view source, const SendOptions& options)
{
    // The text stops at the first Ctrl-Z; find gives npos when there is none, and min clamps that
    // to the size.
    const std::size_t end = std::min(source.find('\x1A'), source.size());
    std::string out;
    // Reserves a little beyond the source, since each kept line gains one or two end bytes.
    out.reserve(end + end / 8 + 16);
    std::string line;
    std::size_t lineNumber = 1;
    for (std::size_t i = 0; i < end; ++i) {
        const char c = source[i];
        // A CR ends the line and swallows an LF right after it, so CR LF counts as one line end
        // and one line number.
        if (c == '\r') {
            appendLine(out, line, lineNumber++, options);
            line.clear();
            if (i + 1 < end && source[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            const bool redundant = line.empty() || (i + 1 < end && source[i + 1] == '\r');
            if (options.stripLineFeeds && redundant)
                continue;
            appendLine(out, line, lineNumber++, options);
            line.clear();
        } else {
            line.push_back(c);
        }
    }
    // A last line without an ending is still sent, and gets the tape code's line end.
    if (!line.empty())
        appendLine(out, line, lineNumber, options);
    return out;
}

std::string leaderBytes(int leaderLength)
{
    // For example, 3 inches gives 3 × 10 + 1 = 31 NUL bytes.
    if (leaderLength <= 0)
        return {};
    return std::string(static_cast<std::size_t>(std::min(leaderLength, mrw::MaxLeaderLength)) * 10 + 1, '\0');
}

std::string codeStringImage(std::string_view codeString, TapeCode code, const std::string& what)
{
    return readCodeString(codeString, code, what).bytes();
}

std::string buildSendImage(std::string_view convertedText, const SendOptions& options)
{
    // Both code strings are converted before anything is appended, so a string that cannot be sent
    // throws before the image is started.
    const std::string start = codeStringImage(options.startSendCodes, options.tapeCode, "Start Send Codes");
    const std::string end = codeStringImage(options.endSendCodes, options.tapeCode, "End Send Codes");
    const std::string leader = leaderBytes(options.leaderLength);
    std::string image;
    image.reserve(start.size() + 2 * leader.size() + convertedText.size() + end.size());
    image += start;
    image += leader;
    image += convertedText;
    image += leader;
    image += end;
    return image;
}

std::string ConvertSendText(const std::string& sourcePath, const ScratchFiles& files, const SendOptions& options)
{
    // Nothing is written until reading and conversion have both succeeded, so a throw from either
    // leaves the old scratch text in place.
    std::string converted = convertSendTextBytes(readSource(sourcePath, files), options);
    writeScratch(files.sendSourceFile, converted);
    return converted;
}

void prepareSendImage(const std::string& sourcePath, const ScratchFiles& files, const SendOptions& options)
{
    try {
        // The image built here is discarded; only the possible throw matters.
        buildSendImage({}, options); // the code strings can be sent, before anything is written
        const std::string converted = ConvertSendText(sourcePath, files, options);
        writeScratch(files.sendBufferFile, buildSendImage(converted, options));
    } catch (const std::bad_alloc&) {
        throw SendError("Not enough memory to prepare " + sourcePath + " for sending");
    }
}

} // namespace dnc
