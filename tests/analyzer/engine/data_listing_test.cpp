/*
 * Tests the data listing that a run writes, one formatted line per block, and the tool-time output
 * that follows it. Pure formatting is checked first: column layout, blank squeezing, mode names,
 * values that are not numbers or are too wide, and golden Tape Summary and DIF text.
 * `TDataListing` is then tested against a real file, including under a German numeric locale.
 * `ListedRun` drives a whole `RunSession` with scripted answers and a pacing pump, and reads
 * NCCODE.DAT while the run is paused. The printing tests record each page break and each drawn
 * line from the pager.
 */
#include "analyzer/engine/data_listing.h"

#include "analyzer/engine/cycle_time.h"

#include "analyzer/engine/listing_print.h"
#include "analyzer/engine/machine_setup.h"
#include "analyzer/engine/run_loop.h"
#include "analyzer/engine/run_state.h"
#include "platform/numbers.h"
#include "platform/textfile.h"
#include "run_fakes.h"
#include "support/scripted_prompter.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

using vork::TRunState;

// Expected lines spell their padding as widths, such as Blanks(52 - 6), so the column arithmetic
// stays readable.
std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Golden files come from the MRW_TEST_FIXTURES folder.
std::string Fixture(const std::string& name) { return testsupport::readFixture(MRW_TEST_FIXTURES, name); }

// Appends into a fresh string, so the result is exactly the text written for this one state.
std::string Line(const TRunState& s, int machineType)
{
    std::string out;
    vork::AppendDataLine(out, s, machineType);
    return out;
}

// One row of the block-line table: machineType 2 leaves the Y column blank and 3 leaves the Z
// column blank; metric turns the inch values into millimetres.
struct DataLineCase {
    const char* name;
    std::string block;
    int mode;
    int machineType;
    bool metric;
    std::string expected;
};

TEST(DataListing, BlockLines)
{
    // Position 1, 2, -0.25; 1200 rpm; feed 10; block time 0.125; running time 3.5.
    const std::string numbersMill = "    1.00000    2.00000   -0.25000     1200    10.00   0.125     3.50";
    // Each block is squeezed and padded so the mode name starts at column 57: "N10 G00 X1." is 11
    // characters plus 46 blanks. A block of up to 54 characters still leaves at least three blanks
    // before the mode. A longer block ends with " \r\n", and its data goes on a new line indented
    // 57. In metric, 1 inch becomes 25.400 and feed 10 becomes 254.00.
    const DataLineCase cases[] = {
        {"rapid", "N10  G00\tX1.", 0, 1, false,
         "N10 G00 X1." + Blanks(52 - 6) + "Rapid " + "    1.00000    2.00000   -0.25000     1200    Rapid   0.125     3.50"},
        {"linear", "G01 X1. Y2. Z-.25 F10.", 1, 1, false, "G01 X1. Y2. Z-.25 F10." + Blanks(41 - 6) + "Linear" + numbersMill},
        {"lathe leaves Y blank", "G01", 1, 2, false,
         "G01" + Blanks(54) + "Linear    1.00000" + Blanks(11) + "   -0.25000     1200    10.00   0.125     3.50"},
        {"punch leaves Z blank", "G01", 1, 3, false,
         "G01" + Blanks(54) + "Linear    1.00000    2.00000" + Blanks(11) + "     1200    10.00   0.125     3.50"},
        {"metric", "G01", 1, 1, true,
         "G01" + Blanks(54) + "Linear     25.400     50.800     -6.350     1200   254.00   0.125     3.50"},
        {"60 characters wrap", std::string(60, 'X'), 1, 1, false,
         std::string(60, 'X') + " \r\n" + Blanks(57) + "Linear" + numbersMill},
        {"55 characters wrap", std::string(55, 'X'), 3, 1, false,
         std::string(55, 'X') + " \r\n" + Blanks(57) + "  CCW   " + numbersMill},
        {"54 characters stay", std::string(54, 'X'), 2, 1, false,
         std::string(54, 'X') + "   CW    " + numbersMill},
    };
    // Every case starts from a fresh state with the same position and times, so only block, mode,
    // metric and machine type vary.
    for (const DataLineCase& c : cases) {
        TRunState s;
        s.Block = c.block;
        s.Mode = c.mode;
        s.Metric = c.metric;
        s.CurX = 1;
        s.CurY = 2;
        s.CurZ = -0.25;
        s.Rpm = 1200;
        s.Feed = 10;
        // The printed block time 0.125 is SegTime minus LastSegTime (0.625 - 0.5). The running
        // time 3.50 is TotalTime plus SegTime (2.875 + 0.625).
        s.LastSegTime = 0.5;
        s.SegTime = 0.625;
        s.TotalTime = 2.875;
        EXPECT_EQ(Line(s, c.machineType), c.expected) << c.name;
    }
}

