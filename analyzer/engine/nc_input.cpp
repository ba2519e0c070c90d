/*
 * Prepares and feeds a run of an NC program, with all progress kept in the shared TRunState.
 * OpenNCFile resets the run and begins the work copy; a file name that is neither a regular file
 * nor a non-regular one starts typed entry instead. Each ReadNextBlock takes a line from the
 * deepest open sub-program file, then the main file or the prompter, shows it, keeps it as
 * RawBlock and cleans Block. It then writes the previous main-program block to the work copy.
 * SplitSubPrograms closes the run, writes the sub-programs after the main program into files, and
 * reopens the same program.
 */
#include "analyzer/engine/nc_input.h"

#include "analyzer/engine/data_listing.h"
#include "analyzer/engine/machine_setup.h"
#include "math/engine/mathlib.h"
#include "analyzer/engine/run_services.h"
#include "analyzer/engine/run_state.h"
#include "platform/format.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/scratch_file.h"
#include "platform/textfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vork {

namespace {

// An empty line counts as blank too, so a caller may index [0] once this returns false.
bool isBlankLine(const std::string& line)
{
    return line.find_first_not_of(' ') == std::string::npos;
}

} // namespace

NCInput::NCInput(TRunState& state, const TMachineSetup& setup, RunServices& services)
    : m_state(state), m_setup(setup), m_services(services)
{
}

std::string NCInput::DifFileNameFor(const std::string& ncFileName)
{
    return platform::changeFileExtension(ncFileName, ".DIF");
}

void NCInput::showError(const std::string& text)
{
    if (m_services.prompter)
        m_services.prompter->message("Error", text, platform::MessageKind::Error, platform::Buttons::Ok);
}

// ---- Opening ---------------------------------------------------------------------

bool NCInput::OpenNCFile(const std::string& name)
{
    TRunState& s = m_state;
    // SplitSubPrograms sets KeepFileName to reopen the same program, keeping its names and its
    // SubSplit flag.
    if (!s.KeepFileName) {
        s.EndOfProgram = false;
        s.NCFileName = platform::resolveCaseInsensitive(name);
        s.DifFileName = DifFileNameFor(s.NCFileName);
        s.SubSplit = false; // another program's split files are not this one's
    }
    s.NCFile.close();
    s.ProgramLoaded = false;
    // A program that cannot be read is left alone: no work copy is begun, so nothing
    // can later be put in its place. A FIFO or device is no program and no new one: it is
    // neither read (that could block or never end) nor replaced by a typed-in program.
    const platform::FileKind kind = platform::fileKind(s.NCFileName);
    if (kind == platform::FileKind::NotRegular) {
        showError(platform::notRegularFileText(s.NCFileName));
        return false;
    }
    // Only a regular file is opened; any other kind leaves NCFile closed and falls through to
    // typed entry below.
    if (kind == platform::FileKind::Regular && !s.NCFile.open(s.NCFileName)) {
        showError("Cannot Open [" + s.NCFileName + "]");
        return false;
    }
    if (!s.NCFile.isOpen()) {
        std::string answer;
        const bool answered =
            m_services.prompter && m_services.prompter->inputString("Input", "Automatic Sequence Numbers [Y/N]", answer);
        // No prompter or a cancelled prompt turns numbering off; an answer starting with N or n
        // turns it off; anything else, even an empty answer, turns it on.
        s.AutoSequence = answered && !(answer.size() > 0 && (answer[0] == 'N' || answer[0] == 'n'));
        // The 64-bit sum cannot overflow int; numberTypedBlock adds I(87) before each use, so
        // I(86)=100 and I(87)=10 start at 80 and number 90, 100, 110.
        if (s.AutoSequence)
            s.SeqNumber = std::int64_t{m_setup.I(86)} - 2 * std::int64_t{m_setup.I(87)};
        platform::LineWriter created;
        if (!created.create(s.NCFileName) || !created.close()) {
            showError("Cannot Create [" + s.NCFileName + "]");
            return false;
        }
        // With TypedEntry, readNextLine reads nothing and fetchBlockLine asks the prompter for
        // each line.
        s.TypedEntry = true;
        s.TypedSinceReopen = 0;
    }

    // A data listing that fails is reported but does not stop the program from opening.
    if (s.DataFileOn && !BeginDataListing(s))
        showError("Error Opening Data File [" + s.DataFileName + "]: " + std::strerror(errno));

    s.WorkCopyFailed = !createWorkCopy();
    if (s.WorkCopyFailed)
        showError("Error Opening Temp File " + s.WorkCopyError);
    s.WorkCopyOpen = true;
    s.ProgramEdited = false;
    // The new work copy starts empty: a block fetched before belongs to the old one.
    s.PrevBlock.clear();
    // FirstBlock keeps ReadNextBlock from writing a PrevBlock on its first call.
    s.FirstBlock = true;
    s.ProgramLoaded = true;
    return true;
}

