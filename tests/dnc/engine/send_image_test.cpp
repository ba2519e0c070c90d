/*
 * These tests cover the send path. convertSendTextBytes turns source text into lines of the chosen
 * tape code, and leaderBytes and buildSendImage wrap those lines in leader and the start and end
 * codes. prepareSendImage reads a file, writes the converted text to sendSourceFile (MRW2) and the
 * full image to sendBufferFile (MRW1). Most text cases use ISO, whose line end is CR LF, so the
 * expected bytes stay readable. The file tests each get their own temporary folder and check that
 * failed sends keep both scratch files, and that links, swapped files and FIFOs are refused.
 */
#include "dnc/engine/send_image.h"

#include "platform/paths.h"
#include "platform/scratch_file.h"
#include "workspace/engine/scratch_files.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace dnc;

namespace {

// Only the tape code differs from the defaults; each test edits its own copy.
SendOptions iso()
{
    SendOptions o;
    o.tapeCode = TapeCode::Iso;
    return o;
}

struct TextCase {
    const char* name;
    std::string source;
    bool stripLineFeeds;
    bool stripBlankLines;
    std::string expected; // ISO: the lines that are sent, each ended by CR LF
};

} // namespace

TEST(SendImageTest, LinesOfTheSource)
{
    // CR, LF or CR LF each end a line, and an unended last line still gets CR LF. stripLineFeeds
    // drops only an LF that follows a line end or starts the text, so CR CR LF still yields an
    // empty line. Ctrl-Z ends the text and everything after it is lost. Only a '<' in the first
    // column drops its line.
    const std::vector<TextCase> cases = {
        {"CR LF", "N1\r\nN2\r\n", false, false, "N1\r\nN2\r\n"},
        {"bare LF ends a block", "N1\nN2\n", false, false, "N1\r\nN2\r\n"},
        {"bare LF, filtered", "N1\nN2\n", true, false, "N1\r\nN2\r\n"},
        {"lone CR", "N1\rN2", false, false, "N1\r\nN2\r\n"},
        {"last line without end", "N1\r\nN2", false, false, "N1\r\nN2\r\n"},
        {"blank lines kept", "N1\r\n\r\n\nN2\r\n", false, false, "N1\r\n\r\n\r\nN2\r\n"},
        {"blank lines stripped", "N1\r\n\r\n\nN2\r\n", false, true, "N1\r\nN2\r\n"},
        {"redundant LF after a line end", "N1\r\n\nN2\r\n\n", true, false, "N1\r\nN2\r\n"},
        {"redundant LF before CR", "N1\n\r\nN2\r\n", true, false, "N1\r\nN2\r\n"},
        {"leading LF", "\nN1\r\n", true, false, "N1\r\n"},
        {"CR CR LF keeps the empty block", "N1\r\r\nN2", true, false, "N1\r\n\r\nN2\r\n"},
        {"Ctrl-Z ends the text", "N1\r\nN2\x1AN3\r\n", false, false, "N1\r\nN2\r\n"},
        {"Ctrl-Z at the start", "\x1AN1\r\n", false, false, ""},
        {"skip marker", "<N1\r\n <N2\r\nN3<\r\n", false, false, " <N2\r\nN3<\r\n"},
        {"empty", "", false, false, ""},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE puts the case name on any failure inside the loop.
        SCOPED_TRACE(c.name);
        SendOptions o = iso();
        o.stripLineFeeds = c.stripLineFeeds;
        o.stripBlankLines = c.stripBlankLines;
        EXPECT_EQ(convertSendTextBytes(c.source, o), c.expected);
    }
}

TEST(SendImageTest, SkipMarkerIsOneCharacter)
{
    SendOptions o = iso();
    // A two-character or empty marker leaves the line alone; only a single character such as "/"
    // drops the line it starts.
    o.skipMarker = "<<";
    EXPECT_EQ(convertSendTextBytes("<<N1\r\n", o), "<<N1\r\n");
    o.skipMarker = "";
    EXPECT_EQ(convertSendTextBytes("<N1\r\n", o), "<N1\r\n");
    o.skipMarker = "/";
    EXPECT_EQ(convertSendTextBytes("/N1\r\nN2\r\n", o), "N2\r\n");
}

TEST(SendImageTest, LineEndOfEachTapeCode)
{
    SendOptions o;
    o.tapeCode = TapeCode::Eia;
    // The ten characters of "N10G01X1.0" give one byte each, and CR LF becomes the single byte
    // 0x80, so the image is 11 bytes.
    EXPECT_EQ(convertSendTextBytes("N10G01X1.0\r\n", o), std::string("\x45\x01\x20\x67\x20\x01\x37\x01\x6B\x20\x80", 11));
    o.tapeCode = TapeCode::Ascii;
    // ASCII gives one byte per character, CR and LF included: four bytes for "N1\r\n".
    EXPECT_EQ(convertSendTextBytes("N1\r\n", o), "\x4E\xB1\x8D\x0A");
}

