#include "platform/linestream.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

namespace {

std::vector<std::string> readAll(platform::LineReader& reader)
{
    std::vector<std::string> lines;
    std::string line;
    while (reader.readLine(line))
        lines.push_back(line);
    return lines;
}

TEST(LineStream, ReadsEveryLineEndAndKeepsBytes)
{
    testsupport::TempFolder folder;
    const struct {
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"A\r\nB\r\n", {"A", "B"}},
        {"A\nB", {"A", "B"}},
        {"A\rB\r", {"A", "B"}},
        {"A\r\n\r\nB", {"A", "", "B"}},
        {"\xE9t\xE9\r\n", {"\xE9t\xE9"}},
    };
    for (const auto& c : cases) {
        folder.write("in.txt", c.bytes);
        platform::LineReader reader;
        ASSERT_TRUE(reader.open(folder.file("in.txt")));
        EXPECT_EQ(readAll(reader), c.lines) << c.bytes;
        EXPECT_TRUE(reader.atEnd());
    }
}

TEST(LineStream, CrLfSplitAcrossTheBufferIsOneLineEnd)
{
    testsupport::TempFolder folder;
    std::string first(65535, 'X');
    folder.write("in.txt", first + "\r\nY\r\n");
    platform::LineReader reader;
    ASSERT_TRUE(reader.open(folder.file("in.txt")));
    const auto lines = readAll(reader);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], first);
    EXPECT_EQ(lines[1], "Y");
}

// A last line without an end, read into a buffer that held line ends of the lines before:
// it ends with the file, not at an end left from an earlier read.
TEST(LineStream, ALastLineWithoutEndStopsWhereTheFileDoes)
{
    testsupport::TempFolder folder;
    std::string bytes;
    for (int k = 0; k < 65536 / 2; ++k)
        bytes += "A\n"; // exactly one buffer
    folder.write("in.txt", bytes + "LAST");
    platform::LineReader reader;
    ASSERT_TRUE(reader.open(folder.file("in.txt")));
    const auto lines = readAll(reader);
    ASSERT_EQ(lines.size(), 65536u / 2 + 1);
    EXPECT_EQ(lines.back(), "LAST");
    EXPECT_TRUE(reader.atEnd());
}

TEST(LineStream, RewindStartsAgainAndWriterEndsLinesWithCrLf)
{
    testsupport::TempFolder folder;
    platform::LineWriter writer;
    ASSERT_TRUE(writer.create(folder.file("out.txt")));
    writer.writeLine("G01 X1.");
    writer.writeLine("");
    ASSERT_TRUE(writer.close());
    ASSERT_TRUE(writer.openAppend(folder.file("out.txt")));
    writer.writeLine("M30");
    ASSERT_TRUE(writer.close());
    EXPECT_EQ(folder.read("out.txt"), "G01 X1.\r\n\r\nM30\r\n");
    EXPECT_FALSE(writer.createNew(folder.file("out.txt")));
    ASSERT_TRUE(writer.createNew(folder.file("new.txt")));
    ASSERT_TRUE(writer.close());

    platform::LineReader reader;
    ASSERT_TRUE(reader.open(folder.file("out.txt")));
    std::string line;
    ASSERT_TRUE(reader.readLine(line));
    ASSERT_TRUE(reader.rewind());
    EXPECT_EQ(readAll(reader), (std::vector<std::string>{"G01 X1.", "", "M30"}));
    EXPECT_FALSE(platform::LineReader().open(folder.file("missing.txt")));
}

// Lines are handed to the file in blocks: a flush or a close must hand over the part
// of a block still held, and a failed write is reported, with its reason, by both.
TEST(LineStream, FlushAndCloseHandOverEveryLineAndReportAFailedWrite)
{
    testsupport::TempFolder folder;
    platform::LineWriter writer;
    ASSERT_TRUE(writer.create(folder.file("out.txt")));
    std::string expected;
    for (int n = 0; n < 5000; ++n) { // some 150 kB: whole blocks and a part of one
        const std::string line = "N" + std::to_string(n) + " G01 X1.2345 Y-2.5";
        writer.writeLine(line);
        expected += line + "\r\n";
        if (n == 10 || n == 4999) {
            ASSERT_TRUE(writer.flush());
            EXPECT_EQ(folder.read("out.txt"), expected) << "after line " << n;
        }
    }
    // Lines longer than a block, between short ones, reach the file whole and in order.
    for (const std::size_t length : {std::size_t{70000}, std::size_t{65534}, std::size_t{200000}}) {
        const std::string line(length, 'X');
        writer.writeLine(line);
        writer.writeLine("N1");
        expected += line + "\r\nN1\r\n";
    }
    writer.writeLine("M30");
    ASSERT_TRUE(writer.close());
    EXPECT_EQ(folder.read("out.txt"), expected + "M30\r\n");

    std::FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    ASSERT_TRUE(writer.adopt(full, "/dev/full"));
    writer.writeLine("G00 X0");
    EXPECT_FALSE(writer.flush());
    EXPECT_EQ(writer.errorText(), "No space left on device");
    EXPECT_FALSE(writer.close());
}

} // namespace
