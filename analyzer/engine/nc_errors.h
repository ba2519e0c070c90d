#pragma once
// NC errors of the run: the message of each error number, and the report that shows the
// block in the error dialog, where the user aborts the segment, edits the block and runs
// it again, or lets the block go on.
#include "analyzer/engine/nc_block.h"
#include "analyzer/engine/run_services.h"

#include <string>

namespace vork {

struct TRunState;
struct AnalyzerSettings;

// A drilling cycle asked for more repeats than a control makes; unless the block is
// edited and run again, it goes on with as many as a control makes.
constexpr int NCErrorRepeatsCapped = 13;

// A block holds a macro statement (WHILE, IF, GOTO, END) or a #-variable, which the
// analyzer does not run; read as address words it would move and change tools at random.
constexpr int NCErrorMacroStatement = 19;

// The macro statement or variable that `block` holds, named as the error names it; empty
// for a block of address words.
std::string MacroStatementIn(const NCBlock& block);

// The message of NC error n from the run state; empty for an unknown number.
std::string NCErrorMessage(int n, const TRunState& state);

enum class ErrorAnswer { Abort, Retry, Ignore, Closed };

// The dialog that shows an NC error: the message and the block, which the user may edit.
class ErrorDialogView {
public:
    virtual ~ErrorDialogView() = default;
    virtual ErrorAnswer ShowError(const std::string& message, std::string& block) = 0;
};

class DialogErrorReporter : public ErrorReporter {
public:
    DialogErrorReporter(TRunState& state, AnalyzerSettings& settings);
    // Without a dialog every error leaves Retry off and the block goes on.
    void setDialog(ErrorDialogView* dialog) { m_dialog = dialog; }
    ErrorDialogView* dialog() const { return m_dialog; }
    void ReportNCError(int n) override;

private:
    TRunState& m_state;
    AnalyzerSettings& m_settings;
    ErrorDialogView* m_dialog = nullptr;
};

} // namespace vork
