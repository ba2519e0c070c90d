#include "platform/file_replace.h"
#include "platform/paths.h"
#include "platform/save_test_hooks.h"
#include "platform/textfile.h"
#include "support/saving_users_state.h"
#include "support/temp_folder.h"
#include "support/user_rights.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::SavingUsersState;
using testsupport::TempFolder;

namespace {

platform::ReplaceOptions options(bool backup)
{
    platform::ReplaceOptions chosen;
    if (backup)
        chosen.backupExtension = ".BAK";
    return chosen;
}

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (std::filesystem::is_directory(folder))
        for (const auto& e : std::filesystem::directory_iterator(folder))
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs `save` in a child whose write in place stops, as if the child were killed, once
// `bytes` of the new text are written.
void saveKilledAfter(std::size_t bytes, const std::function<void()>& save)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::testhooks::setKillWriteInPlaceAfter(bytes);
        save();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save ran to its end";
}

// A program written in place, as a user meets it: a file with a second name, or a program
// in a folder that is not the user's to write.
struct Layout {
    const char* what;
    bool backup;
    bool folderOfAnother; // root makes it; the save runs with an ordinary user's rights
};

constexpr Layout Layouts[] = {
    {"two names, backup beside", true, false},
    {"two names, no backup", false, false},
    {"another user's folder, backup asked", true, true},
};

struct Scene {
    explicit Scene(const Layout& l) : layout(l)
    {
        if (layout.folderOfAnother) {
            ::chmod(dir.path().c_str(), 0755);
            dir.write("P.TAP", old);
            ::chmod(path.c_str(), 0666);
        } else {
            dir.write("P.TAP", old);
            ::link(path.c_str(), dir.file("Q.TAP").c_str());
        }
    }
    template <class Step>
    decltype(auto) asSaver(Step&& step) const
    {
        if (layout.folderOfAnother)
            return testsupport::asOrdinaryUser(step);
        return step();
    }
    // Where the old text is kept while the file is written.
    std::string recoveryCopy() const
    {
        return layout.backup && !layout.folderOfAnother ? dir.file("P.BAK") : state.recoveryCopyOf("P.TAP");
    }
    void killSaveAfter(std::size_t bytes) const
    {
        saveKilledAfter(bytes, [&] { asSaver([&] { return platform::replaceFile(path, fresh, options(layout.backup)); }); });
    }

    const Layout& layout;
    SavingUsersState state;
    TempFolder dir;
    const std::string path = dir.file("P.TAP");
    const std::string old = std::string(120000, 'O') + "\r\n";
    const std::string fresh = std::string(200000, 'N') + "\r\n";
};

} // namespace

// A write in place cut off part way leaves the file torn, but its old text whole in the
// recovery copy and a note that says so. The next save of the file says that the last one
// did not finish and takes no torn text for a backup; the old text can be put back.
TEST(SaveJournal, ASaveCutOffLeavesItsOldTextAndANoteThatTheNextSaveReads)
{
    for (const Layout& layout : Layouts) {
        if (layout.folderOfAnother && !testsupport::runningAsRoot())
            continue; // needs root to make a folder of another user
        SCOPED_TRACE(layout.what);
        Scene scene(layout);
        scene.killSaveAfter(4096);
        const std::string torn = std::string(4096, 'N') + scene.old.substr(4096);
        ASSERT_EQ(scene.dir.read("P.TAP"), torn);
        const auto unfinished = scene.asSaver([&] { return platform::unfinishedSave(scene.path); });
        ASSERT_TRUE(unfinished);
        EXPECT_EQ(unfinished->recoveryCopy, scene.recoveryCopy());
        EXPECT_EQ(platform::readFileBytes(unfinished->recoveryCopy), scene.old);
        EXPECT_EQ(platform::unfinishedSaveText(*unfinished), "The Last Save of File [" + scene.path +
                                                                 "] Did Not Finish: Its Old Text Is Kept in [" +
                                                                 scene.recoveryCopy() + "]");
        if (!layout.folderOfAnother) {
            // Either name of the file tells; once it has one name left, it is saved by a
            // rename, and the torn file must not become the backup that way either.
            EXPECT_TRUE(platform::unfinishedSave(scene.dir.file("Q.TAP")));
            ::unlink(scene.dir.file("Q.TAP").c_str());
        }

        const auto next = scene.asSaver([&] { return platform::replaceFile(scene.path, "NEXT\r\n", options(true)); });
        ASSERT_TRUE(next) << next.error;
        EXPECT_EQ(next.notice, platform::unfinishedSaveText(*unfinished));
        EXPECT_EQ(scene.dir.read("P.TAP"), "NEXT\r\n");
        EXPECT_EQ(platform::readFileBytes(scene.recoveryCopy()), scene.old);
        if (layout.backup && !layout.folderOfAnother) {
            EXPECT_EQ(scene.dir.read("P.BAK"), scene.old);
        }
        EXPECT_FALSE(scene.asSaver([&] { return platform::unfinishedSave(scene.path); }));
    }
}

