#include "analyzer/engine/nc_errors.h"

#include "analyzer/engine/analyzer_settings.h"
#include "math/engine/mathlib.h"
#include "analyzer/engine/run_state.h"

#include <array>
#include <cctype>

namespace vork {

namespace {

// Every block is looked at for a statement, so ASCII letters are told from a table;
// other bytes are letters as the locale says.
constexpr auto AsciiLetters = [] {
    std::array<bool, 128> table{};
    for (char c = 'A'; c <= 'Z'; ++c)
        table[static_cast<unsigned char>(c)] = table[static_cast<unsigned char>(c - 'A' + 'a')] = true;
    return table;
}();

bool isLetter(unsigned char c)
{
    return c < AsciiLetters.size() ? AsciiLetters[c] : std::isalpha(c) != 0;
}

} // namespace

std::string MacroStatementIn(const NCBlock& block)
{
    // Address words never stand letter to letter, so a run of letters that spells a
    // statement is one; failing that, the first variable names the block.
    if (!block.mayHoldStatement())
        return {};
    std::string variable;
    for (std::size_t at = 0; at < block.size();) {
        const auto c = static_cast<unsigned char>(block[at]);
        if (isLetter(c)) {
            std::size_t end = at;
            while (end < block.size() && isLetter(static_cast<unsigned char>(block[end])))
                ++end;
            if (end - at > 1) { // a single letter is an address
                std::string word = block.substr(at, end - at);
                UpperCaseInPlace(word);
                if (word == "WHILE" || word == "IF" || word == "GOTO" || word == "END")
                    return word;
            }
            at = end;
        } else if (c == '#' && variable.empty()) {
            std::size_t end = at + 1;
            while (end < block.size() && std::isdigit(static_cast<unsigned char>(block[end])))
                ++end;
            variable = block.substr(at, end - at);
            at = end;
        } else {
            ++at;
        }
    }
    return variable;
}

std::string NCErrorMessage(int n, const TRunState& s)
{
    switch (n) {
    case 1:
        return "Circular interpolation error = " + RealToShortStr(false, s.ArcError);
    case 2:
        return "-X- Axis over travel";
    case 3:
        return "-X- Axis under travel";
    case 4:
        return "-Y- Axis over travel";
    case 5:
        return "-Y- Axis under travel";
    case 6:
        return "-Z- Axis over travel";
    case 7:
        return "-Z- Axis under travel";
    case 8:
        return std::string("Bad format for -") + s.BadFormatLetter + "- Code";
    case 9:
        return "Dwell amount not found";
    case 10:
        return "Warning Threading in Css Mode";
    case 11:
        return "Thread lead NOT found";
    case 12:
        if (s.FeedMode == FeedPerMinute)
            return "No feedrate specified S=" + RealToShortStr(true, s.Rpm) + ",IPM=" + RealToShortStr(true, s.Feed);
        return "No feedrate specified S=" + RealToShortStr(true, s.Rpm) + ",IPR=" +
               RealToShortStr(true, s.FeedPerRev);
    case NCErrorRepeatsCapped:
        return "Repeat count over 9999, taken as 9999";
    case 14:
        return "Tool number too great, number = " + IntToShortStr(s.Tool);
    case 15:
        return "Circular degree error  = " + RealToShortStr(false, s.ArcError);
    case 16:
        return "Sub program file not found";
    case 17:
        return "Peck Drill Increment NOT found";
    case 18:
        return "Sub program level > 3";
    case NCErrorMacroStatement:
        return "Macro statement not run: " + s.MacroStatement;
    default:
        return {};
    }
}

DialogErrorReporter::DialogErrorReporter(TRunState& state, AnalyzerSettings& settings)
    : m_state(state), m_settings(settings)
{
}

void DialogErrorReporter::ReportNCError(int n)
{
    TRunState& s = m_state;
    if (!m_settings.edit || !m_dialog) {
        s.Retry = false; // errors are silent: the block goes on
        return;
    }
    if (n < 1 || n > NCErrorMacroStatement || n == 10)
        return; // a warning (or no error) that changes nothing
    s.Retry = true;
    std::string edited = s.RawBlock;
    const ErrorAnswer answer = m_dialog->ShowError(NCErrorMessage(n, s), edited);
    if (answer == ErrorAnswer::Abort) {
        s.SegmentEnd = true;
        s.Retry = false;
        m_settings.skip = false;
        return;
    }
    if (answer == ErrorAnswer::Retry) {
        // Only main-program lines reach the work copy.
        if (edited != s.RawBlock && s.SubLevel == 0)
            s.ProgramEdited = true;
        s.RawBlock = edited;
    }
    s.Block = s.RawBlock;
    if (n == 13)
        s.PrevBlock = s.RawBlock;
    if (answer == ErrorAnswer::Ignore)
        s.Retry = false;
    if (s.Retry) {
        // The block runs again from where it started, rotary angles included.
        s.Mode = s.LastMode;
        s.CurX = s.PrevX;
        s.CurY = s.PrevY;
        s.CurZ = s.PrevZ;
        s.RotA = s.PrevRotA;
        s.RotB = s.PrevRotB;
        s.RotC = s.PrevRotC;
    }
}

} // namespace vork
