/*
 * Interprets a G-code macro program line by line and writes the expanded blocks to a sink.
 * Comments are cut off, #n variables and [..] expressions are replaced by values,
 * IF/WHILE/DO/END/GOTO choose the next line, and #n= stores variables. G65/G66/M98 load
 * sub-program files and M99 returns from them. Members share ncfiles (a stack of program levels
 * indexed by inputlevel), Line (the 1-based line at that level) and the variable slots. run calls
 * reset, then fetchLine, prepareLine and executeLine per line, and finish stops the loop keeping
 * the first end reason. RunBMacroJob checks a job and writes the output beside its name, putting
 * it in place only after a normal finish.
 */
#include "workspace/engine/bmacro_interpreter.h"

#include "workspace/engine/bmacro_expression.h"
#include "workspace/engine/scratch_files.h"

#include "math/engine/mathlib.h"
#include "platform/file_replace.h"
#include "platform/scratch_file.h"
#include "platform/format.h"
#include "platform/linestream.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/textfile.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <cmath>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace mrw {

namespace {

constexpr const char* ErrorCaption = "Error";
// Assigning to this variable does not store a value: it ends the run with a "Macro Alarm" error
// showing the line's comment and the assigned value.
constexpr int AlarmVariable = 3000;
// Variables 5001, 5002 and 5003 hold the X, Y and Z position; writeLine and passArguments address
// them as PositionX plus the axis index.
constexpr int PositionX = 5001;
// Highest variable number; m_slotOf has an entry for each number up to it, and it still fits the
// int16_t kept in a slot.
constexpr int LargestVariable = 32767;

// The argument letters of a call and the variables they set.
struct ArgumentLetter {
    char letter;
    int variable;
};
// The letters G, L, N, O and P are absent: call reads P as the called program and L as its repeat
// count.
constexpr std::array<ArgumentLetter, 21> ArgumentLetters{{
    {'A', 1},  {'B', 2},  {'C', 3},  {'I', 4},  {'J', 5},  {'K', 6},  {'D', 7},
    {'E', 8},  {'F', 9},  {'H', 11}, {'M', 13}, {'Q', 17}, {'R', 18}, {'S', 19},
    {'T', 20}, {'U', 21}, {'V', 22}, {'W', 23}, {'X', 24}, {'Y', 25}, {'Z', 26},
}};

// The argument variables saved at a call and restored at its return, in this order.
constexpr std::array<int, 21> SavedArguments{1, 2, 3, 7, 8, 9, 11, 4, 5, 6, 13, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26};

bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Signs and the point count, so that a word such as "X-12.5" is read whole.
bool isNumberChar(char c) { return isDigit(c) || c == '+' || c == '-' || c == '.'; }
bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The motion G codes that set Gmode; once one has been written, the X/Y/Z and U/V/W words of later
// blocks update the position variables.
bool isModalMotion(std::int64_t g)
{
    return (g >= 0 && g <= 3) || (g >= 40 && g <= 42) || (g >= 81 && g <= 91) || g == 94 || g == 95;
}

// The value of a word: the character after the letter's first occurrence and every
// further digit, sign or point; nothing when that does not read as a number.
std::optional<double> wordValue(std::string_view line, char letter)
{
    const auto at = line.find(letter);
    if (at == std::string_view::npos || at + 1 >= line.size())
        return std::nullopt;
    // The first character after the letter is always taken, even when it is no number character,
    // and parseReal decides whether the text reads. For "X12.5Y3" and 'X' the text is "12.5"; a
    // letter at the line's end gives nothing.
    std::size_t end = at + 2;
    while (end < line.size() && isNumberChar(line[end]))
        ++end;
    return platform::parseReal(line.substr(at + 1, end - at - 1));
}

// The index of the "]" that closes the "[" at `open`, or npos.
std::size_t matchingBracket(std::string_view text, std::size_t open)
{
    // Starting at the "[" itself makes depth 1 at once. In "[1+[2]]" with open 0, the inner "]"
    // drops depth to 1 and the outer one, index 6, is returned.
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == '[')
            ++depth;
        else if (text[i] == ']' && --depth == 0)
            return i;
    }
    return std::string_view::npos;
}

void eraseFirst(std::string& text, std::string_view word)
{
    // Only the first occurrence is removed; a second "THEN" or "GOTO" on the line stays.
    const auto at = text.find(word);
    if (at != std::string::npos)
        text.erase(at, word.size());
}

// A program-number line: "O" and its number (blanks may stand between), the ":" of an
// ISO tape, either behind a block-delete "/".
bool isProgramNumberLine(std::string_view text)
{
    if (!text.empty() && text[0] == '/')
        text = platform::trimBlanks(text.substr(1));
    if (text.empty() || (text[0] != 'O' && text[0] != 'o' && text[0] != ':'))
        return false;
    text = platform::trimBlanks(text.substr(1));
    return !text.empty() && text[0] >= '0' && text[0] <= '9';
}

