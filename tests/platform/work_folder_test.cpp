#include "platform/work_folder.h"

#include "platform/copy_lock.h"
#include "platform/paths.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sys/stat.h>

TEST(WorkFolder, ASecondCopyWorksInAFolderOfItsOwnRemovedAfterwards)
{
    testsupport::TempFolder program;
    platform::WorkFolder first(program.path(), "VORK.LCK");
    EXPECT_EQ(first.path(), program.path());
    EXPECT_FALSE(first.isPrivate());

    std::string secondPath;
    {
        platform::WorkFolder second(program.path(), "VORK.LCK");
        secondPath = second.path();
        EXPECT_TRUE(second.isPrivate());
        EXPECT_NE(secondPath, program.path());
        EXPECT_TRUE(platform::folderExists(secondPath));
    }
    EXPECT_FALSE(platform::folderExists(secondPath));
    EXPECT_TRUE(platform::folderExists(program.path())); // the shared folder stays

    auto third = std::make_unique<platform::WorkFolder>(program.path(), "OTHER.LCK");
    EXPECT_FALSE(third->isPrivate()); // another lock name is another program
}

TEST(WorkFolder, TheFolderIsFreeAgainOnceTheFirstCopyEnds)
{
    testsupport::TempFolder program;
    {
        platform::WorkFolder first(program.path(), "VORK.LCK");
    }
    platform::WorkFolder next(program.path(), "VORK.LCK");
    EXPECT_FALSE(next.isPrivate());
}

// Another user of the program folder plants a link under a lock file's name: the lock
// never reaches through it, so a dangling link makes no file at its target (a root start
// would make one anywhere) and a private file it points at keeps its bytes and mode. The
// program locks a file of its own in the link's place.
TEST(CopyLock, APlantedLinkIsNeverFollowedNorAnythingMadeThroughIt)
{
    testsupport::TempFolder program;
    program.write("notes", "mine\n");
    ::chmod(program.file("notes").c_str(), 0600);
    std::filesystem::create_symlink(program.file("made-through-the-link"), program.file("VORK.LCK"));
    std::filesystem::create_symlink(program.file("notes"), program.file("MRW2013.LCK"));

    platform::WorkFolder work(program.path(), "VORK.LCK");
    platform::CopyLock lock(program.file("MRW2013.LCK"));

    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(program.file("made-through-the-link"))));
    EXPECT_EQ(program.read("notes"), "mine\n");
    struct stat st{};
    ASSERT_EQ(::stat(program.file("notes").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_TRUE(lock.held());
    EXPECT_FALSE(work.isPrivate());
    for (const char* name : {"VORK.LCK", "MRW2013.LCK"})
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(program.file(name)))) << name;
}