TEST(SendImageTest, LeaderIsTenNulsAnInchAndOne)
{
    EXPECT_EQ(leaderBytes(0), "");
    EXPECT_EQ(leaderBytes(-3), "");
    // n inches of leader give 10 * n + 1 NULs: 1 gives 11 and 12 gives 121, while zero or negative
    // gives none.
    EXPECT_EQ(leaderBytes(1), std::string(11, '\0'));
    EXPECT_EQ(leaderBytes(12), std::string(121, '\0'));
    // However long the leader asked for, the image stays a few kilobytes.
    EXPECT_EQ(leaderBytes(mrw::MaxLeaderLength).size(), 10001u);
    // Any request past the cap gives the same 10001 bytes, however large the int.
    EXPECT_EQ(leaderBytes(2147483647).size(), 10001u);

    SendOptions o = iso();
    o.leaderLength = 1;
    // The leader appears at both ends of the image.
    EXPECT_EQ(buildSendImage("N1\r\n", o), std::string(11, '\0') + "N1\r\n" + std::string(11, '\0'));
    o.leaderLength = 0;
    EXPECT_EQ(buildSendImage("N1\r\n", o), "N1\r\n");
}

TEST(SendImageTest, GoldenImagePerTapeCode)
{
    const std::string source = testsupport::readFixture(MRW_TEST_FIXTURES "/send", "program.txt");
    for (const auto& [code, file] : {std::pair{TapeCode::Eia, "eia.img"}, std::pair{TapeCode::Ascii, "ascii.img"},
                                     std::pair{TapeCode::Iso, "iso.img"}}) {
        SCOPED_TRACE(file);
        SendOptions o;
        o.tapeCode = code;
        o.leaderLength = 1;
        o.startSendCodes = "%/-50/018";
        o.endSendCodes = "M02/013/010";
        // The fixture files fix the exact bytes of text plus leader plus start and end codes for
        // all three tape codes.
        EXPECT_EQ(buildSendImage(convertSendTextBytes(source, o), o), testsupport::readFixture(MRW_TEST_FIXTURES "/send", file));
    }
}

TEST(SendImageTest, CharacterWithoutEiaCodeNamesLineAndCharacter)
{
    SendOptions o;
    o.tapeCode = TapeCode::Eia;
    try {
        convertSendTextBytes("N1\r\n<{skipped}\r\n\r\nN4 X{1}\r\n", o);
        FAIL() << "no error";
    } catch (const NoEiaCode& e) {
        EXPECT_EQ(e.line(), 4u);
        EXPECT_EQ(e.column(), 5u);
        EXPECT_EQ(e.character(), '{');
        EXPECT_STREQ(e.what(), "Line 4, character 5: \"{\" (7Bh) has no EIA code.\nNothing was sent.");
    }
    // In the end codes "M30_", '_' is character 4, and the message names the field instead of a
    // line.
    o.endSendCodes = "M30_";
    try {
        buildSendImage("", o);
        FAIL() << "no error";
    } catch (const NoEiaCode& e) {
        EXPECT_STREQ(e.what(), "End Send Codes, character 4: \"_\" (5Fh) has no EIA code.\nNothing was sent.");
    }
    // ASCII and ISO take every character.
    o.tapeCode = TapeCode::Ascii;
    // Only EIA raises NoEiaCode.
    EXPECT_NO_THROW(buildSendImage(convertSendTextBytes("X{1}\r\n", o), o));
}

// Inside the machine's comment delimiters a character without an EIA code goes as the
// code of "0": the control does not read comments. In the NC words it is still refused.
TEST(SendImageTest, CharacterWithoutEiaCodeInACommentIsSent)
{
    SendOptions o;
    o.tapeCode = TapeCode::Eia;
    // The expected bytes are the line with '_' written as '0', converted the same way, plus the
    // 0x80 line end.
    EXPECT_EQ(convertSendTextBytes("X1(a_b)\r\n", o), ConvertLineToTapeCode("X1(A0B)", TapeCode::Eia) + "\x80");
    // Once the comment has closed, '_' is checked again and refused.
    EXPECT_THROW(convertSendTextBytes("(A)X_\r\n", o), NoEiaCode);
    // The delimiters come from the options; once they are brackets, parentheses protect nothing.
    o.commentStart = "[";
    o.commentEnd = "]";
    EXPECT_EQ(convertSendTextBytes("X1[_]\r\n", o), ConvertLineToTapeCode("X1[0]", TapeCode::Eia) + "\x80");
    EXPECT_THROW(convertSendTextBytes("X1(_)\r\n", o), NoEiaCode);
}