// The lines in front of a called program's first block: a file as it comes from a tape
// starts with "%" (and may hold blank lines and comments), and its program number follows,
// which a control would take for the start of a new program if it were written. A file
// without a program-number line starts its blocks right after the "%" and blank lines.
int programHead(const std::vector<std::string>& lines)
{
    // Skips leading blank lines and "%" lines; the first other line stops the scan.
    std::size_t head = 0;
    while (head < lines.size()) {
        const std::string_view text = platform::trimBlanks(lines[head]);
        if (!text.empty() && text != "%")
            break;
        ++head;
    }
    std::size_t number = head;
    // Comment lines starting with "(" may stand between the "%" and the program number.
    while (number < lines.size() && platform::trimBlanks(lines[number]).starts_with('('))
        ++number;
    if (number < lines.size() && isProgramNumberLine(platform::trimBlanks(lines[number])))
        return static_cast<int>(number + 1);
    return static_cast<int>(head);
}

} // namespace

// Builds the sub-program file name from a format code 1 to 5. Number 100 gives "O100", "100.TAP",
// "100", "100.SUB" or "O100.SUB", and any other code gives "O100.TAP".
std::string SubProgramFileName(int format, std::int64_t number)
{
    const std::string n = std::to_string(number);
    switch (format) {
    case 1:
        return "O" + n;
    case 2:
        return n + ".TAP";
    case 3:
        return n;
    case 4:
        return n + ".SUB";
    case 5:
        return "O" + n + ".SUB";
    default:
        return "O" + n + ".TAP";
    }
}

// The text must convert wholly and without overflow, and after half-even rounding lie in 0 to 15.
// So "2.5" gives 2, while "16" or "abc" gives nothing.
std::optional<int> DigitsRightFromText(std::string_view text)
{
    const vork::RealConversion conversion = vork::ConvertReal(platform::trimBlanks(text));
    if (conversion.errorIndex != 0 || conversion.overflow)
        return std::nullopt;
    const std::int64_t digits = platform::roundHalfEven(conversion.value);
    if (digits < 0 || digits > 15)
        return std::nullopt;
    return static_cast<int>(digits);
}

// ---- The interpreter -------------------------------------------------------------

// Counts the warning and error boxes shown through it.
class BMacroInterpreter::Boxes : public platform::Prompter {
public:
    // Passes every message and input on to the wrapped prompter, counting only Error and Warning
    // messages; run turns the count into errorShown.
    explicit Boxes(platform::Prompter& inner) : m_inner(inner) {}
    platform::Button message(const std::string& caption, const std::string& text, platform::MessageKind kind,
                             platform::Buttons buttons) override
    {
        if (kind == platform::MessageKind::Error || kind == platform::MessageKind::Warning)
            ++errors;
        return m_inner.message(caption, text, kind, buttons);
    }
    bool inputString(const std::string& caption, const std::string& prompt, std::string& value) override
    {
        return m_inner.inputString(caption, prompt, value);
    }
    // Reset to 0 by reset, so it counts the boxes of one run.
    int errors = 0;

private:
    platform::Prompter& m_inner;
};


// The sink, console and prompter are held by reference and must outlive the interpreter; the
// options are its own copy.
BMacroInterpreter::BMacroInterpreter(BMacroOptions options, BMacroSink& sink, BMacroConsole& console,
                                     platform::Prompter& prompter)
    : m_options(std::move(options)), m_sink(sink), m_console(console),
      m_boxes(std::make_unique<Boxes>(prompter))
{
}

BMacroInterpreter::~BMacroInterpreter() = default;

std::optional<double> BMacroInterpreter::variable(int number) const { return lookUp(number); }

// Puts every level back to empty, pointing buff at m_noLines so that no level refers to a program
// vector of an earlier run.
void BMacroInterpreter::reset()
{
    for (tcodebuff& level : ncfiles) {
        level.fname.clear();
        level.owned.clear();
        level.buff = &m_noLines;
        level.nlines = 0;
        level.lnum = 1;
        level.ntimes = 0;
        level.itype = 0;
        level.lvars.fill(0.0);
        level.head = 1;
    }
    inputlevel = 0;
    Line = 0;
    // Empties the variable table: every number maps to no slot, and slots are counted from 0
    // again.
    varlist.fill(Slot{});
    m_slotOf.fill(-1);
    m_used = 0;
    // The three position variables are defined as 0 from the start, so incremental words and
    // #5001-#5003 references find a value.
    store(PositionX, 0.0);
    store(PositionX + 1, 0.0);
    store(PositionX + 2, 0.0);
    // -1 means no modal motion G code seen yet, so writeLine tracks no positions.
    Gmode = -1;
    G66Mode = false;
    thestate = States::sNormal;
    m_result = BMacroResult{};
    m_boxes->errors = 0;
}

// Only the first end is recorded; a later finish, such as a stop request after an error, leaves
// the end reason as it was.
void BMacroInterpreter::finish(BMacroEnd how)
{
    if (thestate == States::sDone)
        return;
    thestate = States::sDone;
    m_result.end = how;
}

void BMacroInterpreter::showError(const std::string& text)
{
    m_boxes->message(ErrorCaption, text, platform::MessageKind::Error, platform::Buttons::Ok);
}

void BMacroInterpreter::fail(const std::string& text)
{
    showError(text);
    finish(BMacroEnd::Error);
}

// The counting prompter is passed, so any warning or error box the conversion shows through it
// marks the run as having shown an error.
double BMacroInterpreter::toReal(std::string_view text) { return vork::StrToReal(text, m_boxes.get()); }

