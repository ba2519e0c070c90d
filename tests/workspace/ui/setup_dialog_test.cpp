/*
 * Tests the machine and DNC setup dialog against a copy of the example machine database in a
 * temporary folder. Each test gets a fresh fixture: it copies WPOSTS.INI, makes the folders the
 * example machines name, points MRW_PROGRAM_DIR at the folder, loads the globals on "Mill 1" and
 * shows the dialog; teardown puts back the current folder and the environment. Tests reach widgets
 * by object name and set the prompter's answers before the action that asks. They read saved
 * values back from the INI file on disk, so an edit only counts once it has been saved.
 */
#include "workspace/ui/setup_dialog.h"

#include "workspace/engine/machine_database.h"

#include "platform/folders.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "support/scripted_prompter.h"
#include "support/temp_folder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <unistd.h>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace mrw;

namespace {

// dialog is declared after g and prompter, so it is destroyed before the objects it was built on.
struct SetupDialogTest : ::testing::Test {
    // Recorded before any test runs; the print test moves the current folder into the temporary
    // one.
    std::string savedFolder = platform::currentFolder();
    testsupport::TempFolder folder;
    WorkspaceGlobals g;
    testsupport::ScriptedPrompter prompter;
    std::unique_ptr<TMRWSetupDlg> dialog;

    void SetUp() override
    {
        const auto example = platform::readFileBytes(std::string(MRW_SOURCE_DIR) + "/examples/WPOSTS.INI");
        // A failed assertion in SetUp ends the test before the dialog is built.
        ASSERT_TRUE(example);
        folder.write("WPOSTS.INI", *example);
        // Without them, Save shows a warning about the folders, which the first test expects not
        // to see.
        std::filesystem::create_directories(folder.path() + "NC/UP"); // the example machines' folders
        ::setenv("MRW_PROGRAM_DIR", folder.path().c_str(), 1);
        initializeWorkspaceGlobals(g, folder.path());
        g.CurrentMachineName = "Mill 1";
        // Built only after the globals are filled and the machine chosen, so it opens on "Mill 1".
        dialog = std::make_unique<TMRWSetupDlg>(g, prompter);
        dialog->show();
    }
    void TearDown() override
    {
        platform::setCurrentFolder(savedFolder);
        ::unsetenv("MRW_PROGRAM_DIR");
    }

