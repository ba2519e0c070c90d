#include "platform/linestream.h"
#include "platform/paths.h"
#include "platform/scratch_file.h"
#include "platform/textfile.h"
#include "support/temp_folder.h"
#include "support/user_rights.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::TempFolder;

namespace {

std::string contentOf(const std::string& path)
{
    return platform::readFileBytes(path).value_or("<unreadable>");
}

bool isLink(const std::string& path)
{
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace

// Another user of the folder plants a link (or a file of theirs) under a scratch name:
// making the scratch file leaves what the link points at, and a dangling link's target,
// as they were.
TEST(ScratchFile, APlantedLinkIsReplacedNeverFollowed)
{
    TempFolder dir;
    dir.write("notes", "SECRET\r\n");
    ::chmod(dir.file("notes").c_str(), 0600);
    std::filesystem::create_symlink(dir.file("notes"), dir.file("VORK.MOT"));
    std::filesystem::create_symlink(dir.file("nowhere"), dir.file("DVW.DI~"));
    dir.write("NCCODE.DAT", "ANOTHER RUN'S LISTING\r\n");

    for (const char* name : {"VORK.MOT", "DVW.DI~", "NCCODE.DAT"}) {
        std::FILE* f = platform::createScratchStream(dir.file(name));
        ASSERT_NE(f, nullptr) << name;
        std::fputs("OURS", f);
        std::fclose(f);
        EXPECT_FALSE(isLink(dir.file(name))) << name;
        EXPECT_EQ(contentOf(dir.file(name)), "OURS") << name;
    }
    EXPECT_EQ(contentOf(dir.file("notes")), "SECRET\r\n");
    struct stat st{};
    ASSERT_EQ(::stat(dir.file("notes").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_FALSE(std::filesystem::exists(dir.file("nowhere")));

    // The line writer that the listings and display file use makes its files the same way.
    std::filesystem::create_symlink(dir.file("notes"), dir.file("O1000.SUB"));
    platform::LineWriter writer;
    ASSERT_TRUE(writer.create(dir.file("O1000.SUB")));
    writer.writeLine("G01 X1.");
    ASSERT_TRUE(writer.close());
    EXPECT_EQ(contentOf(dir.file("notes")), "SECRET\r\n");
    EXPECT_EQ(contentOf(dir.file("O1000.SUB")), "G01 X1.\r\n");
}

TEST(ScratchFile, AppendingAndReadingBackNeverGoThroughALink)
{
    TempFolder dir;
    dir.write("notes", "SECRET\r\n");
    std::filesystem::create_symlink(dir.file("notes"), dir.file("NCCODE.DAT"));

    platform::LineWriter writer;
    EXPECT_FALSE(writer.openAppend(dir.file("NCCODE.DAT")));
    EXPECT_EQ(platform::openScratchStream(dir.file("NCCODE.DAT")), nullptr);
    EXPECT_EQ(contentOf(dir.file("notes")), "SECRET\r\n");

    // Our own file reads back.
    std::FILE* made = platform::createScratchStream(dir.file("VORK.MOT"));
    ASSERT_NE(made, nullptr);
    std::fclose(made);
    std::FILE* again = platform::openScratchStream(dir.file("VORK.MOT"));
    EXPECT_NE(again, nullptr);
    if (again)
        std::fclose(again);
}

// Another user of the folder swaps a scratch file of ours while it is in use: for a link
// to a private file, for a file of theirs, or for another file of ours moved under its
// name. Reading it back takes nothing but the file written, and says why it refused.
TEST(ScratchFile, ReadingBackTakesOnlyTheFileWritten)
{
    struct Case {
        const char* name;
        std::function<void(const TempFolder&, const std::string&)> swap;
    };
    const Case cases[] = {
        {"untouched", nullptr},
        {"link to a private file", [](const TempFolder& d, const std::string& path) {
             testsupport::swapForLink(path, d.file("notes"));
         }},
        {"a file of another user", [](const TempFolder& d, const std::string& path) {
             testsupport::asOrdinaryUser([&] {
                 EXPECT_EQ(std::rename(path.c_str(), (path + ".swapped").c_str()), 0);
                 d.write(platform::fileNamePart(path), "THEIRS");
             });
         }},
        {"another file of ours moved in", [](const TempFolder& d, const std::string& path) {
             testsupport::asOrdinaryUser([&] { EXPECT_EQ(std::rename(d.file("MRW2.TMP").c_str(), path.c_str()), 0); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        ::chmod(dir.path().c_str(), 0777);
        dir.write("notes", "SECRET");
        ::chmod(dir.file("notes").c_str(), 0600);
        dir.write("MRW2.TMP", "OUR OTHER FILE");
        const std::string path = dir.file("MRW1.TMP");
        const int fd = platform::createScratchFile(path);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "OURS", 4), 4);
        ::close(fd);
        if (c.swap)
            c.swap(dir, path);

        std::string error;
        const auto bytes = platform::readScratchFile(path, &error);
        std::FILE* stream = platform::openScratchStream(path);
        if (stream)
            std::fclose(stream);
        if (!c.swap) {
            EXPECT_EQ(bytes, "OURS");
            EXPECT_NE(stream, nullptr);
            continue;
        }
        EXPECT_FALSE(bytes);
        EXPECT_EQ(error, platform::changedScratchFileText(path));
        EXPECT_EQ(stream, nullptr);
        EXPECT_EQ(contentOf(dir.file("notes")), "SECRET");
    }
}

// A scratch file that this run did not make (one a run before it left) reads back only
// when it is this user's: another user's file under the name is refused.
TEST(ScratchFile, AnotherUsersFileUnderAScratchNameIsNeverReadBack)
{
    if (!testsupport::runningAsRoot())
        GTEST_SKIP() << "only root makes a file of another user";
    TempFolder dir;
    for (const char* name : {"VORK.MOT", "DVW.DI~"}) {
        dir.write(name, "THEIRS");
        ASSERT_EQ(::chown(dir.file(name).c_str(), testsupport::NobodyId, testsupport::NobodyId), 0);
        EXPECT_EQ(platform::openScratchStream(dir.file(name)), nullptr) << name;
        EXPECT_FALSE(platform::readScratchFile(dir.file(name))) << name;
    }
}

// A FIFO or a device named as a file to read is refused at once, never opened in a way
// that waits for a writer.
TEST(ScratchFile, AFifoOrDeviceIsRefusedWithoutBlocking)
{
    TempFolder dir;
    ASSERT_EQ(::mkfifo(dir.file("PIPE.TAP").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", dir.file("ZERO.TAP"));
    dir.write("REAL.TAP", "%\r\n");

    for (const char* name : {"PIPE.TAP", "ZERO.TAP"}) {
        const std::string path = dir.file(name);
        EXPECT_EQ(platform::fileKind(path), platform::FileKind::NotRegular) << name;
        std::string error;
        EXPECT_EQ(platform::openRegularFile(path, &error), nullptr) << name;
        EXPECT_EQ(error, platform::notRegularFileText(path));
        EXPECT_FALSE(platform::readFileBytes(path)) << name;
        platform::LineReader reader;
        EXPECT_FALSE(reader.open(path)) << name;
    }
    EXPECT_EQ(platform::fileKind(dir.file("REAL.TAP")), platform::FileKind::Regular);
    EXPECT_EQ(platform::fileKind(dir.file("NONE.TAP")), platform::FileKind::Missing);
    EXPECT_EQ(platform::fileKind(dir.path()), platform::FileKind::NotRegular);
    EXPECT_EQ(contentOf(dir.file("REAL.TAP")), "%\r\n");

    // Nor is a device or folder ever taken away to make a scratch file in its place.
    std::string error;
    EXPECT_EQ(platform::createScratchFile("/dev/null", &error), -1);
    EXPECT_EQ(error, platform::notRegularFileText("/dev/null"));
    EXPECT_EQ(platform::fileKind("/dev/null"), platform::FileKind::NotRegular);
    std::filesystem::create_directory(dir.file("VORK.MOT"));
    EXPECT_EQ(platform::createScratchFile(dir.file("VORK.MOT")), -1);
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("VORK.MOT")));
    // A FIFO planted under a scratch name is only a name: it goes.
    ASSERT_EQ(::mkfifo(dir.file("DVW.DI~").c_str(), 0644), 0);
    const int fd = platform::createScratchFile(dir.file("DVW.DI~"));
    EXPECT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(platform::fileKind(dir.file("DVW.DI~")), platform::FileKind::Regular);
}