TEST(SendImageTest, FilesOfTheSend)
{
    testsupport::TempFolder dir;
    // The first scratch file is sendBufferFile (the image) and the second is sendSourceFile (the
    // text).
    const ScratchFiles files{dir.file("MRW1.TMP"), dir.file("MRW2.TMP")};
    dir.write("MRW1.TMP", "old image");
    dir.write("MRW2.TMP", "old text");
    dir.write("PART.TAP", "N1\nN2 X{1}\n");

    SendOptions o;
    o.tapeCode = TapeCode::Eia;
    // The conversion fails before anything is written, so both old contents remain.
    EXPECT_THROW(prepareSendImage(dir.file("PART.TAP"), files, o), NoEiaCode);
    EXPECT_EQ(dir.read("MRW1.TMP"), "old image");
    EXPECT_EQ(dir.read("MRW2.TMP"), "old text");

    // A missing source is a SendError, and the text file keeps its old content.
    EXPECT_THROW(prepareSendImage(dir.file("MISSING.TAP"), files, o), SendError);
    EXPECT_EQ(dir.read("MRW2.TMP"), "old text");

    o.tapeCode = TapeCode::Iso;
    o.startSendCodes = "%";
    prepareSendImage(dir.file("PART.TAP"), files, o);
    EXPECT_EQ(dir.read("MRW2.TMP"), "N1\r\nN2 X{1}\r\n");
    // Start codes go straight ahead of the first line, with no line end of their own.
    EXPECT_EQ(dir.read("MRW1.TMP"), "%N1\r\nN2 X{1}\r\n");

    // The text to be sent may be its own source (the editor's text is written there first).
    o.tapeCode = TapeCode::Eia;
    o.startSendCodes.clear();
    dir.write("MRW2.TMP", "N1\r\n");
    // Reading and writing the same file works. With no start or end codes, text and image are
    // equal.
    prepareSendImage(files.sendSourceFile, files, o);
    EXPECT_EQ(dir.read("MRW2.TMP"), "\x45\x01\x80");
    EXPECT_EQ(dir.read("MRW1.TMP"), "\x45\x01\x80");
}

// Another user of the folder plants links under the scratch names, or swaps the editor's
// text for a file of theirs: the send writes through no link and sends nothing swapped in.
TEST(SendImageTest, ScratchNamesAreNeverWrittenThroughNorReadAfterASwap)
{
    testsupport::TempFolder dir;
    const ScratchFiles files{dir.file("MRW1.TMP"), dir.file("MRW2.TMP")};
    dir.write("PRIVATE.TXT", "secret");
    dir.write("PART.TAP", "N1\r\n");
    ASSERT_EQ(::symlink(dir.file("PRIVATE.TXT").c_str(), files.sendBufferFile.c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("PRIVATE.TXT").c_str(), files.sendSourceFile.c_str()), 0);
    // Both scratch names are links to PRIVATE.TXT; the send replaces the links, and the file they
    // point at is left unchanged.
    prepareSendImage(dir.file("PART.TAP"), files, iso());
    EXPECT_EQ(dir.read("PRIVATE.TXT"), "secret");
    EXPECT_EQ(platform::readScratchFile(files.sendBufferFile), std::optional<std::string>("N1\r\n"));

    // The editor's text, swapped after it was written, is refused and nothing is sent.
    ASSERT_TRUE(platform::writeScratchFile(files.sendSourceFile, "N2\r\n"));
    // rename replaces the text just written with another file under the same name.
    ASSERT_EQ(::rename(dir.file("PRIVATE.TXT").c_str(), files.sendSourceFile.c_str()), 0);
    try {
        prepareSendImage(files.sendSourceFile, files, iso());
        ADD_FAILURE() << "sent a swapped text";
    } catch (const SendError& e) {
        // The refusal carries the platform's changed-file text, and the image from the first send
        // stays.
        EXPECT_EQ(std::string(e.what()), platform::changedScratchFileText(files.sendSourceFile));
    }
    EXPECT_EQ(platform::readScratchFile(files.sendBufferFile), std::optional<std::string>("N1\r\n"));
}

// A FIFO named as the file to send is refused with its own message, never opened.
TEST(SendImageTest, SourceThatIsNotAFileIsRefusedByName)
{
    testsupport::TempFolder dir;
    const ScratchFiles files{dir.file("MRW1.TMP"), dir.file("MRW2.TMP")};
    const std::string fifo = dir.file("PIPE.TAP");
    // A FIFO under the source name; the refusal carries notRegularFileText for it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    try {
        prepareSendImage(fifo, files, iso());
        ADD_FAILURE() << "sent a FIFO";
    } catch (const SendError& e) {
        EXPECT_EQ(std::string(e.what()), platform::notRegularFileText(fifo));
    }
}

TEST(SendImageTest, ImageThatCannotBeWrittenIsAnError)
{
    testsupport::TempFolder dir;
    // The image goes into the folder "gone", which does not exist, so writing it fails.
    const ScratchFiles files{dir.file("gone/MRW1.TMP"), dir.file("MRW2.TMP")};
    dir.write("PART.TAP", "N1\r\n");
    EXPECT_THROW(prepareSendImage(dir.file("PART.TAP"), files, iso()), SendError);
}

