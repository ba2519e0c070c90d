// Every dialog of the workspace takes the Tab key through its fields as they stand, top
// to bottom, so what an operator types after Tab lands in the field below.
#include "workspace/ui/about_mrw.h"
#include "workspace/ui/bmacro_dialogs.h"
#include "workspace/ui/find_dialogs.h"
#include "workspace/ui/insert_dialogs.h"
#include "workspace/ui/login_dialog.h"
#include "workspace/ui/ncinfo_dialog.h"
#include "workspace/ui/password_manager.h"
#include "workspace/ui/pick_char_dialog.h"
#include "workspace/ui/process_dialog.h"
#include "workspace/ui/settings_dialog_mrw.h"
#include "workspace/ui/setup_dialog.h"
#include "workspace/ui/special_open_dialog.h"
#include "workspace/ui/speed_feed_dialog.h"
#include "workspace/ui/summary_dialog.h"
#include "workspace/ui/text_utility_dialogs.h"
#include "workspace/ui/triangle_dialog.h"
#include "workspace/ui/word_utility_dialogs.h"

#include "support/menu_accelerators.h"
#include "support/scripted_prompter.h"
#include "support/temp_folder.h"

#include "workspace/engine/machine_settings.h"
#include "workspace/engine/program_settings.h"
#include "workspace/engine/users.h"
#include "workspace/engine/workspace_globals.h"

#include "platform/folders.h"
#include "platform/textfile.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

namespace {

// Holds everything the workspace dialogs take in their constructors, built over a temporary
// program folder. Members are built in declaration order, so savedFolder records the current
// folder before anything runs, and folder exists before users asks it for a file path. Members are
// destroyed in reverse order, and the destructor body runs before any of them, so the current
// folder is put back while the temporary folder still exists.
struct Dialogs {
    mrw::MachineSettings machine;
    mrw::ProgramSettings program;
    testsupport::ScriptedPrompter prompter;
    // A program folder with the example machines and users, for the dialogs that read them.
    std::string savedFolder = platform::currentFolder();
    testsupport::TempFolder folder;
    mrw::WorkspaceGlobals globals;
    // Only the path is handed over here; the file at that path is written by the constructor body
    // below.
    mrw::UserDatabase users{folder.file("TKZPWL.INI")};
    mrw::ActivityLog log;
    CompareWindowHooks compareHooks;

    Dialogs()
    {
        // Copies the example machine database, so the setup and macro dialogs have machines to
        // list.
        folder.write("WPOSTS.INI", *platform::readFileBytes(std::string(MRW_SOURCE_DIR) + "/examples/WPOSTS.INI"));
        folder.write("TKZPWL.INI", testsupport::readFixture(std::string(MRW_SOURCE_DIR)
                                                                + "/tests/workspace/engine/fixtures/machines",
                                                            "users_golden.ini"));
        // folder.path() is joined without a separator, so it ends in one; the same holds for the
        // MRW_PROGRAM_DIR value below.
        std::filesystem::create_directories(folder.path() + "NC/UP"); // the example machines' folders
        ::setenv("MRW_PROGRAM_DIR", folder.path().c_str(), 1);
        // The globals are filled from the temporary folder first, and only then is the current
        // machine set, so "Mill 1" is not overwritten by the initialisation.
        mrw::initializeWorkspaceGlobals(globals, folder.path());
        globals.CurrentMachineName = "Mill 1";
        // Keeps the log file inside the temporary folder.
        log.setPath(folder.file("MRWDNC.LOG"));
    }
    ~Dialogs()
    {
        // Restores the folder recorded at construction, in case the globals or a dialog changed
        // the process's current folder.
        platform::setCurrentFolder(savedFolder);
        ::unsetenv("MRW_PROGRAM_DIR");
    }