// Every run of blanks and tabs becomes one blank, leading and trailing runs too, and an empty
// block stays empty.
TEST(DataListing, BlanksOfTheBlockAreSqueezed)
{
    // Runs of blanks and tabs at every place relative to the eight-byte steps of the scan.
    const std::pair<std::string, std::string> blocks[] = {
        {"N1 G01 X1.2345 Y2.3456 F20.", "N1 G01 X1.2345 Y2.3456 F20."},
        {"N1 G01  X1.", "N1 G01 X1."},
        {"N1 G01X  Y2.3456 F1.", "N1 G01X Y2.3456 F1."},
        {"N1 G01 X1.  Y2.", "N1 G01 X1. Y2."},
        {"N1 G01 X1.\tY2.", "N1 G01 X1. Y2."},
        {"N1 G01 X1.2345 Y2.3 \t \tZ1.", "N1 G01 X1.2345 Y2.3 Z1."},
        {"\t\t  N1 G01 X1.2345   ", " N1 G01 X1.2345 "},
        {"N1 G01 X1.2345 Y2.3456 ", "N1 G01 X1.2345 Y2.3456 "},
        {"", ""},
    };
    for (const auto& [block, squeezed] : blocks) {
        TRunState s;
        s.Block = block;
        s.Mode = 1;
        // The first 63 columns hold the squeezed block padded to 57, then the six-character mode
        // name.
        EXPECT_EQ(Line(s, 1).substr(0, 63), squeezed + Blanks(57 - static_cast<int>(squeezed.size())) + "Linear")
            << block;
    }
}

TEST(DataListing, ModeNames)
{
    // Every name is six characters wide; modes with no name, such as 6 and 13, give six blanks.
    const std::pair<int, const char*> names[] = {{0, "Rapid "}, {1, "Linear"}, {2, "CW    "}, {3, "CCW   "},
                                                 {4, "Cycle "}, {5, "Thread"}, {8, "LCycle"}, {9, "Dwell "},
                                                 {10, "RDwell"}, {11, "Preset"}, {12, "Maxrpm"}, {6, "      "},
                                                 {13, "      "}};
    for (const auto& [mode, name] : names)
        EXPECT_STREQ(vork::ListingModeName(mode), name) << mode;
}

// Fills rows 1 to `rows` with values scaled by the row index; row 0 is left as it is.
void FillSummary(TRunState& s, int rows)
{
    s.ToolTimes.count = rows;
    for (int i = 1; i <= rows; ++i)
        s.ToolTimes.rows[static_cast<std::size_t>(i)] = {i * 3, 1000.0f * static_cast<float>(i), 1.25f * static_cast<float>(i),
                                                         2.5f * static_cast<float>(i), 12.75f};
    s.TotalTime = 125.5;
    s.TotalCost = 10;
}

TEST(DataListing, ValuesThatAreNotNumbersAreWrittenAsZero)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Builds the data line, the Tape Summary and the DIF text for one set of values, so one
    // comparison covers all three outputs.
    const auto written = [](double x, double feed, float rpm) {
        TRunState s;
        FillSummary(s, 3);
        s.Block = "G01";
        s.Mode = 1;
        s.CurX = x;
        s.Feed = feed;
        s.ToolTimes.rows[2].rpm = rpm;
        std::string all = Line(s, 1);
        for (const auto& lines : {vork::TapeSummaryLines(s, 1.0), vork::DifLines(s.ToolTimes)})
            all += "\n" + platform::joinLinesCrLf(lines);
        return all;
    };
    // NaN, plus infinity and minus infinity must produce exactly the same text as zeros.
    EXPECT_EQ(written(std::nan(""), inf, -std::numeric_limits<float>::infinity()), written(0, 0, 0));
}