BMacroResult BMacroInterpreter::run(const std::vector<std::string>& memo, const std::vector<std::string>& program)
{
    reset();
    // The memo lines (predefined variables) run before the program, with no program level loaded;
    // a memo line that ends the run skips the program altogether.
    for (const std::string& line : memo) {
        if (thestate == States::sDone)
            break;
        Linest = line;
        prepareLine(Linest, true);
        executeLine(Linest);
    }

    const int g = static_cast<int>(program.size());
    ncfiles[0].buff = &program;
    ncfiles[0].nlines = g;
    Line = 0;
    // An empty program ends at once, so the loop fetches nothing.
    if (g == 0)
        finish(BMacroEnd::EndOfProgram);
    while (thestate != States::sDone) {
        // Line is incremented before the fetch, so jumps and calls set it to one less than the
        // line to run next.
        ++Line;
        const std::string text = fetchLine(Line);
        const auto percent = std::clamp<std::int64_t>(platform::roundHalfEven(100.0 * Line / g), 0, 100);
        m_console.showLine(Line, text, static_cast<int>(percent));
        // fetchLine finishes the run when Line is past the level's last line, and its empty text
        // must not be executed.
        if (thestate == States::sDone)
            break;
        Linest = text;
        prepareLine(Linest, true);
        executeLine(Linest);
        // The run ends after the main program's last line only at level 0; at a called level it
        // goes on until fetchLine finds no further line.
        if (inputlevel == 0 && ncfiles[0].nlines <= Line)
            finish(BMacroEnd::EndOfProgram);
        if (m_console.stopRequested())
            finish(BMacroEnd::Cancelled);
    }
    // The reference to the caller's program and all loaded sub-program lines are dropped, so
    // nothing is kept past the call.
    ncfiles[0].buff = &m_noLines;
    for (tcodebuff& level : ncfiles)
        level.owned = {};
    m_result.errorShown = m_boxes->errors > 0;
    return m_result;
}

// A line outside 1..nlines ends the run: EndOfProgram at the main level, or OutOfLines at a called
// level, which ran past its end without M99.
std::string BMacroInterpreter::fetchLine(int n)
{
    const tcodebuff& level = ncfiles[static_cast<std::size_t>(inputlevel)];
    if (n < 1 || n > level.nlines) {
        finish(inputlevel == 0 ? BMacroEnd::EndOfProgram : BMacroEnd::OutOfLines);
        return {};
    }
    return (*level.buff)[static_cast<std::size_t>(n - 1)];
}

// No range check; callers keep n within 1..nlines of the current level.
const std::string& BMacroInterpreter::levelLine(int n) const
{
    return (*ncfiles[static_cast<std::size_t>(inputlevel)].buff)[static_cast<std::size_t>(n - 1)];
}

void BMacroInterpreter::prepareLine(std::string& line, bool keepComment)
{
    // Cleared on every call, so a comment never carries over to a later line.
    oldcmt.clear();
    const std::string& start = m_options.CmtStart;
    if (!start.empty()) {
        std::size_t at;
        while ((at = line.find(start)) != std::string::npos) {
            // The comment ends with the whole end mark, however many characters it has.
            std::size_t end = line.size();
            if (!m_options.CmtEnd.empty()) {
                const auto close = line.find(m_options.CmtEnd, at + start.size());
                if (close != std::string::npos)
                    end = close + m_options.CmtEnd.size();
            }
            if (keepComment)
                oldcmt = line.substr(at, end - at);
            line.erase(at, end - at);
        }
    }
    vork::StripBlanks(line);
    // Only an upper-case N at the very start counts as a block number; gotoLine reads its targets
    // from the unprepared lines instead.
    if (!line.empty() && line.front() == 'N') {
        std::size_t end = 1;
        while (end < line.size() && isNumberChar(line[end]))
            ++end;
        line.erase(0, end);
    }
}

// The checks run in a fixed order and the first substring found decides. So a G65 line holding "="
// is a call, a WHILE line is not taken for its DO, and only a line matching nothing is written.
// DEBUG, POPEN, PCLOS and DPRNT lines are dropped without output.
void BMacroInterpreter::executeLine(std::string line)
{
    // A holding IF leaves the rest of its line to this same table: a loop, not a call,
    // so a line may chain any number of IFs. IFs at the start are passed over by
    // position and the line is cut once, so a long chain costs no more than its length.
    for (;;) {
        std::size_t from = 0;
        // conditionAt returns the index after a holding condition and nothing for a false one, so
        // a false IF drops the rest of the line. With #1 at 1, "IF[#1EQ1]THEN#2=5" leaves from at
        // "#2=5".
        while (line.compare(from, 2, "IF") == 0) {
            const std::optional<std::size_t> after = conditionAt(line, from);
            if (!after)
                return;
            from = *after;
            // A THEN right after the condition is stepped over; a THEN further on is erased from
            // the line instead.
            if (line.compare(from, 4, "THEN") == 0)
                from += 4;
            else if (const auto then = line.find("THEN", from); then != std::string::npos)
                line.erase(then, 4);
        }
        line.erase(0, from);
        if (contains(line, "DEBUG"))
            return;
        if (contains(line, "POPEN") || contains(line, "PCLOS") || contains(line, "DPRNT"))
            return;
        // G67 only ends modal-call mode; the line itself is not written.
        if (contains(line, "G67")) {
            G66Mode = false;
            return;
        }
        if (contains(line, "G65") || contains(line, "G66")) {
            // A line holding both G66 and G65 is taken as G66.
            const int kind = contains(line, "G66") ? 66 : 65;
            if (substitute(line))
                call(line, kind);
            return;
        }
        if (contains(line, "M98")) {
            if (substitute(line))
                call(line, 98);
            return;
        }
        if (contains(line, "M99")) {
            returnFromCall();
            return;
        }
        // For an IF further into the line, condition cuts everything up to the end of the first
        // bracketed condition, and the loop examines the rest again.
        if (contains(line, "IF")) {
            if (!condition(line))
                return;
            eraseFirst(line, "THEN");
            continue;
        }
        // A false WHILE moves Line to its matching END so the loop body is skipped; a true one
        // just lets the next line run.
        if (contains(line, "WHILE")) {
            if (!condition(line))
                skipPastEnd(line);
            return;
        }
        if (contains(line, "DO"))
            return;
        // An END jumps back so that its WHILE ... DO line runs again and re-tests the condition.
        if (contains(line, "END")) {
            jumpBackToDo(line);
            return;
        }
        if (contains(line, "GOTO")) {
            gotoLine(std::move(line));
            return;
        }
        // Any remaining line with "=" is an assignment, which assign then requires to start with
        // "#".
        if (contains(line, "=")) {
            assign(std::move(line));
            return;
        }
        writeLine(std::move(line));
        return;
    }
}

