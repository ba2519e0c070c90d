#include "analyzer/engine/nc_errors.h"

#include "analyzer/engine/analyzer_settings.h"
#include "analyzer/engine/run_state.h"
#include "example_run.h"
#include "run_fakes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using vork::ErrorAnswer;
using vork::TRunState;

TEST(NCErrorMessages, EveryNumber)
{
    TRunState s;
    s.ArcError = 0.25;
    s.BadFormatLetter = 'X';
    s.Rpm = 1200;
    s.Feed = 0;
    s.FeedPerRev = 0.004;
    s.Tool = 120;
    const std::string expected[] = {
        "",
        "Circular interpolation error = 0.25000",
        "-X- Axis over travel",
        "-X- Axis under travel",
        "-Y- Axis over travel",
        "-Y- Axis under travel",
        "-Z- Axis over travel",
        "-Z- Axis under travel",
        "Bad format for -X- Code",
        "Dwell amount not found",
        "Warning Threading in Css Mode",
        "Thread lead NOT found",
        "No feedrate specified S=1200.,IPM=0.",
        "Repeat count over 9999, taken as 9999",
        "Tool number too great, number = 120",
        "Circular degree error  = 0.25000",
        "Sub program file not found",
        "Peck Drill Increment NOT found",
        "Sub program level > 3",
        "Macro statement not run: WHILE",
        "",
    };
    s.MacroStatement = "WHILE";
    for (int n = 0; n <= 20; ++n)
        EXPECT_EQ(vork::NCErrorMessage(n, s), expected[n]) << n;
    EXPECT_EQ(vork::NCErrorMessage(-1, s), "");
    s.FeedMode = vork::FeedPerRevolution;
    EXPECT_EQ(vork::NCErrorMessage(12, s), "No feedrate specified S=1200.,IPR=0.004");
    s.FeedMode = vork::FeedInverseTime;
    EXPECT_EQ(vork::NCErrorMessage(12, s), "No feedrate specified S=1200.,IPR=0.004");
}

// A block that failed half way: the position moved, the mode changed, A turned.
struct Failed {
    TRunState s;
    vork::AnalyzerSettings settings;
    runtest::ScriptedErrorDialog dialog;
    vork::DialogErrorReporter reporter{s, settings};

    Failed()
    {
        reporter.setDialog(&dialog);
        s.RawBlock = "G01 X5. A90.";
        s.Block = "A90.";
        s.PrevBlock = "G00 X1.";
        s.PrevX = 1, s.PrevY = 2, s.PrevZ = 3;
        s.CurX = 5, s.CurY = 2, s.CurZ = 3;
        s.PrevRotA = 0.5, s.RotA = 1.5;
        s.LastMode = vork::ModeRapid;
        s.Mode = vork::ModeLinear;
        settings.skip = true;
    }
};

