#include "workspace/ui/main_form.h"
#include "workspace/ui/mdi_child.h"
#include "workspace/ui/program_folder_rig.h"

#include "platform/file_replace.h"
#include "platform/save_test_hooks.h"
#include "support/scripted_prompter.h"
#include "workspace/engine/editor_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::example;

// MRW2013 opening a program whose last save was cut off (a program with a second name,
// written in place) says so, names the backup that holds its old text, and on Yes shows
// and keeps the old text.
TEST(UnfinishedSaveWindow, OpeningATornProgramOffersItsOldText)
{
    testsupport::ProgramFolderRig rig{"WPOSTS.INI", "MRW2013.INI", "O1001.TAP"};
    const std::string path = rig.program.file("O1001.TAP");
    const std::string original = example("O1001.TAP");
    ASSERT_EQ(::link(path.c_str(), rig.program.file("DNC.TAP").c_str()), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::testhooks::setKillWriteInPlaceAfter(10);
        mrw::saveWithBackup(path, "(A NEW TEXT THAT IS CUT OFF)\r\n", true, nullptr);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save ran to its end";
    ASSERT_NE(rig.program.read("O1001.TAP"), original);

    testsupport::ScriptedPrompter prompter;
    prompter.buttons = {platform::Button::Yes};
    TMainForm form({QString::fromStdString(path)}, &prompter);
    form.show();
    testsupport::settle();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "The Last Save of File [" + path + "] Did Not Finish: Its Old Text Is Kept in [" +
                                          rig.program.file("O1001.BAK") + "]\nRestore the Old Text?");
    ASSERT_NE(form.activeChild(), nullptr);
    EXPECT_EQ(form.activeChild()->Editor1->bytes(), mrw::editorTextFromFile(original));
    EXPECT_EQ(rig.program.read("DNC.TAP"), original);
    EXPECT_FALSE(platform::unfinishedSave(path));
}