// Absurd values keep the listing's columns where they are, with a blank between them:
// a real too wide for its column in the exponent form that fits, a tool number in stars.
TEST(DataListing, ValuesTooWideForTheirColumnsKeepTheColumnsApart)
{
    TRunState s;
    s.Block = "G01";
    s.Mode = 1;
    s.CurX = 1e300;
    s.CurY = -123456.78;   // fills its column exactly: no blank left
    s.CurZ = -1234.56789;  // also exactly: with the mode glued to it
    s.Rpm = 1e12;
    s.Feed = 123456789;
    s.SegTime = 1e9;
    s.TotalTime = -1e20;
    // Each value keeps its column width. Positions take 11 columns, RPM and feed take 9, block
    // time 8 and total time 9, so 1e12 becomes " 1.00E+12" in place of "     1200".
    EXPECT_EQ(Line(s, 1), "G01" + Blanks(54) + "Linear" + " 1.000E+300" + " -1.235E+05" + " -1.235E+03" +
                              " 1.00E+12" + " 1.23E+08" + " 1.0E+09" + " -1.0E+20");
    s.CurX = 9999.99999; // fits with its blank: as before
    // Columns 63 to 73 are the X column right after the mode name.
    EXPECT_EQ(Line(s, 2).substr(63, 11), " 9999.99999");

    TRunState summary;
    FillSummary(summary, 1);
    vork::TToolTimeTable::Row& row = summary.ToolTimes.rows[1];
    // The tool number 123456 is wider than its five-character field, so it is written as stars.
    row.tool = 123456;
    row.rpm = 1e15f;
    row.ipm = 1e30f;
    row.time = 2e9f;
    row.total = 3.5f;
    summary.TotalCost = 1e12;
    const auto lines = vork::TapeSummaryLines(summary, 1.0);
    EXPECT_EQ(lines[7], Blanks(43) + "*****" + " 1.0E+15" + " 1.0E+30" + " 2.00000E+09" + Blanks(10) + "3.50");
    const auto cost = std::find_if(lines.begin(), lines.end(),
                                   [](const std::string& l) { return l.find("Machining Cost") != std::string::npos; });
    ASSERT_NE(cost, lines.end());
    EXPECT_EQ(*cost, Blanks(53) + "Machining Cost =" + " 1.00E+12" + " Dollars");
}

// Wraps FillSummary in a constructor, so a filled state can be built inside an expression.
struct Summary {
    explicit Summary(int rows) { FillSummary(state, rows); }
    TRunState state;
};

TEST(DataListing, TapeSummaryGolden)
{
    EXPECT_EQ(platform::joinLinesCrLf(vork::TapeSummaryLines(Summary(1).state, 1.5)), Fixture("summary1.txt"));
    EXPECT_EQ(platform::joinLinesCrLf(vork::TapeSummaryLines(Summary(3).state, 1.5)), Fixture("summary3.txt"));
}

TEST(DataListing, DifGolden)
{
    EXPECT_EQ(platform::joinLinesCrLf(vork::DifLines(Summary(0).state.ToolTimes)), Fixture("tools0.dif"));
    EXPECT_EQ(platform::joinLinesCrLf(vork::DifLines(Summary(1).state.ToolTimes)), Fixture("tools1.dif"));
    EXPECT_EQ(platform::joinLinesCrLf(vork::DifLines(Summary(3).state.ToolTimes)), Fixture("tools3.dif"));
}

