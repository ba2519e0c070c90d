/*
 * Tests recovery from a save that was killed part way through writing a program in place.
 * TornProgram forks a child that saves a hard-linked program with a hook that kills the write
 * after a few bytes. This leaves the file torn, with its old text kept in a .BAK beside it. The
 * tests answer Yes or No through a ScriptedPrompter to offerOldTextOfUnfinishedSave and
 * saveProgram, then check the one message shown, the bytes behind both names and that the
 * unfinished mark is gone. A second test blocks the state folder and checks that writing without a
 * kept copy waits on the user.
 */
#include "workspace/engine/unfinished_saves.h"

#include "platform/file_replace.h"
#include "platform/save_test_hooks.h"
#include "support/scripted_prompter.h"
#include "workspace/engine/editor_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

using platform::Button;
using testsupport::ScriptedPrompter;
using testsupport::TempFolder;

namespace {

// A program with a second name whose save was killed after its first bytes: torn.
struct TornProgram {
    TornProgram()
    {
        // The hard link gives the file a second name, so reading DNC.TAP shows whether the bytes
        // behind the shared file changed rather than a new file taking the name.
        dir.write("P.TAP", old);
        ::link(dir.file("P.TAP").c_str(), dir.file("DNC.TAP").c_str());
        // The save runs in a child so the kill ends only the child, and the parent lives on to
        // inspect what was left.
        const pid_t child = ::fork();
        if (child == 0) {
            // The hook is set only in the child, so every later save in the parent runs to its
            // end.
            platform::testhooks::setKillWriteInPlaceAfter(3);
            mrw::saveWithBackup(path, "NEW TEXT\r\n", true, nullptr);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // A signalled child proves the hook cut the save short instead of the save returning
        // normally.
        EXPECT_TRUE(WIFSIGNALED(status)) << "the save ran to its end";
        // Three bytes got through: "NEW" replaced the "OLD" of "OLD PROGRAM\r\n", giving "NEW
        // PROGRAM\r\n".
        EXPECT_EQ(dir.read("P.TAP"), "NEW PROGRAM\r\n");
    }
    TempFolder dir;
    const std::string path = dir.file("P.TAP");
    const std::string old = "OLD PROGRAM\r\n";
    const std::string told = "The Last Save of File [" + path + "] Did Not Finish: Its Old Text Is Kept in [" +
                             dir.file("P.BAK") + "]\nRestore the Old Text?";
};

} // namespace

// Opening or saving a program whose last save did not finish says so once and offers the
// old text: Yes puts it back, No leaves the file as it is and the backup untouched.
TEST(UnfinishedSaves, OpeningOrSavingATornProgramOffersItsOldText)
{
    {
        TornProgram torn;
        ScriptedPrompter prompter;
        prompter.buttons = {Button::No};
        std::string error;
        // With No the offer still succeeds, and the torn text stays in place.
        ASSERT_TRUE(mrw::offerOldTextOfUnfinishedSave(prompter, torn.path, error));
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].text, torn.told);
        EXPECT_EQ(torn.dir.read("P.TAP"), "NEW PROGRAM\r\n");
        prompter.buttons = {Button::Yes};
        // Yes writes the old text back, and the second name sees it, so the restore went into the
        // same file.
        ASSERT_TRUE(mrw::offerOldTextOfUnfinishedSave(prompter, torn.path, error)) << error;
        EXPECT_EQ(torn.dir.read("DNC.TAP"), torn.old);
        // A further call shows no box, since the count stays at 2 once the file is no longer
        // marked unfinished.
        EXPECT_TRUE(mrw::offerOldTextOfUnfinishedSave(prompter, torn.path, error));
        EXPECT_EQ(prompter.shown.size(), 2u);
    }
    // Whichever answer is given, the save that follows shows the message once, writes the edited
    // text in place and leaves the backup holding the old text.
    for (const Button answer : {Button::No, Button::Yes}) {
        TornProgram torn;
        ScriptedPrompter prompter;
        prompter.buttons = {answer};
        std::string error, notice;
        ASSERT_TRUE(mrw::saveProgram(prompter, torn.path, "EDITED\r\n", true, error, notice)) << error;
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].text, torn.told);
        EXPECT_EQ(notice, "");
        EXPECT_EQ(torn.dir.read("DNC.TAP"), "EDITED\r\n");
        EXPECT_EQ(torn.dir.read("P.BAK"), torn.old);
        EXPECT_FALSE(platform::unfinishedSave(torn.path));
    }
}

// A program written in place whose old text cannot be kept is written only when the user
// agrees.
TEST(UnfinishedSaves, WritingWithoutACopyOfTheOldTextIsTheUsersChoice)
{
    TempFolder dir, state;
    dir.write("P.TAP", "OLD\r\n");
    ASSERT_EQ(::link(dir.file("P.TAP").c_str(), dir.file("DNC.TAP").c_str()), 0);
    // A plain file named marrowin sits where the state folder would be made, so no copy of the old
    // text can be kept there.
    state.write("marrowin", "a file where the state folder would go");
    // An unset variable is saved as "" so it can be put back afterwards.
    const std::string before = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
    ::setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    for (const Button answer : {Button::No, Button::Yes}) {
        ScriptedPrompter prompter;
        prompter.buttons = {answer};
        std::string error, notice;
        const bool saved = mrw::saveProgram(prompter, dir.file("P.TAP"), "NEW\r\n", false, error, notice);
        // The save succeeds only when the user answers Yes.
        EXPECT_EQ(saved, answer == Button::Yes);
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_TRUE(prompter.shown[0].text.starts_with("File [" + dir.file("P.TAP") + "] Was Not Saved: its old text"))
            << prompter.shown[0].text;
        EXPECT_EQ(dir.read("DNC.TAP"), saved ? "NEW\r\n" : "OLD\r\n");
        // A refused save reports the message's first line as its error.
        EXPECT_EQ(error, saved ? "" : prompter.shown[0].text.substr(0, prompter.shown[0].text.find('\n')));
    }
    ::setenv("XDG_STATE_HOME", before.c_str(), 1);
}