// ---- Fetching --------------------------------------------------------------------

bool NCInput::readNextLine()
{
    TRunState& s = m_state;
    while (s.SubLevel > 0) {
        platform::LineReader& file = s.SubFile[static_cast<std::size_t>(s.SubLevel)];
        if (s.Block.edit([&](std::string& line) { return file.readLine(line); }))
            return true;
        // Repeats count the passes left after the current one.
        int& repeats = s.SubRepeat[static_cast<std::size_t>(s.SubLevel)];
        // A repetition that would read no line ends the call: an empty file called
        // L2147483647 times is over at once.
        if (repeats > 0 && file.rewind() && !file.atEnd()) {
            --repeats;
            continue;
        }
        file.close();
        // A sub-program's last block must not reach the work copy once the level is back at zero.
        s.PrevBlock.clear();
        --s.SubLevel;
    }
    if (s.TypedEntry)
        return true; // the line is asked for
    if (s.Block.edit([&](std::string& line) { return s.NCFile.readLine(line); }))
        return true;
    s.EndOfProgram = true;
    // At the end of the main file the mode returns to linear.
    s.Mode = ModeLinear;
    return false;
}

void NCInput::fetchBlockLine()
{
    TRunState& s = m_state;
    if (s.TypedEntry && s.SubLevel == 0) {
        // The prompt starts from a single blank; getting it back unchanged means nothing was
        // typed, which ends the segment, as does a cancelled prompt.
        s.Block = " ";
        platform::Prompter* prompter = m_services.prompter;
        if (!prompter ||
            !s.Block.edit([&](std::string& line) { return prompter->inputString("Input", "New Line", line); })) {
            s.Block = " ";
            s.SegmentEnd = true;
        } else if (!s.Block.empty() && s.Block[0] == '@') {
            s.EndOfProgram = true;
        } else if (s.Block == " ") {
            s.SegmentEnd = true;
        }
        return;
    }
    if (s.NoDisplay || !m_services.codeList)
        return;
    CodeList& list = *m_services.codeList;
    list.add(s.Block);
    // The display list keeps at most CodeListLines blocks by dropping the oldest, and events are
    // pumped so the display updates during the run.
    if (list.count() > CodeListLines)
        list.removeFirst();
    list.selectLast();
    if (m_services.pump)
        m_services.pump->processEvents();
}

void NCInput::cleanBlock()
{
    TRunState& s = m_state;
    NCBlock& b = s.Block;
    if (m_setup.I(126) == 7) {
        b.edit([&](std::string& text) {
            UpperCaseInPlace(text);
            ConvertDelimitedLine(text, m_setup.S(41));
        });
    }
    // A block containing DRAW is emptied entirely.
    if (b.find("DRAW") != NCBlock::npos)
        b.clear();
    const std::string& altStart = m_setup.S(26);
    // Everything from the alternative start text to the end of the block is dropped; an empty
    // setting never occurs, so it does nothing.
    if (occurs(b, altStart))
        b.erase(b.find(altStart));
    const std::string& start = m_setup.S(24);
    if (occurs(b, start)) {
        const std::size_t from = b.find(start);
        const std::string& stop = m_setup.S(25);
        // The stop text is searched after the start text so that equal start and stop texts do not
        // match each other. With start "(" and stop ")", "G1 (A) X1" becomes "G1  X1". No stop
        // text, or none found, cuts to the end.
        const std::size_t to = stop.empty() ? NCBlock::npos : b.find(stop, from + start.size());
        b.erase(from, to == NCBlock::npos ? NCBlock::npos : to + stop.size() - from);
    }
    if (b.find('<') != NCBlock::npos)
        runDirective();
}