// ---- Variables and substitution --------------------------------------------------

std::optional<double> BMacroInterpreter::lookUp(int number) const
{
    // Numbers outside 0..LargestVariable and numbers never stored both read as undefined.
    if (number < 0 || number > LargestVariable)
        return std::nullopt;
    const int slot = m_slotOf[static_cast<std::size_t>(number)];
    if (slot < 0)
        return std::nullopt;
    return varlist[static_cast<std::size_t>(slot)].value;
}

// Gives a number its slot on first store, in order of first use; slots are not freed within a run.
// Once VariableCount slots are taken, a new number fails the run and returns false, while an
// existing one is still overwritten. The number must lie in 0..LargestVariable, and every caller
// keeps it there.
bool BMacroInterpreter::store(int number, double value)
{
    std::int16_t& slot = m_slotOf[static_cast<std::size_t>(number)];
    if (slot < 0) {
        if (m_used >= VariableCount) {
            fail(platform::format("More than %d] Variables Defined", {VariableCount}));
            return false;
        }
        slot = static_cast<std::int16_t>(m_used++);
        varlist[static_cast<std::size_t>(slot)].number = static_cast<std::int16_t>(number);
    }
    varlist[static_cast<std::size_t>(slot)].value = value;
    return true;
}

// Digr is the digits-right count that RunBMacroJob checked to be 0-15.
std::string BMacroInterpreter::valueText(double value) const { return platform::formatFixed(value, m_options.Digr); }

// Replaces each #n (n made of digits) with the value's text, left to right. The scan resumes after
// the replacement, so digits it inserts are not read again. A "#" with no digits, an out-of-range
// number or an undefined variable shows an error box and returns false, possibly after earlier
// references were replaced.
bool BMacroInterpreter::substituteVariables(std::string& text)
{
    std::size_t from = 0;
    std::size_t at;
    while ((at = text.find('#', from)) != std::string::npos) {
        std::size_t end = at + 1;
        while (end < text.size() && isDigit(text[end]))
            ++end;
        std::optional<long long> number;
        for (std::size_t i = at + 1; i < end; ++i)
            number = std::min<long long>(number.value_or(0) * 10 + (text[i] - '0'), LargestVariable + 1);
        if (!number || *number > LargestVariable) {
            showError("Bad variable Reference\n" + text);
            return false;
        }
        const auto value = lookUp(static_cast<int>(*number));
        if (!value) {
            showError(platform::format("Variable [%d] Not Defined", {*number}));
            return false;
        }
        std::string replacement = valueText(*value);
        std::size_t replaceFrom = at;
        // A sign in front of a negative value combines with it.
        if (replacement.front() == '-' && at > 0 && (text[at - 1] == '-' || text[at - 1] == '+')) {
            const char sign = text[at - 1];
            const std::string size = replacement.substr(1);
            const bool binary = at >= 2 && (isDigit(text[at - 2]) || text[at - 2] == '.' || text[at - 2] == ']' ||
                                            text[at - 2] == ')');
            replaceFrom = at - 1;
            if (sign == '+')
                replacement = "-" + size;
            else
                replacement = binary ? "+" + size : size;
        }
        text.replace(replaceFrom, end - replaceFrom, replacement);
        from = replaceFrom + replacement.size();
    }
    return true;
}

// Takes the first "[" and its matching "]", evaluates the whole group with any nested brackets,
// and puts the value's text in its place, repeating until no "[" is left. With Digr 2, "X[1+2]"
// gives "X3.00". Unbalanced brackets or a failed evaluation show an error box and return false.
bool BMacroInterpreter::substituteBrackets(std::string& text)
{
    std::size_t open;
    while ((open = text.find('[')) != std::string::npos) {
        const std::size_t close = matchingBracket(text, open);
        if (close == std::string::npos) {
            showError("Unbalanced Brackets [] in Expression\n" + text);
            return false;
        }
        const std::string group = text.substr(open, close - open + 1);
        const vork::ExpressionResult result = EvaluateMacroExpression(group);
        if (!result.ok()) {
            showError("Cannot Evaluate Expression\n" + MacroEvalErrorText(result.code) + "\n" +
                      vork::MarkErrorPosition(group, result.position, ">>"));
            return false;
        }
        text.replace(open, group.size(), valueText(result.value));
    }
    return true;
}

