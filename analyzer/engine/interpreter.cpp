/*
 * Interprets an NC program block by block, updating the shared TRunState and handing moves to
 * drawing, timing, listing, DXF, cycle and motion-file services, any of which may be null.
 * RunBlocks runs segments, each ending at a tool change, a stop or the program's end. runSegment
 * sets up the tool's colour and home, then calls runBlock until the segment ends. interpretBlock
 * reads G words, M code, axes, rotary words, speed, feed and lead in that order before move draws
 * and records the move. AutoFitExtents runs the program unseen to measure it, then runs it again
 * at the fitted scale.
 */
#include "analyzer/engine/interpreter.h"

#include "analyzer/engine/machine_setup.h"
#include "math/engine/mathlib.h"
#include "analyzer/engine/motion_file.h"
#include "analyzer/engine/nc_errors.h"
#include "analyzer/engine/nc_input.h"
#include "analyzer/engine/run_drawing.h"
#include "analyzer/engine/run_services.h"
#include "analyzer/engine/analyzer_settings.h"
#include "analyzer/engine/run_state.h"
#include "platform/numbers.h"
#include "platform/paths.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vork {

namespace {

constexpr double FeetPerMetre = 3.28084;
constexpr double DegreesToRadians = Pi / 180.0;
// Speed ranges are numbered 1 to 6; selectSpeedRange reads their maximum rpm from setup reals 22
// to 27.
constexpr int MaxSpeedRanges = 6;
// The margin passed to the drawing's extent calls in AutoFitExtents.
constexpr double ExtentFrame = 0.1;

// A machine parameter that holds a G or M code matches a code unless it is not set. A
// code is compared with some fifty parameters and equals few: that comparison comes first.
bool matches(int code, std::int32_t parameter)
{
    return code == parameter && parameter != NotSetInt;
}

int wholeCode(double value)
{
    // The 64-bit result is clamped to the int range, so a value out of that range gives INT_MIN or
    // INT_MAX rather than overflowing.
    return static_cast<int>(std::clamp<std::int64_t>(platform::truncToInt(value), std::numeric_limits<int>::min(),
                                                      std::numeric_limits<int>::max()));
}

// Leaves a flag's value on scope exit, for the run's re-entry guard.
class FlagGuard {
public:
    // Sets the flag on construction and clears it on destruction, also when the scope is left by
    // an early return.
    explicit FlagGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FlagGuard() { m_flag = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& m_flag;
};

} // namespace

BlockInterpreter::BlockInterpreter(TRunState& state, TMachineSetup& setup, AnalyzerSettings& settings,
                                   RunServices& services, NCInput& input, MotionFile& motion)
    : m_state(state), m_setup(setup), m_settings(settings), m_services(services), m_input(input), m_motion(motion)
{
}

bool BlockInterpreter::isMill() const
{
    // Setup integer 1 holds the machine type; applyGCode likewise takes 1 as a mill and 2 as a
    // lathe.
    return m_setup.I(1) == 1;
}

bool BlockInterpreter::reportError(int n)
{
    // Every report is counted, with or without an error service. The result is Retry as it stands
    // after the report, and callers abandon the block when it is true.
    ++m_state.NCErrorCount;
    if (m_services.errors)
        m_services.errors->ReportNCError(n);
    return m_state.Retry;
}

void BlockInterpreter::waitFor(bool TRunState::*flag)
{
    // The flag is cleared first, so only a setting made after this call ends the wait.
    m_state.*flag = false;
    if (!m_services.pump)
        return; // nothing could ever set it: do not wait
    // Stop ends the wait for Single too; the pacing wait lets the block run first.
    const bool stopEnds = flag == &TRunState::StartPressed;
    // waitPumping is called over and over, letting events set the flag; a close request always
    // ends the wait.
    while (!(m_state.*flag) && !m_state.CloseRequest && !(stopEnds && m_state.StopRequest))
        m_services.pump->waitPumping(10);
}

void BlockInterpreter::selectSpeedRange(int range)
{
    // Out-of-range values are clamped: 0 selects range 1, 9 selects range 6.
    m_state.SpeedRange = std::clamp(range, 1, MaxSpeedRanges);
    m_state.RangeMaxRpm = m_setup.R(21 + m_state.SpeedRange);
}

// ---- Resets -----------------------------------------------------------------------

void BlockInterpreter::ResetMachineState()
{
    // Clears position, offsets, rotary angles, times and modal flags and closes any sub-program
    // files, then takes the defaults from the setup. Setup reals 19 to 21 become the start
    // position.
    TRunState& s = m_state;
    const TMachineSetup& m = m_setup;
    s.LatheMachine = m.isLathe();
    s.CurX = s.CurY = s.CurZ = s.PrevX = s.PrevY = s.PrevZ = 0;
    s.OffX = s.OffY = s.OffZ = 0;
    s.RotA = s.RotB = s.RotC = s.PrevRotA = s.PrevRotB = s.PrevRotC = 0;
    s.Feed = s.FeedPerRev = s.Rpm = s.CssRadius = s.PeckIncrement = s.InitialPlane = 0;
    s.SegTime = s.LastSegTime = s.TotalTime = s.TotalCost = s.MoveLength = s.ArcTime = 0;
    s.ArcError = 0;
    s.RepeatsLeft = 0;
    s.ToolTimes.count = 0;
    if (m_services.times)
        m_services.times->ResetTimes();
    if (m_services.toolImage)
        m_services.toolImage->ForgetLastPosition();
    s.Retry = s.MaxRpmSet = s.MaxRpmBlock = s.CssInhibit = s.Peck = s.FeedOut = s.RetractToInitial = false;
    // Sub-program levels count from 1; SubFile[0] is not closed here.
    for (int level = 1; level <= MaxSubLevel; ++level)
        s.SubFile[static_cast<std::size_t>(level)].close();
    s.SubLevel = 0;
    s.MCode = NotSetInt;
    s.Tool = 0;
    s.SegmentTool = 0;
    s.Block.clear();
    s.RawBlock.clear();
    s.PrevBlock.clear();
    s.FirstBlock = true;
    s.BlockCount = 0;
    if (m.I(1) == 3)
        m_settings.dash = false;

    // Only when the setup has no feed letter does the feed default to setup real 16, or 0 if that
    // is unset.
    if (IsNotSet(m.S(13)))
        s.Feed = m.RealOr(16, 0.0);
    s.FeedMode = std::clamp(m.I(60), 0, 2);
    s.SpindleMode = 0;
    selectSpeedRange(m.I(96));
    s.Metric = m.I(20) != 0;
    s.Absolute = m.I(17) != 0;

    // A lathe in incremental mode asks for the home position, and the answers are written into
    // m_setup.Reals, used just below and by ResetRun.
    if (s.LatheMachine && !s.Absolute && m_services.numbers) {
        double value = m.R(19);
        if (m_services.numbers->InputNumber("Home position in -X-", value, value))
            m_setup.Reals[19] = value;
        value = m.R(21);
        if (m_services.numbers->InputNumber("Home position in -Z-", value, value))
            m_setup.Reals[21] = value;
    }
    s.PrevX = s.CurX = m.R(19);
    s.PrevY = s.CurY = m.R(20);
    s.PrevZ = s.CurZ = m.R(21);
    // A mill takes its plane from setup integer 24, clamped to 0..2; a lathe uses ZX, any other
    // machine XY.
    s.Plane = isMill() ? std::clamp(m.I(24), 0, 2) : s.LatheMachine ? PlaneZX : PlaneXY;
    s.Mode = s.ModeSave = s.LastMode = ModeRapid;
}

void BlockInterpreter::ResetRun()
{
    TRunState& s = m_state;
    s.ToolTimes.clearRows();
    // The position goes to the setup's home, which also becomes the run's home; centre words go
    // back to not set, and the pen moves there without a line.
    s.CurX = s.HomeX = m_setup.R(19);
    s.CurY = s.HomeY = m_setup.R(20);
    s.CurZ = s.HomeZ = m_setup.R(21);
    s.CentreWordX = s.CentreWordY = s.CentreWordZ = NotSetPosition;
    s.OffX = s.OffY = s.OffZ = 0;
    s.RotA = s.RotB = s.RotC = s.PrevRotA = s.PrevRotB = s.PrevRotC = 0;
    s.RPlane = 0.1;
    s.RestartPending = false;
    if (m_services.drawing)
        m_services.drawing->Moveto(s.CurX, s.CurY, s.CurZ);
}

// ---- Segments ---------------------------------------------------------------------

void BlockInterpreter::RunBlocks()
{
    TRunState& s = m_state;
    if (s.Running) {
        s.StartPressed = true; // a second Start or Single only releases the waiting loop
        return;
    }
    // Running stays true until RunBlocks returns, so a Start arriving while a block waits
    // re-enters only to release the wait.
    FlagGuard running(s.Running);
    for (;;) {
        if (!runSegment())
            return; // the window is closing
        // endSegment checks SegmentTool against 0 to know whether the program ever called a tool.
        s.SegmentTool = s.Tool;
        // Under SKIP only tool changes and program stops run on; the Stop toggle, an
        // Abort and a pause in typed entry return to the window.
        if (m_settings.skip && !s.RestartPending && !s.EndOfProgram && !m_stoppedByToggle && m_endedAtToolChange)
            continue;
        if (!s.NoDisplay)
            announcePause();
        return;
    }
}

void BlockInterpreter::announcePause()
{
    const TRunState& s = m_state;
    // A restart at the end waits for Start with the list cleared, not at a tool change.
    // A segment that ended without a tool change (Stop, Abort, a pause in typed entry)
    // still has its tool in the spindle: it says so.
    if (!s.EndOfProgram && !s.RestartPending && m_services.codeList)
        m_services.codeList->add(m_endedAtToolChange ? "Tool Change, Press Start to Continue ..."
                                                     : "Stop, Press Start to Continue ...");
}

bool BlockInterpreter::runSegment()
{
    TRunState& s = m_state;
    // A segment after a tool change (or a program stop) starts from the operation's
    // home; after a pause (Stop, Abort, typed entry) the run goes on where it stood.
    const bool newTool = s.RestartPending || m_endedAtToolChange;
    if (s.RestartPending)
        ResetRun();
    s.SegmentEnd = s.Moved = s.AxisMoved = s.HomeReturn = false;
    s.SegTime = s.LastSegTime = 0;
    m_stoppedByToggle = false;
    m_endedAtToolChange = false;
    if (s.SingleBlock)
        m_settings.edit = true;
    if (m_setup.I(1) == 4 && IsNotSet(m_setup.S(13)) && m_services.numbers)
        m_services.numbers->InputNumber("Enter Feedrate in IPM", s.Feed, s.Feed);

    if (!s.EndOfProgram && newTool) {
        // Without the service, or for a tool with no operation, the slot is -1; writeMotionRecord
        // then writes nothing for this segment.
        const int slot = m_services.operations ? m_services.operations->Tooltoopnum(s.Tool, s.LatheMachine) : -1;
        s.OpSlot = static_cast<std::int16_t>(slot);
        // The last tool's picture leaves the spindle with it, also for a tool that has no
        // operation and so no picture of its own.
        if (m_settings.showTool && m_services.toolImage)
            m_services.toolImage->ResetToolImage();
        if (slot != -1) {
            const OperationHome home = m_services.operations->Home(slot);
            s.HomeX = s.PrevX = home.x;
            s.HomeY = s.PrevY = home.y;
            s.HomeZ = s.PrevZ = home.z;
            s.ColorIndex = m_services.operations->CurrentOpcolor(slot);
            if (m_settings.showTool)
                m_services.operations->SetCurrentTIM(slot);
        } else if (++s.ColorIndex > 16) {
            s.ColorIndex = 1;
        }
        if (m_services.drawing)
            m_services.drawing->SetColor(s.ColorIndex);
    }
    if (!s.EndOfProgram) {
        // Blocks run until the segment or the program ends; Leave, a close request, abandons the
        // run at once.
        do {
            if (runBlock() == BlockOutcome::Leave)
                return false;
        } while (!s.SegmentEnd && !s.EndOfProgram);
    }

    if (s.EndOfProgram && !s.NoDisplay) {
        s.Mode = ModeLinear;
        // A restart reopens the program, resets the machine state and clears the drawing and
        // motion file; RestartPending makes the next segment begin with ResetRun.
        if (m_services.prompter && m_services.prompter->ask("Confirm", "End of Program, Restart?")) {
            if (s.DataFileOn && m_services.listing)
                m_services.listing->WriteTapeSummary();
            if (m_services.codeList)
                m_services.codeList->clear();
            s.KeepFileName = true;
            if (!m_input.OpenNCFile(s.NCFileName))
                return true; // the program cannot be read again: it stays ended
            s.EndOfProgram = false;
            s.RestartPending = true;
            ResetMachineState();
            if (m_services.drawing)
                m_services.drawing->ClearDisplay();
            m_motion.recreate();
        }
    }
    return true;
}

BlockInterpreter::BlockOutcome BlockInterpreter::runBlock()
{
    TRunState& s = m_state;
    // Under Retry there is no wait: the edited block runs again at once.
    if (s.SingleBlock && !s.Retry) {
        waitFor(&TRunState::StartPressed);
        if (s.StopRequest && !s.StartPressed && !s.CloseRequest) {
            // Stopped while waiting for Single: the segment ends before the next block.
            s.SegmentEnd = true;
            m_stoppedByToggle = true;
            endSegment();
            return BlockOutcome::Next;
        }
    }
    if (s.CloseRequest)
        return BlockOutcome::Leave;
    // The rest of a stopped repeat runs before any new line is read.
    if (!s.Retry && s.RepeatsLeft > 0 && m_services.cycles) {
        resumeRepeats();
        return BlockOutcome::Next;
    }
    // Under Retry the block already in s.Block runs again instead of a new one.
    if (!s.Retry)
        m_input.ReadNextBlock();
    m_blockHadMCode = false;
    int blockMCode = NotSetInt;
    // An empty or single-space line is neither counted nor interpreted.
    if (!s.EndOfProgram && !s.Block.empty() && s.Block != " ") {
        s.Moved = s.AxisMoved = s.Retry = s.HomeReturnTool = false;
        s.MaxRpmBlock = false;
        ++s.BlockCount;
        if (m_settings.speed > 0)
            waitFor(&TRunState::PacingTick);
        // m_pauseAtBlock, set by AutoFitExtents, ends the segment once the block count reaches the
        // paused run's; that block itself still runs.
        if (s.StopRequest || (m_pauseAtBlock > 0 && s.BlockCount >= m_pauseAtBlock)) {
            s.SegmentEnd = true;
            m_stoppedByToggle = true;
        }
        interpretBlock();
        // The M code is taken after interpretation, so endBlock sees the one this block set.
        blockMCode = s.MCode;
    } else if (s.StopRequest && !s.EndOfProgram) {
        // Lines that hold nothing to run still answer Stop, so that a long run of them
        // (an empty sub-program repeated many times) can be stopped.
        s.SegmentEnd = true;
        m_stoppedByToggle = true;
    }
    endBlock(m_blockHadMCode, blockMCode);
    return BlockOutcome::Next;
}

// The holes of a stopped repeat are the rest of its block: drilled, timed and listed as
// the block was, with the block's words already read.
void BlockInterpreter::resumeRepeats()
{
    TRunState& s = m_state;
    s.Block = s.RawBlock;
    s.Moved = s.AxisMoved = true;
    if (s.StopRequest) {
        s.SegmentEnd = true;
        m_stoppedByToggle = true;
    }
    // Each remaining hole writes its own motion record and DXF element through the callback.
    m_services.cycles->ResumeRepeats([this] {
        writeMotionRecord();
        writeDxfElement();
    });
    // Under Retry the block's time is not booked.
    if (!s.Retry && m_services.times)
        m_services.times->BlockTime();
    s.Retry = false;
    s.PrevX = s.CurX;
    s.PrevY = s.CurY;
    s.PrevZ = s.CurZ;
    if (m_services.readouts)
        m_services.readouts->UpdateReadouts(false);
    endBlock(false, NotSetInt);
}

void BlockInterpreter::endBlock(bool blockHadMCode, int blockMCode)
{
    TRunState& s = m_state;
    // The raw text replaces s.Block, which interpretation may have edited, so PrevBlock and the
    // listing see the block as it was read.
    s.Block = s.RawBlock;
    s.PrevBlock = s.Block;
    s.LastMode = s.Mode;
    if (s.DataFileOn && m_services.listing)
        m_services.listing->WriteDataLine();
    s.LastSegTime = s.SegTime;
    // With split sub-programs, an M code matching setup integer 45 or 46 ends the program here:
    // the file closes and both end flags are set.
    if (s.SubSplit && blockHadMCode && (matches(blockMCode, m_setup.I(45)) || matches(blockMCode, m_setup.I(46)))) {
        m_input.CloseNCFile();
        s.SegmentEnd = true;
        s.EndOfProgram = true;
    }
    if (s.SegmentEnd || s.EndOfProgram)
        endSegment();
}

void BlockInterpreter::endSegment()
{
    TRunState& s = m_state;
    // The end of a program changes the tool it ran with; one that called no tool
    // changes none.
    if (m_services.times)
        m_services.times->BookSegment(m_endedAtToolChange || (s.EndOfProgram && s.SegmentTool != 0));
    // The tool leaves the spindle now, and its picture the screen, while the run waits
    // for Start; the picture of the next tool comes with its first move.
    if (m_endedAtToolChange && !s.EndOfProgram && m_services.toolImage)
        m_services.toolImage->EraseToolImage();
    // The data listing gets a banner at each segment end except the program's last.
    if (s.DataFileOn && s.DataFileOpen && !s.EndOfProgram) {
        if (m_endedAtToolChange)
            s.DataFile.writeLine(">>>>>>>>>>>>>>>>>>>>>>>>> Tool Change, Tool = " + platform::strInt(s.Tool, 6) +
                                 " <<<<<<<<<<<<<<<<<<<<<<<<<");
        else
            s.DataFile.writeLine(">>>>>>>>>>>>>>>>>>>>>>>>> Stop <<<<<<<<<<<<<<<<<<<<<<<<<");
    }
    if (m_services.readouts)
        m_services.readouts->UpdateReadouts(true);
}

// ---- One block --------------------------------------------------------------------

bool BlockInterpreter::interpretBlock()
{
    TRunState& s = m_state;
    // A macro statement is no block of address words: it is named, and nothing of it runs.
    s.MacroStatement = MacroStatementIn(s.Block);
    if (!s.MacroStatement.empty()) {
        reportError(NCErrorMacroStatement);
        return false;
    }
    const int post = m_setup.PostOption;
    // Setup integer 93 at 1 turns the arc modes into linear moves, so arcs are drawn as straight
    // lines.
    if (m_setup.I(93) == 1 && (s.Mode == ModeCW || s.Mode == ModeCCW))
        s.Mode = ModeLinear;
    // Post option 1 takes the mode from the marks (0), (1) and (2) in the text and from a G word;
    // the first G is then overwritten with D, so readGWords finds no G word in it.
    if (post == 1) {
        if (s.Block.find("(0)") != std::string::npos)
            s.Mode = ModeRapid;
        else if (s.Block.find("(1)") != std::string::npos)
            s.Mode = ModeLinear;
        else if (s.Block.find("(2)") != std::string::npos)
            s.Mode = s.Block.find("D0") != std::string::npos ? ModeCW : ModeCCW;
        m_input.ReadWordValue("G", FormatDecimal, 2, 2);
        if (s.WordFound) {
            // Here G1 to G5 start a cycle, and G0 goes rapid and cancels pecking.
            const int g = wholeCode(s.WordValue);
            if (g >= 1 && g <= 5) {
                s.Mode = ModeCycle;
            } else if (g == 0) {
                s.Mode = ModeRapid;
                s.Peck = false;
            }
        }
        if (const std::size_t g = s.Block.find('G'); g != std::string::npos)
            s.Block.put(g, 'D');
    }
    if (!readGWords())
        return false;
    if (post == 5 && s.Block.find('G') == std::string::npos)
        s.Mode = s.Block.find('/') != std::string::npos ? ModeRapid
                 : s.Block.find('I') != std::string::npos ? ModeCW
                                                          : ModeLinear;
    m_input.ReadWordValue("M", FormatDecimal, 2, 2);
    if (s.WordFound) {
        s.MCode = wholeCode(s.WordValue);
        m_blockHadMCode = true;
    }
    // M98 calls a sub-program only when sub-programs are enabled; a failed call ends the block.
    if (s.Block.find("M98") != std::string::npos && m_settings.sub && !callSubProgram())
        return false;
    if (m_blockHadMCode)
        applyMCode(s.MCode);
    // A Retry set by an earlier report ends the block here, before anything is drawn.
    if (!readAxes() || s.Retry)
        return false;
    // isArcBlock is asked again after the feed and lead words, since the rotary and rapid words
    // between can change the mode.
    if (isArcBlock())
        s.Moved = s.AxisMoved = true;
    readRotaryWords();
    if (!checkTravelLimits())
        return false;
    if (s.LatheMachine)
        updateCssRadius();
    readSpindleSpeed();
    // The rapid letter S(17), where present, is cut from the block and makes rapid the modal mode;
    // a later feed word turns it back to linear in readFeed.
    if (occurs(s.Block, m_setup.S(17))) {
        s.Block.erase(s.Block.find(m_setup.S(17)), m_setup.S(17).size());
        s.Mode = s.ModeSave = ModeRapid;
        s.RapidWord = true;
    }
    readFeed();
    if (!readThreadLead())
        return false;
    if (isArcBlock())
        s.Moved = true;
    if (s.Retry)
        return false; // a retry is pending: the edited block runs instead, nothing of this one is drawn
    if (s.Moved && !move())
        return false;
    if (s.HomeReturn && !homeReturn())
        return false;
    return readEndOfBlockWords();
}

// In an arc mode a block is an arc only when it says where to go or about what: an
// axis, centre or radius word (with post option 1 also its angle words). A block of M
// codes alone moves nothing, also where centre words are modal or absolute.
bool BlockInterpreter::isArcBlock() const
{
    const TRunState& s = m_state;
    if (s.Mode != ModeCW && s.Mode != ModeCCW)
        return false;
    if (s.AxisMoved)
        return true;
    const TMachineSetup& m = m_setup;
    // A letter that is not set never counts as present.
    const auto holds = [&](const std::string& letter) { return !IsNotSet(letter) && occurs(s.Block, letter); };
    return holds(m.S(4)) || holds(m.S(5)) || holds(m.S(6)) || holds(m.S(10)) ||
           (m.PostOption == 1 && (holds("A") || holds("B")));
}

bool BlockInterpreter::readGWords()
{
    // Each G value is turned into a whole code before it is applied; the second argument is true
    // for any post option but 0.
    return m_input.ReadGWords([this](double value) { return applyGCode(wholeCode(value)); },
                              m_setup.PostOption != 0);
}

bool BlockInterpreter::applyGCode(int code)
{
    TRunState& s = m_state;
    const TMachineSetup& m = m_setup;
    const int type = m.I(1);
    const bool mill = type == 1;
    const bool lathe = type == 2;
    // is(p) compares the code with setup integer p. One code can match several parameters, and
    // each match applies in the order below.
    const auto is = [&](int parameter) { return matches(code, m.I(parameter)); };

    if (is(2) || is(3) || is(92))
        s.Mode = ModeRapid;
    if (is(4) || is(5))
        s.Mode = ModeLinear;
    if (is(6) || is(7))
        s.Mode = ModeCW;
    if (is(8) || is(9))
        s.Mode = ModeCCW;
    if (mill) {
        // The first of parameters 33 to 39 that matches starts a cycle; 36 to 39 also set FeedOut,
        // and only 35 pecks.
        for (int p = 33; p <= 39; ++p) {
            if (!is(p))
                continue;
            s.FeedOut = is(36) || is(37) || is(38) || is(39);
            // Each cycle code says whether the cycle pecks: a G81 after a G83 does not.
            s.Peck = p == 35;
            if (s.Peck && !readPeckIncrement())
                return false;
            s.Mode = ModeCycle;
            s.CycleFirstBlock = true;
            break;
        }
        if (is(32)) {
            s.Peck = false;
            s.Mode = ModeRapid;
        }
        if (is(40))
            s.RetractToInitial = false;
        if (is(41))
            s.RetractToInitial = true; // to the Z where the cycle started (set by the cycle)
    }
    if (lathe) {
        if (is(29))
            s.Mode = ModeThreadCycle;
        if (is(30) || is(31)) {
            s.Mode = ModeLatheCycle;
            if (is(31))
                s.Peck = true;
        }
        if (is(28))
            s.Mode = ModeThread;
        if (is(26))
            s.SpindleMode = 0;
        if (is(27)) {
            s.SpindleMode = 1;
            // Parameter 27 while threading reports error 10 and stops the block only when that
            // report asks for a retry.
            if (s.Mode == ModeThread && reportError(10))
                return false;
            // Without a radius letter the radius is the current |X|; otherwise it is that letter's
            // word, when one is found.
            if (IsNotSet(m.S(18))) {
                s.CssRadius = std::fabs(s.CurX);
            } else {
                m_input.ReadCoordinateWord(m.S(18));
                if (s.WordFound)
                    s.CssRadius = std::fabs(s.WordValue);
            }
        }
    }
    if (mill || lathe) {
        if (is(58))
            s.FeedMode = FeedPerMinute;
        if (is(59))
            s.FeedMode = FeedPerRevolution;
    }
    // On machine type 3 every mode other than linear and the arcs becomes a cycle.
    if (type == 3 && s.Mode != ModeLinear && s.Mode != ModeCW && s.Mode != ModeCCW)
        s.Mode = ModeCycle;
    // ModeSave holds the modal mode. Dwell and preset below change only Mode for this block, while
    // the home return also sets ModeSave to rapid.
    s.ModeSave = s.Mode;
    if (is(25) || is(117)) {
        s.HomeReturn = true;
        s.Mode = s.ModeSave = ModeRapid;
        if (is(117))
            s.HomeReturnTool = true;
    }
    if (is(13) || is(14)) {
        s.Mode = is(13) ? ModeDwell : ModeRevDwell;
        if (!readDwell())
            return false;
    }
    if (is(95)) {
        s.Mode = ModePreset;
        readPreset();
    }
    if (lathe && is(42)) {
        s.MaxRpmBlock = true;
        m_input.ReadWordValue(m.S(12), FormatDecimal, 4, 4);
        if (s.WordFound) {
            s.MaxRpmSet = true;
            s.RangeMaxRpm = s.MaxRpm = s.WordValue;
        }
    }
    // Only the first matching code in this chain takes effect in a call.
    if (is(18))
        s.Metric = false;
    else if (is(19))
        s.Metric = true;
    else if (is(15))
        s.Absolute = true;
    else if (is(16))
        s.Absolute = false;
    else if (is(21))
        s.Plane = PlaneXY;
    else if (is(22))
        s.Plane = PlaneZX;
    else if (is(23))
        s.Plane = PlaneYZ;
    return true;
}

bool BlockInterpreter::readDwell()
{
    TRunState& s = m_state;
    const TMachineSetup& m = m_setup;
    // The dwell letter S(23) is tried first, then each letter of S(30) in upper case until one is
    // found.
    m_input.ReadWordValue(m.S(23), m.I(123), m.I(62), m.I(63));
    if (!s.WordFound) {
        for (char letter : m.S(30)) {
            const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
            m_input.ReadWordValue(std::string(1, upper), m.I(123), m.I(62), m.I(63));
            if (s.WordFound)
                break;
        }
    }
    // No dwell word reports error 9, and the block fails only when a retry is asked for.
    if (!s.WordFound)
        return !reportError(9);
    // A timed dwell counts its word in sixtieths, a revolution dwell in revolutions over rpm: 30
    // adds 0.5, and 100 at 500 rpm adds 0.2.
    if (s.Mode == ModeDwell)
        s.SegTime += s.WordValue / 60.0;
    else if (s.Rpm > 0)
        s.SegTime += s.WordValue / s.Rpm; // revolutions; a stopped spindle adds no time
    return true;
}

bool BlockInterpreter::readPeckIncrement()
{
    TRunState& s = m_state;
    const bool bridgeport = m_setup.PostOption == 6;
    std::size_t marked = std::string::npos;
    // With post option 6 the first Z is masked with ~ so the word after it is read instead; a
    // block with only one Z reports error 17.
    if (bridgeport) {
        marked = s.Block.find('Z');
        if (marked != std::string::npos)
            s.Block.put(marked, '~');
        if (s.Block.find('Z') == std::string::npos && reportError(17))
            return false;
    }
    m_input.ReadCoordinateWord(m_setup.S(15));
    // Metric words are converted with MillimetresToInches, as in every coordinate read.
    if (s.WordFound)
        s.PeckIncrement = s.Metric ? s.WordValue * MillimetresToInches : s.WordValue;
    else if (reportError(17))
        return false;
    // The mask is undone only if that character is still the ~ placed there.
    if (marked != std::string::npos && marked < s.Block.size() && s.Block[marked] == '~')
        s.Block.put(marked, 'Z');
    return true;
}

double BlockInterpreter::coordinate(std::string_view letter, double scale)
{
    TRunState& s = m_state;
    m_input.ReadCoordinateWord(letter);
    // A word not found still yields a value, so callers check WordFound first.
    const double value = s.Metric ? s.WordValue * MillimetresToInches : s.WordValue;
    return value * scale;
}

void BlockInterpreter::readPreset()
{
    TRunState& s = m_state;
    // Setup integer 97 decides the effect: 0 makes each word an offset from the current position,
    // 2 moves the position to it, and any other value only reads the words.
    const int effect = m_setup.I(97);
    double* current[3] = {&s.CurX, &s.CurY, &s.CurZ};
    double* previous[3] = {&s.PrevX, &s.PrevY, &s.PrevZ};
    double* offset[3] = {&s.OffX, &s.OffY, &s.OffZ};
    for (int k = 0; k < 3; ++k) {
        // Axis letters are S(1) to S(3), scaled by R(1) to R(3).
        const double value = coordinate(m_setup.S(1 + k), m_setup.R(1 + k));
        if (!s.WordFound)
            continue;
        // Example with effect 0: standing at X 5, a preset X 2 gives an offset of 3, and a later
        // absolute X 1 goes to 4.
        if (effect == 0) {
            *offset[k] = *current[k] - value;
        } else if (effect == 2) {
            *current[k] = *previous[k] = value; // the machine stands at the new position
        }
    }
    if (effect == 2 && m_services.drawing)
        m_services.drawing->Moveto(s.CurX, s.CurY, s.CurZ);
}

bool BlockInterpreter::callSubProgram()
{
    TRunState& s = m_state;
    std::string number;
    // The digits right after the first P give the sub-program number, padded with zeros to four:
    // P12 opens O0012.TAP.
    if (const std::size_t p = s.Block.find('P'); p != std::string::npos)
        for (std::size_t i = p + 1; i < s.Block.size() && std::isdigit(static_cast<unsigned char>(s.Block[i])); ++i)
            number += s.Block[i];
    if (number.size() < 4)
        number.insert(0, 4 - number.size(), '0');
    const std::string tapeFile =
        platform::resolveCaseInsensitive(platform::joinPath(m_settings.TapeFolder(), "O" + number + ".TAP"));
    // With split sub-programs the .SUB file is used, and the tape file need not exist.
    if (!s.SubSplit && !platform::fileExists(tapeFile))
        return !reportError(16);
    if (s.SubLevel >= MaxSubLevel)
        return !reportError(18);
    m_input.ReadWordValue("L", FormatTrailing, 2, 0);
    // An L word gives the repeat count, rounded half to even; no L means once, and counts below 0
    // clamp to 0.
    const std::int64_t count = s.WordFound ? platform::roundHalfEven(s.WordValue) : 1;
    const int times = static_cast<int>(std::clamp<std::int64_t>(count, 0, std::numeric_limits<int>::max()));
    const std::string file = s.SubSplit ? platform::resolveCaseInsensitive("O" + number + ".SUB") : tapeFile;
    if (!m_input.EnterSubProgram(file, times))
        return !reportError(16);
    return true;
}

void BlockInterpreter::applyMCode(int mcode)
{
    TRunState& s = m_state;
    const TMachineSetup& m = m_setup;
    if (s.LatheMachine) {
        // On a lathe, M codes at parameters 53 and 54 set and clear CssInhibit.
        if (matches(mcode, m.I(53)))
            s.CssInhibit = true;
        if (matches(mcode, m.I(54)))
            s.CssInhibit = false;
        // I(79) gives how many speed ranges there are, and their M codes sit at parameters 80
        // onward; a maximum rpm set by a G word below the range's maximum caps it.
        const int ranges = std::clamp(m.I(79), 0, MaxSpeedRanges);
        for (int r = 1; r <= ranges; ++r) {
            if (!matches(mcode, m.I(79 + r)))
                continue;
            selectSpeedRange(r);
            if (s.MaxRpmSet && s.MaxRpm < s.RangeMaxRpm)
                s.RangeMaxRpm = s.MaxRpm;
        }
    }
    // Post option 7 takes the mode from M50, M51 and M57.
    if (m.PostOption == 7) {
        if (mcode == 50)
            s.Mode = ModeRapid;
        else if (mcode == 51)
            s.Mode = ModeCycle;
        else if (mcode == 57)
            s.Mode = ModeLinear;
    }
}

bool BlockInterpreter::readAxes()
{
    TRunState& s = m_state;
    const int mode = s.Mode;
    // Only the positioning modes read axis words; other modes and a tool home return leave the
    // position alone.
    const bool positioned = mode == ModeRapid || mode == ModeLinear || mode == ModeCW || mode == ModeCCW ||
                            mode == ModeCycle || mode == ModeThread || mode == ModeLatheCycle || mode == ModeThreadCycle;
    if (!positioned || s.HomeReturnTool)
        return true;
    if (m_setup.PostOption == 1)
        s.Block.edit(NCInput::SlashToIncremental);
    double* current[3] = {&s.CurX, &s.CurY, &s.CurZ};
    const double previous[3] = {s.PrevX, s.PrevY, s.PrevZ};
    const double offset[3] = {s.OffX, s.OffY, s.OffZ};
    // Each axis has two words: S(1+k), absolute or incremental, then S(7+k), always incremental
    // and scaled by R(38+k); when both appear the second wins.
    for (int k = 0; k < 3; ++k) {
        const double value = coordinate(m_setup.S(1 + k), m_setup.R(1 + k));
        // Example: absolute X 2 with an offset of 3 goes to 5, and incremental X 2 from 5 goes to
        // 7.
        if (s.WordFound) {
            s.Moved = s.AxisMoved = true;
            // An incremental word is a distance from where the tool stands; the preset
            // offset moved that position already.
            *current[k] = s.Absolute ? value + offset[k] : previous[k] + value;
        }
        const double step = coordinate(m_setup.S(7 + k), m_setup.R(38 + k));
        if (s.WordFound) {
            s.Moved = s.AxisMoved = true;
            *current[k] = previous[k] + step;
        }
    }
    return true;
}

void BlockInterpreter::readRotaryWords()
{
    TRunState& s = m_state;
    const TMachineSetup& m = m_setup;
    if (m.I(1) != 1 && m.I(1) != 2)
        return;
    // The rotary letters for A, B and C are S(27), S(28) and S(69), and degrees become radians.
    const int letters[3] = {27, 28, 69};
    double* angles[3] = {&s.RotA, &s.RotB, &s.RotC};
    for (int k = 0; k < 3; ++k) {
        m_input.ReadWordValue(m.S(letters[k]), m.I(107), m.I(108), m.I(109));
        if (!s.WordFound)
            continue;
        s.Moved = true;
        *angles[k] = s.WordValue * DegreesToRadians;
        // The mode becomes that axis's rotary mode, the last one found winning; ModeSave is
        // untouched, so the next block returns to the modal mode.
        s.Mode = ModeRotaryA + k;
    }
}

bool BlockInterpreter::checkTravelLimits()
{
    if (!m_settings.limits)
        return true;
    const TRunState& s = m_state;
    const TMachineSetup& m = m_setup;
    const int type = m.I(1);
    // The position as it stood before any report, each axis the machine has in turn:
    // over its most, then under its least (errors 2 to 7).
    const double x = s.CurX, y = s.CurY, z = s.CurZ;
    // within(value, most, err) takes R(most) as the upper limit and R(most + 1) as the lower; a
    // report stops the check only when it asks for a retry.
    const auto within = [&](double value, int most, int overError) {
        if (value > m.R(most) && reportError(overError))
            return false;
        return !(value < m.R(most + 1) && reportError(overError + 1));
    };
    // X is always checked, Y on every machine but a lathe, and Z only on mills and lathes; &&
    // stops at the first failing axis.
    return within(x, 10, 2) && (type == 2 || within(y, 12, 4)) && ((type != 1 && type != 2) || within(z, 14, 6));
}

void BlockInterpreter::updateCssRadius()
{
    TRunState& s = m_state;
    // Otherwise the radius follows the change in X: from radius 2 at X 2, a move to X 1.5 gives
    // |1.5 - 2 + 2| = 1.5.
    if (s.SpindleMode == 1 && IsNotSet(m_setup.S(18)))
        s.CssRadius = std::fabs(s.CurX);
    else
        s.CssRadius = std::fabs(s.CurX - s.PrevX + s.CssRadius);
}

void BlockInterpreter::readSpindleSpeed()
{
    TRunState& s = m_state;
    const TMachineSetup& m = m_setup;
    // A block that set a maximum rpm reads no speed, since its speed word was that limit.
    if ((m.I(1) != 1 && m.I(1) != 2) || s.MaxRpmBlock)
        return;
    m_input.ReadWordValue(m.S(12), FormatDecimal, 4, 4);
    if (!s.WordFound && !IsNotSet(m.S(65)))
        m_input.ReadWordValue(m.S(65), FormatDecimal, 4, 4);
    if (s.WordFound) {
        // Each speed word adds R(6) / 60 to the segment time when R(6) is positive.
        if (m.R(6) > 0)
            s.SegTime += m.R(6) / 60.0;
        // In mode 0 the word is an rpm; otherwise it is a surface speed, with metric words
        // converted by FeetPerMetre.
        if (s.SpindleMode == 0)
            s.Rpm = s.WordValue;
        else
            s.SurfaceSpeed = s.Metric ? s.WordValue * FeetPerMetre : s.WordValue;
    }
    if (s.SpindleMode == 1 && !s.CssInhibit)
        s.Rpm = s.CssRadius > 0 ? s.SurfaceSpeed * 12.0 / (s.CssRadius * TwoPi) : s.RangeMaxRpm;
    s.Rpm = std::min(s.Rpm, s.RangeMaxRpm);
}

void BlockInterpreter::readFeed()
{
    TRunState& s = m_state;
    const TMachineSetup& m = m_setup;
    if (s.Mode == ModeDwell || s.Mode == ModeRevDwell)
        return;
    bool found = false;
    if (s.FeedMode == FeedPerMinute) {
        m_input.ReadWordValue(m.S(13), m.I(66), m.I(68), m.I(69));
        if (!s.WordFound)
            m_input.ReadWordValue(m.S(29), m.I(66), m.I(68), m.I(69));
        found = s.WordFound;
        if (found)
            s.Feed = s.Metric ? s.WordValue * MillimetresToInches : s.WordValue;
    } else if (s.FeedMode == FeedPerRevolution) {
        m_input.ReadWordValue(m.S(13), m.I(67), m.I(70), m.I(71));
        found = s.WordFound;
        if (found)
            s.FeedPerRev = s.Metric ? s.WordValue * MillimetresToInches : s.WordValue;
        // Per revolution, the feed is recomputed from the rpm every block, also without a new
        // word: 0.01 per revolution at 1000 rpm gives 10.
        s.Feed = s.Rpm * s.FeedPerRev;
    }
    // A feed word after a rapid-letter block brings back linear motion, except in the arc modes.
    if (found && s.RapidWord) {
        s.RapidWord = false;
        if (s.Mode != ModeCW && s.Mode != ModeCCW)
            s.Mode = s.ModeSave = ModeLinear;
    }
}

bool BlockInterpreter::readThreadLead()
{
    TRunState& s = m_state;
    const TMachineSetup& m = m_setup;
    if (s.Mode != ModeThread && s.Mode != ModeThreadCycle)
        return true;
    // The lead letter is S(20), then S(19); the feed becomes rpm times lead.
    m_input.ReadWordValue(m.S(20), m.I(61), m.I(72), m.I(73));
    if (!s.WordFound)
        m_input.ReadWordValue(m.S(19), m.I(61), m.I(72), m.I(73));
    if (!s.WordFound)
        return !reportError(11);
    s.Lead = s.Metric ? s.WordValue * MillimetresToInches : s.WordValue;
    s.Feed = s.Rpm * s.Lead;
    return true;
}

// ---- The move ---------------------------------------------------------------------

void BlockInterpreter::drawRapidTo(double x, double y, double z)
{
    if (m_services.drawing)
        DrawRapidTo(*m_services.drawing, m_settings, x, y, z);
}

void BlockInterpreter::drawMove()
{
    TRunState& s = m_state;
    double x = s.CurX, y = s.CurY, z = s.CurZ;
    // The drawn point is a copy of the position, handed to the cycles service along with the
    // position itself for the rotary axes.
    if (m_services.cycles)
        m_services.cycles->RotatePointForRotaryAxes(x, y, z, s.CurX, s.CurY, s.CurZ);
    RunDrawing* d = m_services.drawing;
    switch (s.Mode) {
    case ModeLinear:
    case ModeLatheCycle:
        if (d) {
            d->Setlinestyle(0);
            d->Lineto(x, y, z);
        }
        break;
    case ModeRapid:
        drawRapidTo(x, y, z);
        break;
    case ModeCycle:
        // On a mill the drill cycle draws and records each hole through the callback; on other
        // machines a cycle block is drawn as a rapid.
        if (isMill() && m_services.cycles)
            m_services.cycles->DrillCycle([this] {
                writeMotionRecord();
                writeDxfElement();
            });
        else if (!isMill())
            drawRapidTo(x, y, z);
        break;
    case ModeCW:
    case ModeCCW:
        // An arc-mode block without an axis word draws no arc.
        if (s.AxisMoved && m_services.arcs)
            m_services.arcs->CircularInterpolation();
        break;
    case ModeThread:
        if (d)
            d->DrawThread(s.PrevZ, s.PrevX, s.CurZ, s.CurX, s.Lead, true);
        break;
    case ModeThreadCycle:
        if (m_services.cycles)
            m_services.cycles->ThreadCycle();
        break;
    default:
        break;
    }
}

bool BlockInterpreter::move()
{
    TRunState& s = m_state;
    const bool lathe = s.LatheMachine;
    const int mode = s.Mode;
    // On a mill, rotary-mode blocks get their time from the cycles service.
    if (isMill() && mode >= ModeRotaryA && mode <= ModeRotaryC && m_services.cycles)
        m_services.cycles->RotaryMoveTime();
    const bool cTurned = !IsNearZero(s.RotC - s.PrevRotC);
    // On a lathe with no C turn, X and Y are rotated by RotC about the origin for drawing and
    // records, and turned back at the end; a C turn during a rapid or linear move is drawn as a
    // wrap instead.
    if (lathe && !cTurned)
        RotatePoint(s.CurX, s.CurY, 0.0, 0.0, s.RotC);
    if (lathe && cTurned && (mode == ModeRapid || mode == ModeLinear)) {
        if (m_services.cycles)
            m_services.cycles->DrawCAxisWrap();
    } else {
        drawMove();
    }
    // Arrows and tool images are shown only for the straight-move modes.
    if (mode == ModeRapid || mode == ModeLinear || mode == ModeLatheCycle) {
        if (m_settings.arrows && m_services.drawing) {
            // In the lathe view the arrow's angle runs from z toward x.
            const double angle = lathe ? VectorAngle(s.CurZ - s.PrevZ, s.CurX - s.PrevX)
                                       : VectorAngle(s.CurX - s.PrevX, s.CurY - s.PrevY);
            m_services.drawing->DrawArrow(s.CurX, s.CurY, s.CurZ, angle);
        }
        if (m_settings.showTool && m_services.toolImage)
            m_services.toolImage->ShowToolImage(lathe, s.CurX, s.CurY, s.CurZ, m_settings.animateTool);
    }
    // A move abandoned for its edited block leaves no record; a drilling cycle records
    // each of its holes itself.
    if (!s.Retry && !(isMill() && mode == ModeCycle && m_services.cycles)) {
        writeMotionRecord();
        writeDxfElement();
    }
    // Undoes the rotation above, so the state holds unrotated coordinates again before they become
    // the previous position.
    if (lathe && !cTurned)
        RotatePoint(s.CurX, s.CurY, 0.0, 0.0, -s.RotC);
    // A retry leaves the previous position as it was, so the edited block moves from the same
    // place.
    if (s.Retry)
        return false;
    if (m_services.times)
        m_services.times->BlockTime();
    s.PrevX = s.CurX;
    s.PrevY = s.CurY;
    s.PrevZ = s.CurZ;
    s.PrevRotA = s.RotA;
    s.PrevRotB = s.RotB;
    s.PrevRotC = s.RotC;
    if (m_services.readouts)
        m_services.readouts->UpdateReadouts(false);
    return true;
}

void BlockInterpreter::writeMotionRecord()
{
    const TRunState& s = m_state;
    const int mode = s.Mode;
    // Records are written only for moves of an operation, and only in rapid, linear, cycle and
    // thread modes.
    if (s.OpSlot == -1 || !m_services.operations ||
        (mode != ModeRapid && mode != ModeLinear && mode != ModeCycle && mode != ModeThread))
        return;
    TMotionRecord r;
    r.opnum = static_cast<std::int16_t>(m_services.operations->OperationNumber(s.OpSlot));
    r.mode = static_cast<std::uint8_t>(mode);
    // Threads, and lathe moves other than cycles, are stored in z, x, y order, so the first
    // coordinate is the lathe view's across axis.
    const bool zxy = mode == ModeThread || (s.LatheMachine && mode != ModeCycle);
    if (zxy) {
        r.ex = s.CurZ, r.ey = s.CurX, r.ez = s.CurY;
        r.sx = s.PrevZ, r.sy = s.PrevX, r.sz = s.PrevY;
    } else {
        r.ex = s.CurX, r.ey = s.CurY, r.ez = s.CurZ;
        r.sx = s.PrevX, r.sy = s.PrevY, r.sz = s.PrevZ;
    }
    // The rplane field holds the R plane for a cycle and the lead for a thread; in other modes it
    // is not set here.
    if (mode == ModeCycle)
        r.rplane = s.RPlane;
    else if (mode == ModeThread)
        r.rplane = s.Lead;
    // Records in z, x, y order keep the feed per revolution, the others the feed per minute.
    r.feed = zxy ? s.FeedPerRev : s.Feed;
    m_motion.append(r);
}

void BlockInterpreter::writeDxfElement()
{
    const TRunState& s = m_state;
    DxfOutput* dxf = m_services.dxf;
    if (!dxf || !dxf->DxfOutputOn())
        return;
    switch (s.Mode) {
    case ModeRapid:
    case ModeLinear:
        if (s.LatheMachine)
            dxf->WriteOutputElement(s.Mode, s.CurZ, s.CurX, s.CurY, s.PrevZ, s.PrevX, s.PrevY);
        else
            dxf->WriteOutputElement(s.Mode, s.CurX, s.CurY, s.CurZ, s.PrevX, s.PrevY, s.PrevZ);
        break;
    case ModeCycle:
        // A cycle element carries the R plane where the other elements carry the start point.
        dxf->WriteOutputElement(s.Mode, s.CurX, s.CurY, s.CurZ, s.RPlane, 0, 0);
        break;
    case ModeThread:
        dxf->WriteOutputElement(s.Mode, s.CurZ, s.CurX, s.CurY, s.PrevZ, s.PrevX, s.PrevY);
        break;
    default:
        break;
    }
}

bool BlockInterpreter::homeReturn()
{
    TRunState& s = m_state;
    s.CurX = s.HomeX;
    s.CurY = s.HomeY;
    s.CurZ = s.HomeZ;
    drawRapidTo(s.CurX, s.CurY, s.CurZ);
    if (m_services.times)
        m_services.times->BlockTime();
    s.PrevX = s.CurX;
    s.PrevY = s.CurY;
    s.PrevZ = s.CurZ;
    s.HomeReturn = false;
    return !s.Retry;
}

bool BlockInterpreter::readEndOfBlockWords()
{
    TRunState& s = m_state;
    const TMachineSetup& m = m_setup;
    // The block's own mode ends here: the modal mode returns, and a thread cycle falls back to
    // rapid.
    s.Mode = s.ModeSave == ModeThreadCycle ? ModeRapid : s.ModeSave;
    m_input.ReadWordValue("M", FormatDecimal, 2, 2);
    if (s.WordFound) {
        const int mcode = wholeCode(s.WordValue);
        // An M code at parameter 55, 43 or 44 ends the segment as a tool change.
        if (matches(mcode, m.I(55)) || matches(mcode, m.I(43)) || matches(mcode, m.I(44)))
            s.SegmentEnd = m_endedAtToolChange = true;
    }
    // A tool word always ends the segment; a number above I(111) reports error 14 unless I(111) is
    // 9999.
    m_input.ReadWordValue(m.S(14), FormatDecimal, 4, 4);
    if (s.WordFound) {
        s.Tool = wholeCode(s.WordValue);
        s.SegmentEnd = true;
        m_endedAtToolChange = true;
        if (s.Tool > m.I(111) && m.I(111) != 9999 && reportError(14))
            return false;
    }
    return true;
}

// ---- Extent fit -------------------------------------------------------------------

void BlockInterpreter::reopenProgram()
{
    // Leaves RestartPending set, so the next segment begins with ResetRun from the home position.
    TRunState& s = m_state;
    if (s.WorkCopyOpen)
        m_input.CloseNCFile();
    if (s.DataFileOn && m_services.listing)
        m_services.listing->WriteTapeSummary();
    s.KeepFileName = true;
    m_input.OpenNCFile(s.NCFileName);
    s.EndOfProgram = false;
    s.RestartPending = true;
    ResetMachineState();
}

namespace {

// The pass of an extent fit that measures the path shows, writes and asks nothing: the
// drawing only measures, and no tool image, DXF output, motion record, data listing or
// NC-error prompt takes part. The motion file is begun anew for the pass that draws.
// What a pass of the extent fit draws and writes. An unseen pass only measures the
// path; a pass over moves that the run's outputs hold already writes none of them again.
// No pass asks about errors: the run itself does.
class FitPass {
public:
    // m_kept copies the services at construction so the destructor can restore the pointers
    // cleared here; error reports are off for every pass.
    FitPass(RunServices& services, MotionFile& motion, bool drawn, bool writes)
        : m_services(services), m_kept(services), m_motion(motion), m_drawn(drawn), m_writes(writes)
    {
        m_services.errors = nullptr;
        if (!m_drawn) {
            if (m_services.drawing)
                m_services.drawing->SetMeasuring(true);
            m_services.toolImage = nullptr;
        }
        if (!m_writes) {
            m_services.dxf = nullptr;
            m_services.listing = nullptr;
            // With the motion file closed the pass writes no records; the destructor recreates the
            // file.
            m_motion.close();
        }
    }
    ~FitPass()
    {
        m_services.toolImage = m_kept.toolImage;
        m_services.dxf = m_kept.dxf;
        m_services.errors = m_kept.errors;
        m_services.listing = m_kept.listing;
        if (!m_drawn && m_services.drawing)
            m_services.drawing->SetMeasuring(false);
        if (!m_writes)
            m_motion.recreate();
    }
    FitPass(const FitPass&) = delete;
    FitPass& operator=(const FitPass&) = delete;

private:
    RunServices& m_services;
    const RunServices m_kept;
    MotionFile& m_motion;
    const bool m_drawn, m_writes;
};

} // namespace

void BlockInterpreter::AutoFitExtents()
{
    TRunState& s = m_state;
    // Nothing happens while a run is in progress or when no program is loaded.
    if (s.Running || !s.ProgramLoaded)
        return;
    // NoDisplay keeps RunBlocks from announcing pauses and runSegment from asking about a restart
    // during the passes.
    s.NoDisplay = true;
    const bool skip = m_settings.skip;
    const bool single = s.SingleBlock;
    s.SingleBlock = false;
    // The fit runs the whole program: a Stop pending is the run's, kept for it.
    const bool stop = s.StopRequest;
    s.StopRequest = false;
    // A paused run is set up again to stand after the block it had reached.
    const int standing = s.RestartPending || s.EndOfProgram ? 0 : s.BlockCount;
    m_motion.recreate();

    reopenProgram();
    if (m_services.codeList)
        m_services.codeList->add("Determining Machining Extents ...");
    if (m_services.drawing)
        m_services.drawing->Reset_Drawn_Extents();
    // Skip makes RunBlocks run on through tool changes, so one call covers the whole program.
    m_settings.skip = true;
    {
        const FitPass measuring(m_services, m_motion, false, false);
        if (m_services.fixtures)
            m_services.fixtures->DrawFixture();
        RunBlocks();
        reopenProgram(); // the unseen pass has no Tape Summary
    }

    if (m_services.codeList)
        m_services.codeList->clear();
    if (RunDrawing* d = m_services.drawing) {
        double x = 0, y = 0, xx = 0, yy = 0;
        // The drawn extents are read with the frame margin and made the window's extents, and the
        // canvas is cleared for the pass that draws.
        d->Get_Extents_Drawn(x, y, xx, yy, ExtentFrame);
        d->Set_Extents_To_Drawn(ExtentFrame);
        d->SetupCanvas();
        d->ClearDisplay();
    }
    if (standing == 0) {
        RunBlocks();
    } else {
        // The whole part drawn, then the run's outputs and state as far as it had come,
        // unseen, to go on from there.
        {
            // The second pass draws the whole part at the new scale, without writing any outputs.
            const FitPass drawing(m_services, m_motion, true, false);
            RunBlocks();
            reopenProgram();
        }
        if (m_settings.showTool && m_services.toolImage)
            m_services.toolImage->EraseToolImage();
        // The third pass draws nothing but writes the outputs up to the block the run had reached,
        // so state and outputs stand where the paused run did.
        const FitPass replay(m_services, m_motion, false, true);
        m_pauseAtBlock = standing;
        RunBlocks();
        m_pauseAtBlock = 0;
        // Called here because NoDisplay is still set, so RunBlocks did not announce the pause.
        announcePause();
    }

    // The settings the fit changed go back to the run's values.
    m_settings.skip = skip;
    s.SingleBlock = single;
    s.StopRequest = stop;
    s.NoDisplay = false;
}

} // namespace vork