    // Each entry pairs a name for failure messages with a factory, so every call builds fresh
    // dialogs and no state carries over from one check to the next. The lambdas capture this, so
    // the Dialogs object must outlive any call to them.
    std::vector<std::pair<const char*, std::function<std::unique_ptr<QWidget>()>>> all()
    {
        return {
            {"Arithmetic", [this] { return std::make_unique<TArithDlg>(machine, prompter); }},
            {"Reformat", [this] { return std::make_unique<TReformatDlg>(machine, prompter, [] { return QStringList{"A", "B"}; }, [] { return QString("A"); }); }},
            {"Feed / Speed Override", [] { return std::make_unique<TFSoverDlg>(); }},
            {"Resequence", [this] { return std::make_unique<TRESEQDlg>(machine); }},
            {"Spaces", [] { return std::make_unique<TAddremSpaces>(); }},
            {"Begin / End", [this] { return std::make_unique<TChgBeginEndDlg>(machine); }},
            {"Columns", [this] { return std::make_unique<TMakeColsDlg>(machine); }},
            {"File Cleanup", [this] { return std::make_unique<TFcleanDlg>(machine); }},
            {"File Split", [] { return std::make_unique<TFileSplitdlg>(); }},
            {"Comment", [this] { return std::make_unique<TCommentDlg>(prompter); }},
            {"Expression", [this] { return std::make_unique<TInsExpDlg>(machine, prompter); }},
            {"Triangle", [this] { return std::make_unique<TTriangleDlg>(prompter); }},
            {"Speed & Feed", [this] { return std::make_unique<TSFCalcDlg>(prompter); }},
            {"Character", [] { return std::make_unique<TPickCharDlg>(); }},
            {"Settings", [this] { return std::make_unique<TMrwSettingsDlg>(program, prompter); }},
            {"Special Open", [] { return std::make_unique<TSpecialOpendlg>(); }},
            {"B-macro value", [this] { return std::make_unique<TGetvardlg>(prompter); }},
            {"Find", [] { return std::make_unique<TFindDialog>(); }},
            {"Replace", [] { return std::make_unique<TReplaceDialog>(); }},
            {"Machine / DNC Setup", [this] { return std::make_unique<mrw::TMRWSetupDlg>(globals, prompter); }},
            {"NC-code macros", [this] {
                // This dialog is filled by prepare() after it is built, from the machine database
                // path and the machine picked in the constructor.
                auto dialog = std::make_unique<TMacroInsert>(prompter);
                dialog->prepare(globals.MachineDatabasePath, globals.CurrentMachineName);
                return dialog;
            }},
            {"B-macro", [this] { return std::make_unique<TMacrobdlg>(globals, prompter); }},
            {"Login", [] { return std::make_unique<mrw::LoginDialog>(); }},
            {"Password Manager", [this] {
                // The opener callback does nothing, so viewing the log opens no file during the
                // check.
                return std::make_unique<mrw::PasswordManagerDialog>(users, log,
                                                                    folder.file("MRW2013.INI"), prompter,
                                                                    [](const std::string&) {});
            }},
            {"NC info", [] { return std::make_unique<TNcinfoDlg>(); }},
            {"Compare summary", [this] { return std::make_unique<TSummaryDlg>(compareHooks); }},
            {"Progress", [] { return std::make_unique<TProcessDlg>(); }},
            {"About", [] { return std::make_unique<TMdiAbout>(); }},
        };
    }
};

} // namespace

// Each dialog is shown and the pending events are processed before its tab chain is read, so the
// layout and focus setup are in place. An empty list of breaks is the pass; SCOPED_TRACE puts the
// dialog's name on any failure.
TEST(DialogTabOrder, TabGoesThroughTheFieldsTopToBottom)
{
    Dialogs dialogs;
    for (auto& [name, make] : dialogs.all()) {
        SCOPED_TRACE(name);
        std::unique_ptr<QWidget> dialog = make();
        dialog->show();
        QApplication::processEvents();
        EXPECT_EQ(testsupport::tabOrderBreaks(dialog.get()), std::vector<std::string>{});
    }
}

// Typed as an operator types it: the registers, Tab, the amount, Enter.
TEST(DialogTabOrder, ArithmeticTakesTheAmountTypedAfterTheRegisters)
{
    Dialogs dialogs;
    // The amount is preset to a different value, so the check below shows that the typed amount
    // replaced it.
    dialogs.machine.Arith.Amount = "1.0";
    TArithDlg dialog(dialogs.machine, dialogs.prompter);
    dialog.show();
    QApplication::processEvents();
    auto* regs = dialog.findChild<QLineEdit*>("Regs");
    ASSERT_NE(regs, nullptr);
    // The keys go to the focused widget, as a real keyboard's would, so the field that receives
    // them is decided by the tab order and not chosen by the test.
    regs->setFocus();
    QTest::keyClicks(regs, "X");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* amount = QApplication::focusWidget();
    // Stops the test here if Tab leaves Regs for any widget other than Amount; the typing below
    // would otherwise land in the wrong field.
    ASSERT_EQ(amount, dialog.findChild<QLineEdit*>("Amount"));
    // Selecting first makes the typed text replace the preset "1.0" instead of being added to it.
    static_cast<QLineEdit*>(amount)->selectAll();
    QTest::keyClicks(amount, "0.5");
    // Enter confirms the dialog, which writes the fields back into machine.Arith.
    QTest::keyClick(amount, Qt::Key_Return);
    EXPECT_EQ(dialogs.machine.Arith.Regs, "X");
    // The typed "0.5" is stored as "0.50000", so the dialog writes the amount back with five
    // decimals.
    EXPECT_EQ(dialogs.machine.Arith.Amount, "0.50000");
}