void NCInput::runDirective()
{
    TRunState& s = m_state;
    // "<T1.5" adds 1.5 to SegTime, and "<D3" at Feed 6 adds 0.5. At most ten characters after the
    // kind are parsed.
    const char kind = s.Block.size() > 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(s.Block[1]))) : '\0';
    if (kind == 'D' || kind == 'T') {
        const std::string text = s.Block.size() > 2 ? s.Block.substr(2, 10) : std::string();
        if (const auto value = platform::parseReal(text)) {
            if (kind == 'T')
                s.SegTime += *value;
            else if (s.Feed > 0)
                s.SegTime += *value / s.Feed; // a distance at the current feed; no feed, no time
        }
    } else if (kind == 'X') {
        drawLabel();
    }
    // The directive's block is blanked so it is never run as address words.
    s.Block = " ";
}

void NCInput::drawLabel()
{
    TRunState& s = m_state;
    // RawBlock is used because cleaning may have changed Block.
    const std::string& raw = s.RawBlock;
    const std::size_t lt = raw.find('<');
    if (lt == std::string::npos)
        return;
    const std::size_t gt = raw.find('>', lt);
    // Block is narrowed to the "<...>" part so the X, Y and S words are read only inside it.
    // Without a ">", it runs to the end.
    s.Block = raw.substr(lt, gt == std::string::npos ? std::string::npos : gt - lt + 1);
    const auto word = [&](const char* letter, double fallback) {
        ReadWordValue(letter, FormatDecimal, 3, 4);
        return s.WordFound ? s.WordValue : fallback;
    };
    const double x = word("X", 0.0);
    const double y = word("Y", 0.0);
    const double size = word("S", 0.125);
    // The label text is what follows ">", or the whole raw block when there is none. The pen then
    // returns to the current position.
    const std::string text = gt == std::string::npos ? raw : raw.substr(gt + 1);
    if (m_services.drawing) {
        m_services.drawing->Drawlabel(x, y, 0.0, size, text);
        m_services.drawing->Moveto(s.CurX, s.CurY, s.CurZ);
    }
}

void NCInput::numberTypedBlock()
{
    TRunState& s = m_state;
    s.SeqNumber += m_setup.I(87);
    const std::string& p = s.PrevBlock;
    // Lines that start with %, :, <, or O, and blank lines, get no N number, but the count still
    // advances.
    if (isBlankLine(p) || p[0] == '%' || p[0] == ':' || p[0] == '<' || p[0] == 'O')
        return;
    std::string number = platform::strInt(s.SeqNumber, 4);
    // The blanks padding the four-wide number are removed before it is put in front of the block.
    number.erase(std::remove(number.begin(), number.end(), ' '), number.end());
    s.PrevBlock = "N" + number + p;
}


void NCInput::ReadNextBlock()
{
    TRunState& s = m_state;
    if (s.EndOfProgram)
        return;
    if (readNextLine()) {
        fetchBlockLine();
        // RawBlock keeps the uncleaned text, which drawLabel and the error dialog work from.
        s.RawBlock = s.Block;
        cleanBlock();
        if (s.TypedEntry && s.AutoSequence)
            numberTypedBlock();
    } else {
        // The end of the file: no block is left to run.
        s.Block.clear();
        s.RawBlock.clear();
    }
    // The work copy lags one block behind and receives PrevBlock. It is skipped on the first call,
    // when PrevBlock is empty or a single blank, and inside a sub-program.
    if (!s.FirstBlock && !s.PrevBlock.empty() && s.PrevBlock != " " && s.SubLevel == 0)
        writeWorkCopyLine(s.PrevBlock);
    s.FirstBlock = false;
    if (s.EndOfProgram)
        CloseNCFile();
}

bool NCInput::EnterSubProgram(const std::string& fileName, int times)
{
    TRunState& s = m_state;
    if (s.SubLevel >= MaxSubLevel)
        return false;
    const auto level = static_cast<std::size_t>(s.SubLevel + 1);
    // SubFile and SubRepeat are indexed by level, starting at 1.
    if (!s.SubFile[level].open(fileName))
        return false;
    s.SubLevel = static_cast<int>(level);
    // Deeper calls come from sub-program lines, which never reach the work copy.
    if (level == 1)
        writeWorkCopyLine(s.RawBlock);
    // A times of 1 or less leaves no repeats, so the file is read once.
    s.SubRepeat[level] = times - 1;
    return true;
}