TEST(ErrorReport, AnswersOfTheDialog)
{
    const struct {
        ErrorAnswer answer;
        std::string edited;
        bool retry;
        std::string block;
        double x, rotA;
        int mode;
    } cases[] = {
        {ErrorAnswer::Retry, "G01 X4.", true, "G01 X4.", 1, 0.5, vork::ModeRapid},
        {ErrorAnswer::Closed, "", true, "G01 X5. A90.", 1, 0.5, vork::ModeRapid}, // the block unedited
        {ErrorAnswer::Closed, "G01 X4.", true, "G01 X5. A90.", 1, 0.5, vork::ModeRapid}, // edits dropped
        {ErrorAnswer::Ignore, "G01 X4.", false, "G01 X5. A90.", 5, 1.5, vork::ModeLinear},
    };
    for (const auto& c : cases) {
        Failed f;
        f.dialog.answers = {{c.answer, c.edited}};
        f.reporter.ReportNCError(2);
        EXPECT_EQ(f.dialog.messages, std::vector<std::string>{"-X- Axis over travel"});
        EXPECT_EQ(f.dialog.blocks, std::vector<std::string>{"G01 X5. A90."});
        EXPECT_EQ(f.s.Retry, c.retry) << c.edited;
        EXPECT_EQ(f.s.Block, c.block) << c.edited;
        EXPECT_EQ(f.s.RawBlock, c.block) << c.edited;
        EXPECT_EQ(f.s.CurX, c.x) << c.edited;
        EXPECT_EQ(f.s.RotA, c.rotA) << c.edited;
        EXPECT_EQ(f.s.Mode, c.mode) << c.edited;
        EXPECT_FALSE(f.s.SegmentEnd);
        EXPECT_TRUE(f.settings.skip);
        EXPECT_EQ(f.s.PrevBlock, "G00 X1.");
    }

    Failed abort;
    abort.dialog.answers = {{ErrorAnswer::Abort, "G01 X4."}};
    abort.reporter.ReportNCError(12);
    EXPECT_TRUE(abort.s.SegmentEnd);
    EXPECT_FALSE(abort.s.Retry);
    EXPECT_FALSE(abort.settings.skip);
    EXPECT_EQ(abort.s.Block, "A90."); // the block goes on as it stood
    EXPECT_EQ(abort.s.RawBlock, "G01 X5. A90.");
    EXPECT_EQ(abort.s.CurX, 5);

    // Error 13 retries the edited block as every error does, and makes the block the
    // previous one.
    Failed thirteen;
    thirteen.dialog.answers = {{ErrorAnswer::Retry, "G01 X4."}};
    thirteen.reporter.ReportNCError(vork::NCErrorRepeatsCapped);
    EXPECT_TRUE(thirteen.s.Retry);
    EXPECT_EQ(thirteen.s.Block, "G01 X4.");
    EXPECT_EQ(thirteen.s.PrevBlock, "G01 X4.");
    EXPECT_EQ(thirteen.s.CurX, 1);
}

TEST(ErrorReport, SilentCases)
{
    // EDIT off, no dialog, the threading warning and numbers without a message: nothing
    // shown; EDIT off and no dialog leave Retry off.
    const struct {
        const char* what;
        int n;
        bool edit, dialog;
        bool retry;
    } cases[] = {
        {"EDIT off", 2, false, true, false},
        {"no dialog", 2, true, false, false},
        {"warning 10", 10, true, true, true},
        {"warning 10, EDIT off", 10, false, true, false},
        {"number 0", 0, true, true, true},
        {"number 20", 20, true, true, true},
    };
    for (const auto& c : cases) {
        Failed f;
        f.s.Retry = true;
        f.settings.edit = c.edit;
        if (!c.dialog)
            f.reporter.setDialog(nullptr);
        f.reporter.ReportNCError(c.n);
        EXPECT_TRUE(f.dialog.messages.empty()) << c.what;
        EXPECT_EQ(f.s.Retry, c.retry) << c.what;
        EXPECT_EQ(f.s.Block, "A90.") << c.what;
        EXPECT_EQ(f.s.CurX, 5) << c.what;
    }
}

// A program of the folder run to its end on the example mill, with SKIP on and each NC
// error answered from the dialog's script.
struct DialogRun {
    examplerun::ExampleRun example{"Mill 1.MCH", "BRACKET.OPF"};
    runtest::ScriptedErrorDialog dialog;
    std::unique_ptr<vork::RunSession> session;

    bool run(const std::string& program)
    {
        session = std::make_unique<vork::RunSession>(example.machine, example.services, example.folder.path());
        session->errorReporter().setDialog(&dialog);
        session->settings.skip = true;
        session->LoadFile(example.folder.file(program));
        for (int press = 0; press < 5 && !session->state.EndOfProgram; ++press)
            session->Start();
        return example.ready && session->state.EndOfProgram;
    }
};