// ---- Conditions, loops and jumps -------------------------------------------------

bool BMacroInterpreter::condition(std::string& line)
{
    // On a holding condition the line keeps only what follows its "]"; otherwise it is unchanged.
    const std::optional<std::size_t> after = conditionAt(line, 0);
    if (after)
        line.erase(0, *after);
    return after.has_value();
}

// Evaluates the first bracketed condition at or after from, and returns the index after its "]"
// only when it holds. A false condition and an error both give nothing, so callers treat them
// alike; only an error shows a box.
std::optional<std::size_t> BMacroInterpreter::conditionAt(const std::string& line, std::size_t from)
{
    // With no "[" at all, open and close are both npos and the line is reported as unbalanced.
    const std::size_t open = line.find('[', from);
    const std::size_t close = open == std::string::npos ? open : matchingBracket(line, open);
    if (close == std::string::npos) {
        showError("Unbalanced Brackets [] in Expression\n" + line.substr(from));
        return std::nullopt;
    }
    const std::string text = line.substr(open, close - open + 1);
    static constexpr std::array<std::string_view, 6> operators{"EQ", "NE", "GT", "LT", "GE", "LE"};
    std::size_t split = std::string::npos;
    std::string_view op;
    // The operators are tried in this fixed order, not by position, and the first one present is
    // used.
    for (std::string_view candidate : operators) {
        split = text.find(candidate);
        if (split != std::string::npos) {
            op = candidate;
            break;
        }
    }
    if (split == std::string::npos) {
        showError("Invalid Logical Operator\n" + line.substr(from));
        return std::nullopt;
    }
    // Each side is closed into its own bracket group: "[#1GT2]" splits into "[#1]" and "[2]",
    // which are substituted and converted.
    std::string left = text.substr(0, split) + "]";
    std::string right = "[" + text.substr(split + 2);
    if (!substitute(left) || !substitute(right))
        return std::nullopt;
    const double a = toReal(left);
    const double b = toReal(right);
    bool holds = false;
    // EQ and NE test the difference with IsNearZero rather than exact equality.
    if (op == "EQ")
        holds = vork::IsNearZero(a - b);
    else if (op == "NE")
        holds = !vork::IsNearZero(a - b);
    else if (op == "GT")
        holds = a > b;
    else if (op == "LT")
        holds = a < b;
    else if (op == "GE")
        holds = a >= b;
    else
        holds = a <= b;
    if (!holds)
        return std::nullopt;
    return close + 1;
}

// Reads the number after the word (1 from "DO1"), rounded half-even; it is nothing only when the
// word is absent. The clamp keeps the value inside int before the cast.
std::optional<int> BMacroInterpreter::loopNumber(const std::string& line, std::string_view word)
{
    const auto at = line.find(word);
    if (at == std::string::npos)
        return std::nullopt;
    const std::int64_t n = platform::roundHalfEven(toReal(std::string_view(line).substr(at + word.size())));
    return static_cast<int>(std::clamp<std::int64_t>(n, -1000000, 1000000));
}

bool BMacroInterpreter::checkLoopNumber(const std::optional<int>& number, const std::string& line)
{
    if (!number) {
        fail("Invalid \"DO/END\" Statement\n" + line);
        return false;
    }
    // Loop numbers 1 to 3 are the only ones accepted.
    if (*number < 1 || *number > 3) {
        fail(platform::format("\"DO/END\" Number out or Range [%d]", {*number}));
        return false;
    }
    return true;
}

void BMacroInterpreter::skipPastEnd(const std::string& line)
{
    const auto number = loopNumber(line, "DO");
    if (!checkLoopNumber(number, line))
        return;
    // Searches forward from the next line of the current level for the first line with the same
    // END number. Line is set to it, so the line after the END runs next.
    for (int i = Line + 1; i <= ncfiles[static_cast<std::size_t>(inputlevel)].nlines; ++i) {
        std::string candidate = levelLine(i);
        prepareLine(candidate, false);
        if (loopNumber(candidate, "END") == number) {
            Line = i;
            return;
        }
    }
    fail(platform::format("Target DO/END number [%d] Not Found", {*number}));
}

void BMacroInterpreter::jumpBackToDo(const std::string& line)
{
    const auto number = loopNumber(line, "END");
    if (!checkLoopNumber(number, line))
        return;
    // Searches backward for the nearest DO with the same number; Line = i - 1 makes the WHILE ...
    // DO line itself run again.
    for (int i = Line - 1; i >= 1; --i) {
        std::string candidate = levelLine(i);
        prepareLine(candidate, false);
        if (loopNumber(candidate, "DO") == number) {
            Line = i - 1;
            return;
        }
    }
    fail(platform::format("Target DO/END number [%d] Not Found", {*number}));
}