TEST(SaveJournal, TheOldTextOfASaveCutOffCanBePutBack)
{
    for (const Layout& layout : Layouts) {
        if (layout.folderOfAnother && !testsupport::runningAsRoot())
            continue;
        SCOPED_TRACE(layout.what);
        Scene scene(layout);
        scene.killSaveAfter(1);
        ASSERT_NE(scene.dir.read("P.TAP"), scene.old);
        const auto restored = scene.asSaver([&] { return platform::restoreUnfinishedSave(scene.path); });
        ASSERT_TRUE(restored) << restored.error;
        EXPECT_EQ(scene.dir.read("P.TAP"), scene.old);
        EXPECT_FALSE(scene.asSaver([&] { return platform::unfinishedSave(scene.path); }));
        // A copy that was only the journal's goes; a backup stays.
        EXPECT_EQ(platform::fileExists(scene.recoveryCopy()), layout.backup);
        if (!layout.folderOfAnother) {
            EXPECT_EQ(scene.dir.read("Q.TAP"), scene.old);
        }
    }
}

// A save that finishes leaves no note, and no copy where the user keeps no backup.
TEST(SaveJournal, AFinishedSaveLeavesNoNote)
{
    for (const Layout& layout : Layouts) {
        if (layout.folderOfAnother && !testsupport::runningAsRoot())
            continue;
        SCOPED_TRACE(layout.what);
        Scene scene(layout);
        const auto saved =
            scene.asSaver([&] { return platform::replaceFile(scene.path, scene.fresh, options(layout.backup)); });
        ASSERT_TRUE(saved) << saved.error;
        EXPECT_EQ(scene.dir.read("P.TAP"), scene.fresh);
        EXPECT_FALSE(scene.asSaver([&] { return platform::unfinishedSave(scene.path); }));
        const auto kept = namesIn(scene.state.recoveryFolder());
        if (layout.folderOfAnother)
            EXPECT_EQ(kept, std::vector<std::string>{std::filesystem::path(scene.recoveryCopy()).filename().string()});
        else
            EXPECT_EQ(kept, std::vector<std::string>{});
        EXPECT_EQ(platform::readFileBytes(scene.recoveryCopy()).value_or(scene.old), scene.old);
    }
}

// Where no copy of the old text can be kept (the state folder cannot be made), a write in
// place is refused and says why, the file as it was; the user may choose to write anyway.
TEST(SaveJournal, AWriteInPlaceWithoutARecoveryCopyIsRefusedUnlessChosen)
{
    SavingUsersState state;
    TempFolder dir;
    dir.write("P.TAP", "OLD\r\n");
    ASSERT_EQ(::link(dir.file("P.TAP").c_str(), dir.file("Q.TAP").c_str()), 0);
    const std::string blocker = state.recoveryFolder().substr(0, state.recoveryFolder().size() - 10);
    ASSERT_TRUE(platform::saveFileAtomic(blocker, "a file where the folder would go"));
    for (const bool backup : {false, true}) {
        const auto refused = platform::replaceFile(dir.file("P.TAP"), "NEW\r\n", options(backup));
        EXPECT_EQ(refused.status, platform::ReplaceResult::Status::NoRecoveryCopy);
        EXPECT_EQ(refused.error, "File [" + dir.file("P.TAP") +
                                     "] Was Not Saved: its old text could not be kept while the new text is written "
                                     "over it (Cannot create " +
                                     state.recoveryFolder() + ": Not a directory). It can be saved without a copy of "
                                                              "its old text.");
        EXPECT_EQ(dir.read("P.TAP"), "OLD\r\n");
    }
    platform::ReplaceOptions chosen;
    chosen.withoutRecoveryCopy = true;
    ASSERT_TRUE(platform::replaceFile(dir.file("P.TAP"), "NEW\r\n", chosen));
    EXPECT_EQ(dir.read("Q.TAP"), "NEW\r\n");
}