    template <typename W>
    W* child(const char* name) const
    {
        // A missing name is recorded as a non-fatal failure naming the widget, and nullptr is
        // returned.
        auto* w = dialog->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    std::string stored(const char* machine, const char* key) const
    {
        // Reads the file itself, not g.Machine, so only saved values show; "<missing>" tells an
        // absent key apart from an empty one.
        return platform::IniFile(g.MachineDatabasePath).readString(machine, key, "<missing>");
    }
    QTabWidget* communicationPages() const
    {
        // A QTabWidget holds its pages in an internal stacked widget, so the tab widget is the
        // page's grandparent; qobject_cast gives nullptr if it is not.
        return qobject_cast<QTabWidget*>(child<QWidget>("Remotepage")->parentWidget()->parentWidget());
    }
};

} // namespace

TEST_F(SetupDialogTest, OpensOnTheCurrentMachineAndSavesAnEditedField)
{
    EXPECT_EQ(dialog->windowTitle(), "MARROWIN -- Machine / DNC Setup");
    auto* box = child<QComboBox>("Mnamebox");
    ASSERT_EQ(box->count(), 4);
    EXPECT_EQ(box->itemText(0), "Cell DFT");
    EXPECT_EQ(box->itemText(3), "Mill 1");
    EXPECT_EQ(box->currentText(), "Mill 1");
    EXPECT_EQ(child<QLineEdit>("Eddesc")->text(), "3-axis vertical mill, serial port");
    EXPECT_EQ(child<QComboBox>("Baudnum")->currentText(), "9600");
    EXPECT_EQ(child<QComboBox>("Portnum")->currentText(), "Port #1");
    // Loading alone does not count as a change.
    EXPECT_FALSE(g.Machine.modified());

    child<QLineEdit>("Digl")->setText("4");
    child<QCheckBox>("Hdwhand")->setChecked(true);
    EXPECT_TRUE(g.Machine.modified());
    // Edits reach the settings before any save, and they mark the machine modified.
    EXPECT_EQ(g.Machine.settings().Digl, "4"); // the settings follow the edit at once
    child<QPushButton>("BSave")->click();
    EXPECT_TRUE(prompter.shown.empty()); // the folders exist
    EXPECT_FALSE(g.Machine.modified());
    EXPECT_EQ(stored("Mill 1", "DIGL"), "4");
    // FLOW was not edited, yet it is still stored after the save, and another machine's DIGL keeps
    // its old value.
    EXPECT_EQ(stored("Mill 1", "FLOW"), "3");
    EXPECT_EQ(stored("Lathe 1", "DIGL"), "2");
}

TEST_F(SetupDialogTest, CancelKeepsTheEditsUntilTheNextOpening)
{
    child<QLineEdit>("Digr")->setText("5");
    // Answering No closes the dialog without saving: the file keeps "4" while the settings in
    // memory keep "5".
    prompter.buttons = {platform::Button::No};
    dialog->reject();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(prompter.shown.back().text, "Save Current Machine Settings?");
    EXPECT_EQ(g.Machine.settings().Digr, "5"); // what the utilities read until the next load
    EXPECT_EQ(stored("Mill 1", "DIGR"), "4");

    dialog->show();
    // Showing the dialog again reloads from the file, so the unsaved "5" is gone.
    EXPECT_EQ(child<QLineEdit>("Digr")->text(), "4");

    // Cancel to the question keeps the dialog open.
    child<QLineEdit>("Digr")->setText("6");
    prompter.buttons = {platform::Button::Cancel};
    dialog->reject();
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(SetupDialogTest, ChoosingAnotherMachineAsksToSaveFirst)
{
    child<QLineEdit>("Digl")->setText("1");
    // With No, the switch is dropped, and both the current machine and the box stay on Mill 1.
    prompter.buttons = {platform::Button::No};
    dialog->machineChosen("Lathe 1");
    EXPECT_EQ(g.CurrentMachineName, "Mill 1");
    EXPECT_EQ(child<QComboBox>("Mnamebox")->currentText(), "Mill 1");

    // The second call ends with Mill 1 saved and the lathe loaded.
    dialog->machineChosen("Lathe 1"); // Yes: saved, then the lathe is loaded
    EXPECT_EQ(stored("Mill 1", "DIGL"), "1");
    EXPECT_EQ(g.CurrentMachineName, "Lathe 1");
    EXPECT_EQ(child<QComboBox>("MachType")->currentText(), "Lathe");
    EXPECT_EQ(child<QComboBox>("Lformat")->currentIndex(), 0);
    // Lformat's group is enabled for a lathe; for a mill it is disabled, as checked further down.
    EXPECT_TRUE(child<QComboBox>("Lformat")->parentWidget()->isEnabled());
}

TEST_F(SetupDialogTest, MachineAndDeviceTypesChangeTheDialog)
{
    auto* type = child<QComboBox>("MachType");
    // Indices are set with the machinetype and devicetype constants, so the combo entries must
    // stay in that enum order.
    type->setCurrentIndex(machinetype::DxfFile);
    EXPECT_EQ(child<QRadioButton>("Babs")->text(), "Mill");
    EXPECT_EQ(child<QRadioButton>("Binc")->text(), "Lathe");
    EXPECT_EQ(qobject_cast<QGroupBox*>(child<QRadioButton>("Babs")->parentWidget())->title(), "DXF File Mode");
    EXPECT_TRUE(child<QRadioButton>("Babs")->parentWidget()->isEnabled());
    EXPECT_FALSE(child<QLineEdit>("Digl")->parentWidget()->isEnabled());
    EXPECT_FALSE(child<QLineEdit>("RapCode")->parentWidget()->isEnabled());
    type->setCurrentIndex(machinetype::PrintFile);
    EXPECT_FALSE(child<QRadioButton>("Babs")->parentWidget()->isEnabled());
    type->setCurrentIndex(machinetype::Mill);
    EXPECT_EQ(child<QRadioButton>("Babs")->text(), "Abs");
    EXPECT_TRUE(child<QLineEdit>("Digl")->parentWidget()->isEnabled());
    EXPECT_FALSE(child<QComboBox>("Lformat")->parentWidget()->isEnabled());

    auto* device = child<QComboBox>("Edtype");
    QTabWidget* pages = communicationPages();
    const int remote = pages->indexOf(child<QWidget>("Remotepage"));
    EXPECT_FALSE(pages->isTabEnabled(remote));
    // The remote page is enabled only for a remote CNC device; direct file transfer disables it
    // again.
    device->setCurrentIndex(devicetype::RemoteCnc);
    EXPECT_TRUE(pages->isTabEnabled(remote));
    device->setCurrentIndex(devicetype::DirectFileTransfer);
    EXPECT_FALSE(pages->isTabEnabled(remote));
    EXPECT_FALSE(child<QCheckBox>("CBDFTask")->isHidden());
    device->setCurrentIndex(devicetype::ShopTerminal);
    EXPECT_TRUE(child<QCheckBox>("CBDFTask")->isHidden());
    // The trailing spaces are part of the expected text.
    EXPECT_EQ(child<QLabel>("Label13")->text(), "Time Out  ");
    EXPECT_EQ(child<QLabel>("Label14")->text(), "Term Lines");
    EXPECT_EQ(g.Machine.settings().Edtype, devicetype::ShopTerminal);
}

TEST_F(SetupDialogTest, LeaderSpinnerStopsAtZeroAndReportsText)
{
    auto* leader = child<QLineEdit>("llen");
    EXPECT_EQ(leader->text(), "2");
    // From 2, one Up gives 3; five Downs would reach -2 but stop at 0.
    child<QToolButton>("llenUp")->click();
    EXPECT_EQ(g.Machine.settings().llen, "3");
    for (int i = 0; i < 5; ++i)
        child<QToolButton>("llenDown")->click();
    EXPECT_EQ(leader->text(), "0");
    leader->setText("x");
    // Text that is not an integer is left unchanged, and the prompter shows a message about it.
    child<QToolButton>("llenUp")->click();
    EXPECT_EQ(leader->text(), "x");
    EXPECT_EQ(prompter.shown.back().text, "'x' is not a valid integer value");
}

TEST_F(SetupDialogTest, AddRenameAndDeleteKeepTheBoxInStep)
{
    // The scripted reply to the name prompt.
    prompter.inputs.emplace_back(true, "Router");
    dialog->addMachine();
    auto* box = child<QComboBox>("Mnamebox");
    EXPECT_EQ(box->count(), 5);
    EXPECT_EQ(box->currentText(), "Router");
    // Add leaves the settings in place for the new machine; closing asks to save them.
    EXPECT_EQ(g.CurrentMachineName, "Router");
    child<QPushButton>("BSave")->click();
    // The new machine is saved with Mill 1's description, since Add keeps the loaded settings.
    EXPECT_EQ(stored("Router", "DESCRIPTION"), "3-axis vertical mill, serial port");

    prompter.inputs.emplace_back(true, "Router 2");
    dialog->renameMachine();
    EXPECT_EQ(box->currentText(), "Router 2");
    // The rename leaves no section under the old name.
    EXPECT_EQ(stored("Router", "DIGL"), "<missing>");

    prompter.buttons = {platform::Button::Yes};
    dialog->deleteMachine();
    EXPECT_EQ(box->count(), 4);
    // After the delete, the box and the globals both move to the first machine.
    EXPECT_EQ(box->currentText(), "Cell DFT");
    EXPECT_EQ(g.CurrentMachineName, "Cell DFT");
}

TEST_F(SetupDialogTest, PrintWritesTheReportIntoTheCurrentFolder)
{
    platform::setCurrentFolder(folder.path());
    // The spy records the report path the dialog sends out.
    QSignalSpy written(dialog.get(), &TMRWSetupDlg::reportWritten);
    child<QPushButton>("BitBtn1")->click();
    ASSERT_EQ(written.count(), 1);
    EXPECT_EQ(written.at(0).at(0).toString().toStdString(), folder.file("SETUP.TMP"));
    // rfind with position 0 only matches at the start, so this checks that the report begins with
    // the header line, ending in CRLF.
    EXPECT_EQ(folder.read("SETUP.TMP").rfind("****** Settings for Machine [Mill 1] *******\r\n", 0), 0u);
}

TEST_F(SetupDialogTest, NcCommandButtonsOpenTheirRegisteredDialogs)
{
    auto buttons = dialog->findChildren<QPushButton*>();
    const auto it = std::find_if(buttons.begin(), buttons.end(),
                                 [](QPushButton* b) { return b->text() == "&Re-Sequencing"; });
    ASSERT_NE(it, buttons.end());
    int opened = 0;
    // Registering a callback for Resequence is what the Re-Sequencing button calls; the count
    // shows it ran exactly once.
    dialog->setNcCommandDialog(NcCommandDialog::Resequence, [&](QWidget*) { ++opened; });
    (*it)->click();
    EXPECT_EQ(opened, 1);
}

TEST_F(SetupDialogTest, HelpSaysWhenItIsNotInstalled)
{
    child<QPushButton>("HelpBtn")->click();
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_NE(prompter.shown.back().text.find("Help is not installed"), std::string::npos);
}

TEST_F(SetupDialogTest, TestPortAgainstAPseudoTerminal)
{
    QProcess socat;
    const std::string device = folder.file("ttyA");
    // socat links two pseudo-terminals into the temporary folder as ttyA and ttyB.
    socat.setChildProcessModifier([] { ::setsid(); }); // no controlling terminal of ours
    socat.start("socat", {"-d", "-d", QString::fromStdString("pty,raw,echo=0,link=" + device),
                          QString::fromStdString("pty,raw,echo=0,link=" + folder.file("ttyB"))});
    ASSERT_TRUE(socat.waitForStarted());
    // Waits up to 400 × 25 ms, 10 s in all, for socat to create the link.
    for (int i = 0; i < 400 && !std::filesystem::exists(device); ++i)
        QThread::msleep(25);
    ASSERT_TRUE(std::filesystem::exists(device));
    // COM5 names the live pseudo-terminal and COM6 a path that does not exist; port 0 has no entry
    // at all.
    folder.write("MRW2013.INI", "[PORTS]\r\nCOM5=" + device + "\r\nCOM6=" + folder.file("nothing") + "\r\n");

    EXPECT_TRUE(dialog->TestOpenPort(5));
    EXPECT_FALSE(dialog->TestOpenPort(6));
    EXPECT_FALSE(dialog->TestOpenPort(0));

    // Index 4 tests COM5 and index 5 tests COM6, as the two messages show.
    child<QComboBox>("Portnum")->setCurrentIndex(4);
    child<QPushButton>("Button7")->click();
    EXPECT_EQ(prompter.shown.back().text, "Port Sucessfully Opened");
    child<QComboBox>("Portnum")->setCurrentIndex(5);
    child<QPushButton>("Button7")->click();
    EXPECT_EQ(prompter.shown.back().text,
              "Port Does Not Appear to Exist\nNo such file or directory: " + folder.file("nothing"));

    // Ends socat so the pseudo-terminals and their links go away before the folder is removed.
    socat.terminate();
    socat.waitForFinished();
}