void BMacroInterpreter::gotoLine(std::string line)
{
    eraseFirst(line, "GOTO");
    // The target is rounded half-even and compared as decimal digits.
    const std::string target = std::to_string(platform::roundHalfEven(toReal(line)));
    // Scans the current level from its first line; the first line whose N number matches wins.
    for (int i = 1; i <= ncfiles[static_cast<std::size_t>(inputlevel)].nlines; ++i) {
        std::string candidate = levelLine(i);
        vork::StripBlanks(candidate);
        if (candidate.empty() || candidate.front() != 'N')
            continue;
        std::size_t end = 1;
        while (end < candidate.size() && isDigit(candidate[end]))
            ++end;
        if (end == 1)
            continue;
        std::string_view digits = std::string_view(candidate).substr(1, end - 1);
        // Leading zeros are dropped so that "GOTO10" finds "N0010"; a lone "0" stays.
        while (digits.size() > 1 && digits.front() == '0')
            digits.remove_prefix(1);
        if (digits == target) {
            // Line is set one short because run increments it before fetching.
            Line = i - 1;
            return;
        }
    }
    fail("GOTO: Target Line \"N" + target + "\" Not Found");
}

// ---- Assignment and writing ------------------------------------------------------

void BMacroInterpreter::assign(std::string line)
{
    // The line is never empty here, since executeLine only calls assign for a line holding "=".
    if (line.front() != '#') {
        fail("First Character of a Variable Assignment Must be \"#\"\n" + line);
        return;
    }
    const std::string statement = line;
    line.erase(0, 1);
    // The text between "#" and the first "=" is an expression for the variable number, so with #1
    // at 2, "#[#1+1]=5" stores 5 in #3.
    const std::size_t equals = line.find('=');
    std::string left = line.substr(0, equals);
    substituteVariables(left);
    const vork::ExpressionResult number = EvaluateMacroExpression(left);
    if (!number.ok()) {
        fail("Cannot Evaluate Left Side of Assignment\n" + MacroEvalErrorText(number.code) + "\n" +
             vork::MarkErrorPosition(left, number.position, ">>"));
        return;
    }
    std::string right = line.substr(equals + 1);
    substituteVariables(right);
    const vork::ExpressionResult value = EvaluateMacroExpression(right);
    if (!value.ok()) {
        fail("Cannot Evaluate Right Side of Assignment\n" + MacroEvalErrorText(value.code) + "\n" +
             vork::MarkErrorPosition(right, value.position, ">>"));
        return;
    }
    const std::int64_t variableNumber = platform::roundHalfEven(number.value);
    if (variableNumber < 0 || variableNumber > LargestVariable) {
        fail("Bad variable Reference\n" + statement);
        return;
    }
    double result = value.value;
    if (contains(oldcmt, "??") && !m_console.askValue(oldcmt, result)) {
        fail("Macro Alarm #3000\nMSG= \nNUM= " + valueText(0.0));
        return;
    }
    // An assignment to #3000 never stores; it ends the run with the line's comment as the message.
    if (variableNumber == AlarmVariable) {
        fail("Macro Alarm #3000\nMSG= " + oldcmt + "\nNUM= " + valueText(result));
        return;
    }
    store(static_cast<int>(variableNumber), result);
}

void BMacroInterpreter::writeLine(std::string line)
{
    if (substitute(line)) {
        // Only the first G word counts, and a code with a point, such as G1.1, never changes the
        // mode.
        const auto g = line.find('G');
        if (g != std::string::npos && g + 1 < line.size()) {
            std::size_t end = g + 2;
            while (end < line.size() && isNumberChar(line[end]))
                ++end;
            const auto word = std::string_view(line).substr(g + 1, end - g - 1);
            const auto code = contains(word, ".") ? std::nullopt : platform::parseInteger(word);
            if (code && isModalMotion(*code))
                Gmode = static_cast<int>(*code);
        }
        if (Gmode >= 0) {
            static constexpr std::array<char, 3> absolute{'X', 'Y', 'Z'};
            static constexpr std::array<char, 3> incremental{'U', 'V', 'W'};
            // With Gmode set, X/Y/Z store the absolute position and U/V/W add to it: #5001 at 10
            // and "G1U2.5" give 12.5. A block holding both X and U applies X first.
            for (std::size_t axis = 0; axis < 3; ++axis) {
                const int variable = PositionX + static_cast<int>(axis);
                if (const auto v = wordValue(line, absolute[axis]))
                    store(variable, *v);
                if (const auto v = wordValue(line, incremental[axis]))
                    store(variable, lookUp(variable).value_or(0.0) + *v);
            }
        }
        std::string written = line;
        if (m_options.KeepComments)
            written += oldcmt;
        // An empty line is not written, and a sink that refuses a line ends the run with an error.
        if (!written.empty() && !m_sink.writeLine(written))
            finish(BMacroEnd::Error);
    }
    // The stop code is looked for even when substitution failed, in whatever the line then holds.
    if (!m_options.StopCode.empty() && contains(line, m_options.StopCode))
        finish(BMacroEnd::StopCode);
}

// ---- Calls and returns -----------------------------------------------------------