// Under de_DE a locale-aware formatter would write decimal commas, but the file must still show
// dots. If that locale is missing, the test runs under the current one, and the flag only labels
// the failure message.
TEST(DataListing, ListingFileLifecycleAndLocale)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because a later setlocale call may overwrite the string it returned.
    const std::string saved = old ? old : "C";
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    testsupport::TempFolder folder;
    vork::TMachineSetup setup;
    setup.Ints[1] = 1;
    setup.Reals[8] = 1.5;
    setup.Reals[16] = setup.Reals[17] = setup.Reals[18] = 100; // rapids take their time: no notes
    TRunState s;
    FillSummary(s, 3);
    vork::TDataListing listing(s, setup);
    s.Block = "G01 X1.5";
    s.Mode = 1;
    s.CurX = 1.5;
    listing.WriteDataLine(); // not open: nothing, no error
    s.DataFileName = folder.file("NCCODE.DAT");
    ASSERT_TRUE(s.DataFile.create(s.DataFileName));
    s.DataFileOpen = true;
    listing.WriteDataLine();
    listing.WriteTapeSummary();
    // The Tape Summary closes the listing file and clears DataFileOpen.
    EXPECT_FALSE(s.DataFileOpen);
    listing.WriteDataLine();     // closed by the summary: nothing more
    listing.WriteTapeSummary();  // nor a second summary
    // The locale is restored before the expectations, so a failure does not leave it changed for
    // later tests.
    std::setlocale(LC_NUMERIC, saved.c_str());

    // "G01 X1.5" is 8 characters plus 49 blanks, which reaches column 57. Its running time 125.50
    // is FillSummary's TotalTime, since SegTime is zero.
    std::string expected = "G01 X1.5" + Blanks(55 - 6) + "Linear    1.50000    0.00000    0.00000        0     0.00   0.000   125.50\r\n";
    expected += Fixture("summary3.txt");
    EXPECT_EQ(folder.read("NCCODE.DAT"), expected) << (german ? "de_DE" : "C");
}

TEST(DataListing, DifExportReplacesWholeOrKeepsTheOldFile)
{
    testsupport::TempFolder folder;
    TRunState s;
    FillSummary(s, 3);
    // A successful export records the file name in the state.
    ASSERT_TRUE(vork::ExportDIFFile(s, folder.file("TOOLS.DIF")));
    EXPECT_EQ(s.DifFileName, folder.file("TOOLS.DIF"));
    EXPECT_EQ(folder.read("TOOLS.DIF"), Fixture("tools3.dif"));
    std::string error;
    // Writing into a folder that does not exist fails and fills the error text.
    EXPECT_FALSE(vork::ExportDIFFile(s, folder.file("missing/TOOLS.DIF"), &error));
    EXPECT_FALSE(error.empty());
}

// ---- The listing of a run, as it stands on the disk -----------------------------------

// A run that lists into NCCODE.DAT in a scratch folder; the prompter answers
// "End of Program, Restart?".
// With a run speed set, the pacing wait before each block is where the operator presses
// Stop: `stopBeforeBlock` counts the blocks from 1.
class PacedPump : public platform::EventPump {
public:
    // The pump needs the run's state to end its pacing waits and to request a stop.
    TRunState* state = nullptr;
    int stopBeforeBlock = 0;
    int waits = 0;
    void processEvents() override {}
    // Setting PacingTick ends the current pacing wait at once. The waits are counted from 1, so
    // stopBeforeBlock 0 never requests a stop.
    void waitPumping(int) override
    {
        state->PacingTick = true;
        if (++waits == stopBeforeBlock)
            state->StopRequest = true;
    }
};

struct ListedRun {
    testsupport::TempFolder folder;
    vork::TMachineSetup machine;
    testsupport::ScriptedPrompter prompter;
    runtest::RecordingCodeList codeList;
    PacedPump pump;
    std::unique_ptr<vork::RunSession> session;

    explicit ListedRun(const std::string& program, std::vector<std::string> changes = {})
    {
        changes.insert(changes.begin(), "R   57 0.");
        machine = runtest::defaultMachine(changes);
        vork::RunServices given;
        given.prompter = &prompter;
        given.codeList = &codeList;
        given.pump = &pump;
        // The session lists into the scratch folder, so NCCODE.DAT is created there.
        session = std::make_unique<vork::RunSession>(machine, given, folder.path());
        session->settings.showTool = false;
        session->settings.limits = false;
        // This can only be set once the session exists, since the pump points into its state.
        pump.state = &session->state;
        folder.write("P.TAP", program);
        EXPECT_TRUE(session->LoadFile(folder.file("P.TAP")));
    }
    // Read while the run holds the file open, as another program would.
    std::vector<std::string> onDisk() const { return platform::splitLines(folder.read("NCCODE.DAT")); }
};

// rfind anchored at 0 only matches text at the start of the line.
bool startsWith(const std::string& line, const std::string& text) { return line.rfind(text, 0) == 0; }

