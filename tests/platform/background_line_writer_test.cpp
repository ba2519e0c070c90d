#include "platform/background_line_writer.h"

#include "support/file_size_limit.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// A made line: the head's number, a blank and the tail.
void numberAndText(std::string& out, const char* data, std::size_t size)
{
    int number = 0;
    std::memcpy(&number, data, sizeof number);
    out += std::to_string(number);
    out += ' ';
    out.append(data + sizeof number, size - sizeof number);
}

// As numberAndText, stopping now and then for long enough that the caller fills the ring
// and waits for room.
void slowly(std::string& out, const char* data, std::size_t size)
{
    int number = 0;
    std::memcpy(&number, data, sizeof number);
    if (number == 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    numberAndText(out, data, size);
}

void refuses(std::string&, const char*, std::size_t) { throw std::runtime_error("no line for this block"); }

std::string_view bytesOf(const int& number) { return {reinterpret_cast<const char*>(&number), sizeof number}; }

// Short lines of lengths that come as they may, lap after lap of the writer's ring: now
// and then a line ends exactly where the ring does, and the next begins at its start.
TEST(BackgroundLineWriter, LinesEndingWhereItsRingEndsComeOutWhole)
{
    testsupport::TempFolder folder;
    platform::BackgroundLineWriter writer;
    ASSERT_TRUE(writer.create(folder.file("out.txt")));
    std::string expected;
    std::uint32_t seed = 12345;
    for (int n = 0; n < 300000; ++n) { // some 10 MB of the ring's pieces
        seed = seed * 1103515245u + 12345u;
        const std::string line = std::string(1, static_cast<char>('A' + n % 26)) + std::string((seed >> 16) % 24, '.');
        writer.writeLine(line);
        expected += line + "\r\n";
    }
    ASSERT_TRUE(writer.close());
    ASSERT_TRUE(folder.read("out.txt") == expected);
}

// Lines handed over on one thread and written on another reach the file whole and in the
// order given, plain and made ones mixed, short and long, however many times the ring
// goes round; each flush leaves the file with every line handed over so far.
TEST(BackgroundLineWriter, WritesEveryLineInOrderAndFlushWaitsForThem)
{
    const struct {
        const char* name;
        platform::BackgroundLineWriter::LineMaker maker;
        int lines;
    } cases[] = {
        {"writer keeps up", numberAndText, 60000}, // some 4 MB: the ring goes round
        {"caller waits for room", slowly, 40000},
    };
    for (const auto& c : cases) {
        testsupport::TempFolder folder;
        platform::BackgroundLineWriter writer;
        ASSERT_TRUE(writer.create(folder.file("out.txt"))) << c.name;
        std::string expected;
        for (int n = 0; n < c.lines; ++n) {
            const std::string text = "G01 X" + std::to_string(n % 977) + ".5 Y-2.25" + std::string(n % 40, ' ');
            if (n % 3 == 0) {
                writer.writeLine(text);
                expected += text + "\r\n";
            } else {
                writer.writeMade(c.maker, bytesOf(n), text);
                expected += std::to_string(n) + ' ' + text + "\r\n";
            }
            if (n % 25007 == 5) { // lines longer than the ring takes, and empty ones
                const std::string longLine(300000 + static_cast<std::size_t>(n), 'L');
                writer.writeLine(longLine);
                writer.writeMade(c.maker, bytesOf(n), longLine);
                writer.writeLine("");
                writer.writeMade(c.maker, bytesOf(n));
                expected += longLine + "\r\n" + std::to_string(n) + ' ' + longLine + "\r\n\r\n" +
                            std::to_string(n) + " \r\n";
            }
            if (n == 7 || n == c.lines / 2) {
                ASSERT_TRUE(writer.flush()) << c.name;
                ASSERT_EQ(folder.read("out.txt"), expected) << c.name << ", flushed after line " << n;
            }
        }
        ASSERT_TRUE(writer.close()) << c.name;
        EXPECT_FALSE(writer.isOpen());
        ASSERT_EQ(folder.read("out.txt"), expected) << c.name;

        // Opened again for more: appended after the last line.
        ASSERT_TRUE(writer.openAppend(folder.file("out.txt"))) << c.name;
        writer.writeLine("M30");
        ASSERT_TRUE(writer.close()) << c.name;
        EXPECT_EQ(folder.read("out.txt"), expected + "M30\r\n") << c.name;
    }
}

// What goes wrong on the writer's thread is told to the caller by the next flush, close
// or question, as a LineWriter tells it: a line that could not be made, and a write the
// system refused. The lines around a line not made are written.
TEST(BackgroundLineWriter, ReportsWhatFailedOnItsThread)
{
    testsupport::TempFolder folder;
    {
        platform::BackgroundLineWriter writer;
        ASSERT_TRUE(writer.create(folder.file("made.txt")));
        writer.writeLine("N1");
        writer.writeMade(refuses, "N2");
        writer.writeLine("N3");
        EXPECT_FALSE(writer.flush());
        EXPECT_EQ(writer.errorText(), "no line for this block");
        EXPECT_FALSE(writer.close());
        EXPECT_EQ(folder.read("made.txt"), "N1\r\nN3\r\n");
        ASSERT_TRUE(writer.create(folder.file("made.txt"))); // a new file starts clean
        EXPECT_EQ(writer.errorText(), "");
        EXPECT_TRUE(writer.close());
    }

    // A file that may not grow past a few blocks: the system refuses the rest.
    testsupport::FileSizeLimit limit(200000);
    ASSERT_TRUE(limit.ok());
    platform::BackgroundLineWriter writer;
    const bool created = writer.create(folder.file("big.txt"));
    for (int n = 0; created && n < 20000; ++n)
        writer.writeLine("N" + std::to_string(n) + " G01 X1.2345 Y-2.5");
    const bool flushed = writer.flush();
    const std::string why = writer.errorText();
    const bool closed = writer.close();
    ASSERT_TRUE(created);
    EXPECT_FALSE(flushed);
    EXPECT_EQ(why, std::strerror(EFBIG));
    EXPECT_FALSE(closed);
}

} // namespace