void BMacroInterpreter::call(const std::string& line, int kind)
{
    // The P word, truncated, is the program number, so a call without P asks for program 0. Files
    // are looked up in SubFolder, which RunBMacroJob sets to the output's folder.
    const std::int64_t program = platform::truncToInt(wordValue(line, 'P').value_or(0.0));
    const std::string wanted =
        platform::joinPath(m_options.SubFolder, SubProgramFileName(m_options.SubFormat, program));
    const std::string path = platform::resolveCaseInsensitive(wanted);
    // A missing file shows an information box and then an error box, and ends the run.
    if (!platform::fileExists(path)) {
        m_boxes->message("Information", "Sub File Not Found: " + path, platform::MessageKind::Information,
                         platform::Buttons::Ok);
        fail("Sub Program File Not Found " + path);
        return;
    }
    if (inputlevel >= MaxLevel) {
        fail(platform::format("Sub Program Nested Greater Than %d Levels", {MaxLevel}));
        return;
    }
    auto lines = platform::readTextLines(path);
    if (!lines) {
        fail("Cannot Read Sub Program File " + path);
        return;
    }
    // The caller's line and its argument variables are saved before the level is entered;
    // returnFromCall restores both.
    tcodebuff& caller = ncfiles[static_cast<std::size_t>(inputlevel)];
    caller.lnum = Line;
    for (std::size_t i = 0; i < SavedArguments.size(); ++i)
        caller.lvars[i] = lookUp(SavedArguments[i]).value_or(0.0);
    ++inputlevel;
    tcodebuff& called = ncfiles[static_cast<std::size_t>(inputlevel)];
    const auto times = wordValue(line, 'L');
    // The L word gives the repeat count, truncated; without it the program runs once.
    called.ntimes = times ? platform::truncToInt(*times) : 1;
    called.fname = path;
    called.owned = std::move(*lines);
    // buff points at the level's own owned vector inside ncfiles, which stays in place until
    // returnFromCall or run releases the level.
    called.buff = &called.owned;
    called.nlines = static_cast<int>(called.owned.size());
    // Line starts at the head, so the first block after the "%" and program number runs next.
    called.head = programHead(called.owned);
    Line = called.head;
    called.itype = kind;
    if (kind == 65 || kind == 66)
        passArguments(line);
    if (kind == 66) {
        G66Mode = true;
        ncfiles[0].lnum -= 1;
    }
}

// Stores each argument letter present into its variable, and X, Y and Z also set #5001-#5003. A
// full variable table stops the passing at the first letter that fails.
void BMacroInterpreter::passArguments(const std::string& line)
{
    for (const ArgumentLetter& argument : ArgumentLetters) {
        const auto value = wordValue(line, argument.letter);
        if (!value)
            continue;
        if (!store(argument.variable, *value))
            return;
        if (argument.letter >= 'X')
            store(PositionX + (argument.letter - 'X'), *value);
    }
}

// M99 at the main level ends the run with MainReturn.
void BMacroInterpreter::returnFromCall()
{
    if (inputlevel == 0) {
        finish(BMacroEnd::MainReturn);
        return;
    }
    // In G66 mode, each M99 reads the main program's next line as a new argument line and restarts
    // the called program from its head. Only a line holding G67 lets the return go on, so the main
    // lines in between serve only as arguments.
    if (G66Mode) {
        tcodebuff& main = ncfiles[0];
        main.lnum += 1;
        Line = ncfiles[static_cast<std::size_t>(inputlevel)].head;
        if (main.lnum < 0 || main.lnum >= main.nlines) {
            // The G67 never came: the main program has no argument line left.
            finish(BMacroEnd::EndOfProgram);
            return;
        }
        std::string arguments = (*main.buff)[static_cast<std::size_t>(main.lnum)];
        prepareLine(arguments, false);
        if (substitute(arguments))
            passArguments(arguments);
        if (!contains(arguments, "G67"))
            return;
        G66Mode = false;
    }
    tcodebuff& current = ncfiles[static_cast<std::size_t>(inputlevel)];
    // An L count above 1 reruns the program from its head, once less each time.
    if (current.ntimes > 1) {
        --current.ntimes;
        Line = current.head;
        return;
    }
    const tcodebuff& caller = ncfiles[static_cast<std::size_t>(inputlevel - 1)];
    // G65 and G66 calls restore the caller's argument variables; after an M98 call they keep what
    // the sub-program set.
    if (current.itype == 65 || current.itype == 66) {
        for (std::size_t i = 0; i < SavedArguments.size(); ++i)
            if (!store(SavedArguments[i], caller.lvars[i]))
                return;
    }
    // The level's lines are released and buff points at the empty vector again. Line goes back to
    // the call line, so the line after it runs next.
    current.owned = {};
    current.buff = &m_noLines;
    current.nlines = 0;
    --inputlevel;
    Line = caller.lnum;
}

// ---- One run into a file ---------------------------------------------------------