TEST(DataListing, OnTheDiskAtEveryPauseAndAtTheEndWithoutALineForTheEndOfTheFile)
{
    ListedRun run("G01 X1. F10.\r\nT2\r\nG01 X2.\r\nM30\r\n");
    // The listing at the T2 pause holds the G01 line, the T2 line and the tool change banner.
    run.session->Start(); // to the tool change
    auto lines = run.onDisk();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(startsWith(lines[1], "T2 "));
    EXPECT_EQ(lines[2], ">>>>>>>>>>>>>>>>>>>>>>>>> Tool Change, Tool =      2 <<<<<<<<<<<<<<<<<<<<<<<<<");

    run.prompter.buttons = {platform::Button::No}; // End of Program, Restart?
    run.session->Start();
    ASSERT_TRUE(run.session->state.EndOfProgram);
    lines = run.onDisk();
    // After M30 only the M30 line is added; nothing is listed for the end of the file.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_TRUE(startsWith(lines.back(), "M30 ")) << lines.back();
}

TEST(DataListing, AStopIsListedAsAStopAndTheToolStays)
{
    ListedRun run("N10 T1 M06\r\nN20 G01 X1. F10.\r\nN30 G01 X2.\r\nN40 G01 X3.\r\nM30\r\n");
    // The first Start pauses at N10's tool change; a speed of 1 then turns on pacing for the
    // second Start.
    run.session->Start(); // to the tool change
    run.session->settings.speed = 1;
    // The count is reset so that stopBeforeBlock counts from the first paced block.
    run.pump.waits = 0;
    run.pump.stopBeforeBlock = 2; // Stop pressed while N30 runs
    run.session->Start();
    ASSERT_FALSE(run.session->state.EndOfProgram);
    const auto lines = run.onDisk();
    // The listing holds N10, the tool change banner, N20, N30 and the Stop banner.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_TRUE(startsWith(lines[3], "N30 "));
    EXPECT_EQ(lines[4], ">>>>>>>>>>>>>>>>>>>>>>>>> Stop <<<<<<<<<<<<<<<<<<<<<<<<<");
    const std::vector<std::string>& list = run.codeList.lines;
    // The tool change prompt appears only once, so the stop does not repeat it.
    EXPECT_EQ(std::count(list.begin(), list.end(), "Tool Change, Press Start to Continue ..."), 1);
    EXPECT_EQ(list.back(), "Stop, Press Start to Continue ...");
    EXPECT_EQ(run.session->state.Tool, 1);
}

TEST(DataListing, AnEmptyProgramLeavesAnEmptyListing)
{
    ListedRun run("G01 X1. F10.\r\nM30\r\n");
    run.prompter.buttons = {platform::Button::No};
    run.session->Start();
    ASSERT_TRUE(run.session->state.EndOfProgram);
    // The first run lists its G01 and M30 lines.
    ASSERT_EQ(run.onDisk().size(), 2u);
    // Empty, or only a block without words: the listing holds what this program listed.
    for (const char* empty : {"", "%"}) {
        run.folder.write("EMPTY.TAP", empty);
        ASSERT_TRUE(run.session->LoadFile(run.folder.file("EMPTY.TAP")));
        run.prompter.buttons = {platform::Button::No};
        run.session->Start();
        ASSERT_TRUE(run.session->state.EndOfProgram);
        const std::string listing = run.folder.read("NCCODE.DAT");
        // The listing must not keep the earlier run's G01 or the planted "LAST RUN" text.
        EXPECT_EQ(listing.find("G01"), std::string::npos) << empty;
        EXPECT_EQ(listing.find("LAST RUN"), std::string::npos) << empty;
        if (std::strlen(empty) == 0) {
            EXPECT_EQ(listing, "");
        }
        // Plants text so the next program's run can be seen to replace the file.
        run.folder.write("NCCODE.DAT", "LAST RUN");
    }
}