// A repeat count corrected in the error dialog is the count that runs: the saved
// program, the listing and the motion file all hold the edited block's holes, and the
// moves after it stay within travel.
TEST(ErrorReport, RetryOfACappedRepeatRunsTheEditedCount)
{
    DialogRun r;
    const testsupport::TempFolder& folder = r.example.folder;
    folder.write("P.TAP", "N10 T1 M06\r\n"
                          "N20 G90 G00 X0. Y0. Z1.\r\n"
                          "N30 G91 G81 X.1 Z-.5 R-.9 L20000 F5.\r\n"
                          "N40 G80\r\n"
                          "N50 G00 X.5\r\n"
                          "N60 G90 G00 Z5.\r\n");
    r.dialog.answers = {{ErrorAnswer::Retry, "N30 G91 G81 X.1 Z-.5 R-.9 L20 F5."}};
    ASSERT_TRUE(r.run("P.TAP"));
    EXPECT_EQ(r.dialog.messages, std::vector<std::string>{"Repeat count over 9999, taken as 9999"});
    EXPECT_NEAR(r.session->state.CurX, 2.5, 1e-9);
    ASSERT_TRUE(r.session->Close());

    EXPECT_NE(folder.read("P.TAP").find("N30 G91 G81 X.1 Z-.5 R-.9 L20 F5.\r\n"), std::string::npos);
    const std::string listing = folder.read("NCCODE.DAT");
    EXPECT_NE(listing.find("L20 F5."), std::string::npos);
    EXPECT_EQ(listing.find("L20000"), std::string::npos);
    const std::string motion = folder.read("VORK.MOT");
    ASSERT_EQ(motion.size() % vork::MotionRecordSize, 0u);
    int holes = 0;
    for (std::size_t at = 0; at < motion.size(); at += vork::MotionRecordSize)
        holes += motion[at + 9] == vork::ModeCycle;
    EXPECT_EQ(holes, 20);
}

// Macro statements and #-variables are no address words: each such block is named in
// the error dialog and nothing of it runs, so WHILE's T and G65's X go nowhere.
TEST(ErrorReport, MacroStatementsAreNamedAndNotRun)
{
    const struct {
        const char* block;
        const char* named;
    } cases[] = {
        {"WHILE [#1 LT #100] DO 1", "WHILE"},
        {"#100=6 ", "#100"},
        {"G65 P9010 X[#101*COS[#2]] Y[#101*SIN[#2]] Z#102 R0.1 F8.", "#101"},
        {"N80 IF [#1 EQ 0] GOTO 10", "IF"},
        {"N90 GOTO 10", "GOTO"},
        {"end 1", "END"},
        {"N12345 IF 1 X2 Y3", "IF"},        // its two letters in two runs of eight bytes
        {"N10 G01 X1. Y2. Z#3 F10.", "#3"}, // far into a long block
        {"N10 G01 X1.2345 Y2.3456 Z3.4 IF", "IF"},
        {"N10 G90 G54 G00 X0 Y0 S1500 M03", ""},
        {"G01 X1. Y2. F10.", ""},
    };
    for (const auto& c : cases) {
        vork::NCBlock block;
        block = c.block;
        EXPECT_EQ(vork::MacroStatementIn(block), c.named) << c.block;
    }

    DialogRun r; // every error ignored
    r.example.copy("BOLTHOLE.TAP");
    ASSERT_TRUE(r.run("BOLTHOLE.TAP"));
    std::vector<std::string> expected;
    for (const char* named : {"#100", "#101", "#102", "#1", "WHILE", "#2", "#101", "#1", "END"})
        expected.push_back(std::string("Macro statement not run: ") + named);
    EXPECT_EQ(r.dialog.messages, expected);
    EXPECT_EQ(r.session->state.Tool, 1);
    EXPECT_NEAR(r.session->state.CurX, 0, 1e-9);
    ASSERT_TRUE(r.session->Close());
    EXPECT_EQ(r.example.folder.read("NCCODE.DAT").find("Tool =      0"), std::string::npos);
    EXPECT_EQ(r.example.folder.read("BOLTHOLE.TAP"),
              *platform::readFileBytes(testsupport::examplePath("BOLTHOLE.TAP")));
}

} // namespace
