// The tests' temporary folder goes whatever a test left in it, as root and as an ordinary
// user, and a folder it cannot remove fails the test that made it.
#include "support/temp_folder.h"
#include "support/user_rights.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

mode_t modeOf(const std::string& path)
{
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// What a rights test leaves: a released-programs folder without the write right, a folder
// with no rights at all and a folder below it, and a link to a folder outside that must not
// be touched.
TEST(TempFolder, GoesWithFoldersATestTookTheRightsFrom)
{
    testsupport::asOrdinaryUser([] {
        testsupport::TempFolder outside;
        ::chmod(outside.path().c_str(), 0555);
        std::string path;
        {
            testsupport::TempFolder folder;
            path = folder.path();
            ASSERT_EQ(::mkdir(folder.file("NC").c_str(), 0755), 0);
            folder.write("NC/P.TAP", "G00 X1.\r\n");
            ::chmod(folder.file("NC").c_str(), 0555);
            ASSERT_EQ(::mkdir(folder.file("SHUT").c_str(), 0755), 0);
            ASSERT_EQ(::mkdir(folder.file("SHUT/IN").c_str(), 0755), 0);
            folder.write("SHUT/IN/DV.TMP", "N10\r\n");
            ::chmod(folder.file("SHUT/IN").c_str(), 0500);
            ::chmod(folder.file("SHUT").c_str(), 0);
            ASSERT_EQ(::symlink(outside.path().c_str(), folder.file("LINK").c_str()), 0);
        }
        EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
        EXPECT_EQ(modeOf(outside.path()), 0555u) << "the clean-up followed a link";
    });
}

std::string unremovable;

// A folder the test's user may not even look into (root's, left while the test acts as
// nobody) stays, and the test is told.
TEST(TempFolder, AFolderThatCannotBeRemovedFailsTheTest)
{
    if (!testsupport::runningAsRoot())
        GTEST_SKIP() << "needs root to leave a folder its user cannot remove";
    EXPECT_NONFATAL_FAILURE(
        {
            auto* folder = new testsupport::TempFolder;
            unremovable = folder->path();
            folder->write("P.TAP", "G00 X1.\r\n");
            testsupport::asOrdinaryUser([&] { delete folder; });
        },
        "cannot be removed");
    EXPECT_TRUE(fs::exists(unremovable + "P.TAP"));
    fs::remove_all(unremovable);
}

} // namespace