// An axis without a rapid rate moves at rapid in no time: the machines that have the
// axis say so once, at the listing's start and in its Tape Summary.
TEST(DataListing, AnUnsetRapidRateIsSaidOnce)
{
    // A rapid rate of 0. or -9999. counts as unset, and each axis that has one gets its own note.
    const struct {
        std::vector<std::string> changes;
        std::vector<std::string> notes;
    } cases[] = {
        {{}, {}},
        {{"R   18 -9999."}, {"Z rapid rate not set: Z rapids take no time"}},
        {{"R   16 0.", "R   17 -9999."},
         {"X rapid rate not set: X rapids take no time", "Y rapid rate not set: Y rapids take no time"}},
        {{"I    1 2", "R   17 -9999."}, {}}, // a lathe has no Y
        {{"I    1 3", "R   18 -9999."}, {}}, // nor a punch a Z
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.changes.empty() ? "all set" : c.changes.back());
        EXPECT_EQ(vork::UnsetRapidRateNotes(runtest::defaultMachine(c.changes)), c.notes);
    }

    // Z rapids here are unset.
    ListedRun run("G00 X1. Z1.\r\nG01 X2. F10.\r\nM30\r\n", {"R   18 -9999."});
    run.prompter.buttons = {platform::Button::Yes}; // End of Program, Restart? writes the summary
    run.session->Start();
    const std::string note = "Z rapid rate not set: Z rapids take no time";
    const auto lines = run.onDisk();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), note);
    // The Tape Summary begins at the line of 132 stars.
    const auto stars = std::find(lines.begin(), lines.end(), std::string(132, '*'));
    ASSERT_NE(stars, lines.end());
    // Inside the summary the note is indented by 44 blanks and appears once.
    EXPECT_EQ(std::count(stars, lines.end(), std::string(44, ' ') + note), 1);
    // The unindented note appears only once, at the top of the listing.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), note), 1);
}

TEST(DataListing, ARestartKeepsTheLastListingUntilTheNewRunWrites)
{
    ListedRun run("G01 X1. F10.\r\nM30\r\n");
    run.prompter.buttons = {platform::Button::Yes}; // restart: the summary, the program again
    run.session->Start();
    ASSERT_FALSE(run.session->state.EndOfProgram);
    // After a restart the old listing, closed by its summary, is still on the disk.
    auto lines = run.onDisk();
    ASSERT_GT(lines.size(), 4u);
    EXPECT_TRUE(startsWith(lines[0], "G01 X1. F10."));
    EXPECT_TRUE(startsWith(lines[1], "M30 "));
    EXPECT_EQ(lines.back(), std::string(132, '*')); // the Tape Summary closes it

    run.prompter.buttons = {platform::Button::No};
    run.session->Start();
    lines = run.onDisk();
    // The run after the restart replaces it with its own two lines.
    ASSERT_EQ(lines.size(), 2u); // the new run's listing in its place
    EXPECT_TRUE(startsWith(lines[1], "M30 "));
}

// ---- Printing ----------------------------------------------------------------------

class RecordingSurface : public vork::PrintSurface {
public:
    // Records "page" for each page break and "y:text" for each drawn line, so tests see both order
    // and position.
    std::vector<std::string> calls;
    void newPage() override { calls.push_back("page"); }
    void drawLine(double y, const std::string& text) override { calls.push_back(platform::formatShortest(y) + ":" + text); }
};

TEST(ListingPrint, PageHeaderAtAFixedTime)
{
    // The header is fixed text laid out in a 132-column width.
    const auto lines = vork::PageHeaderLines("C:\\NC\\BRACKET.TAP", "13:05:09  12/10/26", 2, "MILL.MCH", false);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], std::string(132, '*'));
    EXPECT_EQ(lines[1], "File    : C:\\NC\\BRACKET.TAP" + Blanks(36) + "13:05:09  12/10/26" + Blanks(34) + "Page  2");
    EXPECT_EQ(lines[2], "Machine : " + Blanks(7) + "MILL.MCH");
    EXPECT_EQ(lines[3], Blanks(98) + "Current  Current   Block    Total");
    EXPECT_EQ(lines[4], "      Machine Control Data" + Blanks(29) +
                            "  Mode        -X-        -Y-        -Z-      RPM      IPM     Time     Time");
    // With the metric flag the feed column heading reads MPM, at column 109.
    EXPECT_EQ(vork::PageHeaderLines("A", "", 1, "", true)[4].substr(109, 3), "MPM");
    EXPECT_EQ(lines[6], " ");
    // A text longer than the width is returned whole, never cut.
    EXPECT_EQ(vork::PadLeft("LONGER", 3), "LONGER");
}