// One pass: each "/" turns the nearest X, Y or Z before it that no other "/" took yet.
void NCInput::SlashToIncremental(std::string& block)
{
    std::string out;
    out.reserve(block.size());
    std::vector<std::size_t> axes; // positions in `out` of the X, Y and Z not yet turned
    for (const char c : block) {
        if (c != '/') {
            const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (upper == 'X' || upper == 'Y' || upper == 'Z')
                axes.push_back(out.size());
            out.push_back(c);
            continue;
        }
        // "X1Y2/" becomes "X1V2", and "X1Y2//" becomes "U1V2". A slash with no axis waiting is
        // dropped, and every slash is left out of the result.
        if (!axes.empty()) {
            char& axis = out[axes.back()];
            const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(axis)));
            axis = upper == 'X' ? 'U' : upper == 'Y' ? 'V' : 'W';
            axes.pop_back();
        }
    }
    block = std::move(out);
}

void NCInput::ConvertDelimitedLine(std::string& block, std::string_view s41)
{
    static constexpr std::string_view Letters = "XYZJFM";
    const char kind = s41.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(s41[0])));
    // The first letter of s41 picks the delimiter: C gives a comma, T gives a tab, and anything
    // else converts nothing beyond the leading "N".
    const char delimiter = kind == 'C' ? ',' : kind == 'T' ? '\t' : '\0';
    block.insert(0, "N");
    if (delimiter == '\0')
        return;
    std::size_t field = 0;
    for (std::size_t at = block.find(delimiter); at != std::string::npos; at = block.find(delimiter, at)) {
        if (field == Letters.size()) {
            block.erase(at); // no letter is left for further fields
            break;
        }
        // A doubled delimiter marks an empty field: one delimiter goes, and its letter is used up.
        // "1,2,,4" in comma mode becomes "N1X2Z4". After erasing, `at` holds the next delimiter,
        // which the next search finds.
        if (at + 1 < block.size() && block[at + 1] == delimiter)
            block.erase(at, 1);
        else
            block[at] = Letters[field];
        ++field;
    }
}

// ---- Splitting sub-programs --------------------------------------------------------

void NCInput::SplitSubPrograms()
{
    TRunState& s = m_state;
    // Typed programs, programs already split, and programs not loaded are left alone.
    if (s.TypedEntry || s.SubSplit || !s.ProgramLoaded)
        return;
    s.SubSplit = true;
    if (s.WorkCopyOpen)
        CloseNCFile();
    if (m_services.listing)
        m_services.listing->WriteTapeSummary();

    platform::LineReader source;
    if (source.open(s.NCFileName)) {
        std::string line;
        // Lines are skipped up to and including the first that ends the main program.
        while (source.readLine(line))
            if (occurs(line, "M30") || occurs(line, "M02") || occurs(line, "M2"))
                break;
        // ReadWordValue reads Block, so the current block is put aside and restored after the
        // loop.
        const std::string savedBlock = s.Block;
        while (source.readLine(line)) {
            if (!line.empty() && line[0] == ':')
                line[0] = 'O';
            if (line.empty() || line[0] != 'O')
                continue;
            s.Block = line;
            // Trailing format with no fraction digits reads the O number as an integer; numbers of
            // 0 or less are skipped.
            ReadWordValue("O", FormatTrailing, 4, 0);
            const auto number = platform::truncToInt(s.WordValue);
            if (number <= 0)
                continue;
            // O12 becomes O0012.SUB. The lines after the O line are copied until one holding M99
            // or M30, which is included. They are consumed even when the file could not be
            // created.
            const std::string name = platform::format("O%.4d.SUB", {static_cast<long long>(number)});
            platform::LineWriter sub;
            if (!sub.create(name))
                showError("Cannot Create [" + name + "]");
            while (source.readLine(line)) {
                sub.writeLine(line);
                if (occurs(line, "M99") || occurs(line, "M30"))
                    break;
            }
            if (sub.isOpen() && !sub.close())
                showError("Error Writing [" + name + "]");
        }
        s.Block = savedBlock;
    }
    s.KeepFileName = true;
    OpenNCFile(s.NCFileName);
    // Reopening goes through OpenNCFile, so the run starts again from the first block.
    s.EndOfProgram = false;
}

} // namespace vork