namespace {

class FileSink : public BMacroSink {
public:
    explicit FileSink(platform::LineWriter& writer) : m_writer(writer) {}
    // Always reports success; RunBMacroJob checks the output's close result instead.
    bool writeLine(std::string_view line) override
    {
        m_writer.writeLine(line);
        return true;
    }

private:
    platform::LineWriter& m_writer;
};

// The output while a run writes it: a file beside the output, put in its place only when
// the run finishes, so the output's name never holds a program cut short (it holds the
// earlier run's program until then). A device or other special file is written as it is.
class PendingOutput {
public:
    // Writes through a platform::FileReplacement beside the target, and the destructor discards
    // whatever was not committed. RunBMacroJob closes before it commits.
    explicit PendingOutput(std::string path) : m_target(std::move(path)) {}
    ~PendingOutput() { discard(); }
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    // False when the output cannot be written (also an existing file the user may not
    // write, and a name that is no file: a FIFO or device).
    bool open()
    {
        m_replacement = std::make_unique<platform::FileReplacement>();
        // Fails when the replacement cannot be started or when the writer cannot adopt its stream.
        return m_replacement->begin(m_target) &&
               m_writer.adopt(m_replacement->openStream(), m_target);
    }
    platform::LineWriter& writer() { return m_writer; }
    // True when the output is written beside its name, so that what stands under the name
    // is kept when the run does not finish.
    bool beside() const { return m_replacement != nullptr; }
    bool close() { return m_writer.close(); }
    // Without a replacement there is nothing to put in place, so it reports success.
    bool commit() { return !beside() || static_cast<bool>(m_replacement->commit()); }
    void discard()
    {
        m_writer.close();
        m_replacement.reset(); // an uncommitted replacement leaves no file
    }

private:
    std::string m_target;
    std::unique_ptr<platform::FileReplacement> m_replacement;
    platform::LineWriter m_writer;
};

// Why a run that did not finish left the output as it was, and what stands under its name.
std::string unfinishedText(BMacroEnd end, const std::string& path, bool earlierOutput)
{
    // Cancelled and OutOfLines have their own text; every other unfinished end is reported as an
    // error.
    const char* why = end == BMacroEnd::Cancelled    ? "The run was cancelled."
                      : end == BMacroEnd::OutOfLines ? "A called program ran past its last line without M99."
                                                     : "The run ended on an error.";
    return std::string(why) + "\n" +
           (earlierOutput ? "The earlier output " + path + " was kept as it was."
                          : "Nothing was written to " + path + ".");
}

} // namespace

// Only the end of the program, a stop code and M99 at the main level count as a normal finish;
// errors, cancelling and running out of lines do not.
bool BMacroResult::finished() const
{
    return end == BMacroEnd::EndOfProgram || end == BMacroEnd::StopCode || end == BMacroEnd::MainReturn;
}

// Checks the digits, refuses a name that is no regular file, asks before overwriting, saves the
// memo, opens the output, runs, then closes and commits. A declined overwrite returns without any
// error shown, and a memo that cannot be saved only warns.
BMacroResult RunBMacroJob(BMacroJob job, const std::vector<std::string>& program, BMacroConsole& console,
                          platform::Prompter& prompter)
{
    BMacroResult result;
    const auto digits = DigitsRightFromText(job.Digr);
    if (!digits) {
        prompter.message(ErrorCaption,
                         "Digits Right \"" + job.Digr + "\" must be a whole number from 0 to 15\n"
                                                        "Correct it in the Setup and run again",
                         platform::MessageKind::Error, platform::Buttons::Ok);
        result.errorShown = true;
        return result;
    }
    if (platform::fileKind(job.OutputFile) == platform::FileKind::NotRegular) {
        prompter.message(ErrorCaption, platform::notRegularFileText(job.OutputFile), platform::MessageKind::Error,
                         platform::Buttons::Ok);
        result.errorShown = true;
        return result;
    }
    // Decides both whether to ask about overwriting and which text unfinishedText gives.
    const bool earlierOutput = platform::fileExists(job.OutputFile);
    if (earlierOutput &&
        prompter.message("Information", "Output File Already Exists, Overwrite", platform::MessageKind::Information,
                         platform::Buttons::YesNo) != platform::Button::Yes)
        return result;

    std::string why;
    if (!job.VariablesFile.empty() && !writeScratchLines(job.VariablesFile, job.Memo, &why))
        prompter.message("Warning", "Cannot Save the Pre-Defined Variables to " + job.VariablesFile + "\n" + why,
                         platform::MessageKind::Warning, platform::Buttons::Ok);

    PendingOutput output(job.OutputFile);
    if (!output.open()) {
        prompter.message(ErrorCaption, "Cannot Create Output File " + job.OutputFile, platform::MessageKind::Error,
                         platform::Buttons::Ok);
        result.errorShown = true;
        return result;
    }
    // The checked digits replace the job's value, and the sub-program folder is always the
    // output's folder.
    job.Options.Digr = *digits;
    job.Options.SubFolder = platform::folderPart(job.OutputFile);
    FileSink sink(output.writer());
    BMacroInterpreter interpreter(job.Options, sink, console, prompter);
    result = interpreter.run(job.Memo, program);
    // The commit happens only for a finished run; a failed close or commit turns the result into
    // an error.
    if (!output.close() || (result.finished() && !output.commit())) {
        prompter.message(ErrorCaption, "Cannot Write Output File " + job.OutputFile, platform::MessageKind::Error,
                         platform::Buttons::Ok);
        result.end = BMacroEnd::Error;
        result.errorShown = true;
    }
    // An unfinished run discards the file beside the output, so an earlier output under the name
    // stays as it was, and the user is told why.
    if (!result.finished() && output.beside()) {
        output.discard();
        prompter.message("Information", unfinishedText(result.end, job.OutputFile, earlierOutput),
                         platform::MessageKind::Information, platform::Buttons::Ok);
    }
    return result;
}

} // namespace mrw
