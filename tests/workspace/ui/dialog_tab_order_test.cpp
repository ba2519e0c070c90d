// Every dialog of the workspace takes the Tab key through its fields as they stand, top
// to bottom, so what an operator types after Tab lands in the field below.
#include "workspace/ui/bmacro_dialogs.h"
#include "workspace/ui/find_dialogs.h"
#include "workspace/ui/insert_dialogs.h"
#include "workspace/ui/pick_char_dialog.h"
#include "workspace/ui/settings_dialog_mrw.h"
#include "workspace/ui/special_open_dialog.h"
#include "workspace/ui/speed_feed_dialog.h"
#include "workspace/ui/text_utility_dialogs.h"
#include "workspace/ui/triangle_dialog.h"
#include "workspace/ui/word_utility_dialogs.h"

#include "support/menu_accelerators.h"
#include "support/scripted_prompter.h"

#include "workspace/engine/machine_settings.h"
#include "workspace/engine/program_settings.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

struct Dialogs {
    mrw::MachineSettings machine;
    mrw::ProgramSettings program;
    testsupport::ScriptedPrompter prompter;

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
        };
    }
};

} // namespace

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
    dialogs.machine.Arith.Amount = "1.0";
    TArithDlg dialog(dialogs.machine, dialogs.prompter);
    dialog.show();
    QApplication::processEvents();
    auto* regs = dialog.findChild<QLineEdit*>("Regs");
    ASSERT_NE(regs, nullptr);
    regs->setFocus();
    QTest::keyClicks(regs, "X");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* amount = QApplication::focusWidget();
    ASSERT_EQ(amount, dialog.findChild<QLineEdit*>("Amount"));
    static_cast<QLineEdit*>(amount)->selectAll();
    QTest::keyClicks(amount, "0.5");
    QTest::keyClick(amount, Qt::Key_Return);
    EXPECT_EQ(dialogs.machine.Arith.Regs, "X");
    EXPECT_EQ(dialogs.machine.Arith.Amount, "0.50000");
}