TEST(ListingPrint, FontSizeSearch)
{
    // Width grows by 10 a point: 27 points is 270 wide.
    const auto width = [](int points) { return 10.0 * points; };
    // The result is the largest size, at most 27, whose width is strictly less than the limit: 90
    // < 95 gives 9, but 90 is not below 90, so that limit gives 8.
    EXPECT_EQ(vork::FitFontSize(width, 1000), 27);
    EXPECT_EQ(vork::FitFontSize(width, 95), 9);
    EXPECT_EQ(vork::FitFontSize(width, 90), 8); // must be narrower, not equal
    EXPECT_EQ(vork::FitFontSize(width, 5), 1);  // never 0 points
}

TEST(ListingPrint, PagesBreakBeforeTheLineThatPassesTheBottom)
{
    // Ten lines a page: the header takes seven, three listing lines follow.
    RecordingSurface surface;
    // Each page holds ten lines, and the callback gives seven header lines, so three listing lines
    // fit per page.
    vork::ListingPager pager(surface, {1, 10}, [](int page) {
        return std::vector<std::string>(7, "H" + std::to_string(page));
    });
    pager.start();
    for (int i = 1; i <= 4; ++i)
        pager.line("L" + std::to_string(i));
    EXPECT_EQ(pager.pages(), 2);
    // The calls are page one's header and three lines, a page break, then page two's header and
    // one line.
    ASSERT_EQ(surface.calls.size(), 7u + 3u + 1u + 7u + 1u);
    // Lines are drawn at their row within the page: L3 at row 9, and L4 at row 7 under the next
    // header.
    EXPECT_EQ(surface.calls[9], "9:L3");
    EXPECT_EQ(surface.calls[10], "page");
    EXPECT_EQ(surface.calls[11], "0:H2");
    EXPECT_EQ(surface.calls[18], "7:L4");
    // With three listing lines a page, n lines take n / 3 pages rounded up, and never fewer than
    // one: 7 lines take 3 pages.
    const std::pair<int, int> predicted[] = {{0, 1}, {3, 1}, {4, 2}, {6, 2}, {7, 3}};
    for (const auto& [lines, pages] : predicted)
        EXPECT_EQ(vork::PredictPageCount(lines, {1, 10}), pages) << lines;
}

TEST(ListingPrint, PrintAddsASummaryAndReopensForAppending)
{
    testsupport::TempFolder folder;
    vork::TMachineSetup setup;
    setup.Ints[1] = 1;
    setup.Reals[16] = setup.Reals[17] = setup.Reals[18] = 100;
    TRunState s;
    FillSummary(s, 1);
    vork::TDataListing listing(s, setup);
    RecordingSurface surface;
    // With no listing file open, nothing is printed and the call reports failure.
    EXPECT_FALSE(vork::PrintDataFile(s, listing, {}, surface, {1, 100}));
    EXPECT_TRUE(surface.calls.empty());

    s.DataFileName = folder.file("NCCODE.DAT");
    s.NCFileName = "P.TAP";
    ASSERT_TRUE(s.DataFile.create(s.DataFileName));
    s.DataFileOpen = true;
    s.Block = "G00";
    listing.WriteDataLine();
    int pages = 0;
    ASSERT_TRUE(vork::PrintDataFile(s, listing, {"MILL.MCH", "stamp"}, surface, {1, 100}, &pages));
    EXPECT_EQ(pages, 1);
    // A printed listing is the data line plus the Tape Summary that printing adds.
    const std::size_t listed = platform::splitLines(Fixture("summary1.txt")).size() + 1;
    EXPECT_EQ(surface.calls.size(), 7 + listed);
    // Printing reopens the file for appending, so the listing goes on after it.
    EXPECT_TRUE(s.DataFileOpen);
    listing.WriteDataLine();
    listing.WriteTapeSummary();
    const auto lines = platform::splitLines(folder.read("NCCODE.DAT"));
    // The file then holds two copies of data line plus summary, the second starting at index
    // `listed`.
    EXPECT_EQ(lines.size(), 2 * listed);
    EXPECT_EQ(lines[listed].substr(0, 3), "G00");
}

} // namespace
