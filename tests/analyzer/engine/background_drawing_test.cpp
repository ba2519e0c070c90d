#include "analyzer/engine/background_drawing.h"

#include "analyzer/engine/drawing.h"
#include "analyzer/engine/drawing_display_file.h"
#include "analyzer/engine/drawing_recording_canvas.h"
#include "analyzer/engine/run_drawing.h"
#include "analyzer/engine/tool_image.h"
#include "example_run.h"
#include "support/scripted_prompter.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace {

// Everything drawn on the canvas, in order.
std::string Described(const vork::RecordingCanvas& canvas)
{
    std::ostringstream out;
    const auto pen = [&](const vork::Pen& p) {
        out << ' ' << int{p.color.red} << ',' << int{p.color.green} << ',' << int{p.color.blue} << ' '
            << static_cast<int>(p.style) << ' ' << p.width << ' ' << static_cast<int>(p.mode) << '\n';
    };
    for (const auto& l : canvas.lines) {
        out << "L " << l.from.x << ' ' << l.from.y << ' ' << l.to.x << ' ' << l.to.y;
        pen(l.pen);
    }
    for (const auto& f : canvas.fills)
        out << "F " << f.rect.left << ' ' << f.rect.top << ' ' << f.rect.right << ' ' << f.rect.bottom << ' '
            << int{f.color.red} << '\n';
    for (const auto& t : canvas.texts)
        out << "T " << t.at.x << ' ' << t.at.y << ' ' << t.text << ' ' << t.font.pixelSize << '\n';
    for (const auto& e : canvas.ellipses) {
        out << "E " << e.rect.left << ' ' << e.rect.top << ' ' << e.rect.right << ' ' << e.rect.bottom;
        pen(e.pen);
    }
    return out.str();
}

struct Drawn {
    std::string afterRun;    // drawn by the run
    std::string picture;     // and by an extent fit after it
    std::string replayed;    // drawn again from the display file
    std::string displayFile; // the display file's bytes
    std::size_t lines = 0;
};

struct Job {
    const char* name;
    const char* machine;
    const char* operations;
    const char* program;
};

// A whole run of an example job drawn on a canvas through the run's drawing window and
// tool image, either as the run makes its calls or beside the run; then an extent fit.
Drawn DrawJob(const Job& job, bool beside)
{
    examplerun::ExampleRun run(job.machine, job.operations);
    EXPECT_TRUE(run.ready);
    run.copy(job.program);
    vork::RecordingCanvas canvas({0, 0, 640, 480});
    vork::Trwindow window;
    window.SetDfDir(run.folder.path());
    window.Init(canvas);
    window.SetExt(-4, -4, 8, 6);
    window.SetupCanvas(canvas);
    EXPECT_TRUE(window.OpenDisplayFile());
    vork::TrwindowRunDrawing drawing(window, canvas);
    vork::CanvasToolImage tool(run.picture, &window, &canvas);
    std::optional<vork::BackgroundDrawing> background;
    std::optional<vork::SettledOperations> operations;
    if (beside) {
        background.emplace(drawing, tool, &run.prompter);
        window.setPrompter(&background->drawingPrompter());
        operations.emplace(run.operations, *background);
        run.services.drawing = &*background;
        run.services.toolImage = &*background;
        run.services.operations = &*operations;
    } else {
        window.setPrompter(&run.prompter);
        run.services.drawing = &drawing;
        run.services.toolImage = &tool;
    }
    Drawn drawn;
    {
        vork::RunSession session(run.machine, run.services, run.folder.path());
        session.settings.skip = true;
        session.settings.sub = true;
        session.settings.arrows = true; // every kind of mark on the path
        session.settings.tapeDir = run.folder.path();
        session.LoadFile(run.folder.file(job.program));
        for (int press = 0; press < 10 && !session.state.EndOfProgram; ++press)
            session.Start();
        EXPECT_TRUE(session.state.EndOfProgram) << job.name;
        drawn.afterRun = Described(canvas); // the run's end: the picture is whole
        session.AutoFit();                  // measured unseen, then drawn again
    }
    drawn.picture = Described(canvas);
    drawn.lines = canvas.lines.size();
    vork::RecordingCanvas replay({0, 0, 640, 480});
    window.PlayDisplay(replay); // hands the display file's last records to the disk first
    drawn.replayed = Described(replay);
    drawn.displayFile = run.folder.read(vork::DisplayFileName);
    return drawn;
}

// The run's drawing carried out on a thread of its own leaves the picture, the tool's
// pictures and the display file that the same run drawn call by call leaves: mills and
// a lathe, cycles, threads, tool changes with their new pictures, dashed rapids (whose
// colour is asked of the drawing), arrows, and an extent fit that measures unseen.
TEST(BackgroundDrawing, ARunDrawnBesideItLeavesWhatItDrawnAsItGoesLeaves)
{
    const Job jobs[] = {
        {"bracket, drilled, with its operations", "Mill 1.MCH", "BRACKET.OPF", "BRACKET.TAP"},
        {"bracket, revision A, no operations", "Mill 1.MCH", "", "BRACKET_REV_A.TAP"},
        {"shaft on the lathe, threaded", "Lathe 1.MCH", "SHAFT.OPF", "SHAFT.TAP"},
        {"O1001", "Mill 1.MCH", "", "O1001.TAP"},
    };
    for (const Job& job : jobs) {
        SCOPED_TRACE(job.name);
        const Drawn direct = DrawJob(job, false);
        const Drawn beside = DrawJob(job, true);
        ASSERT_GT(direct.lines, 20u);
        EXPECT_EQ(beside.lines, direct.lines);
        EXPECT_TRUE(beside.afterRun == direct.afterRun);
        EXPECT_TRUE(beside.picture == direct.picture);
        EXPECT_TRUE(beside.replayed == direct.replayed);
        EXPECT_FALSE(direct.displayFile.empty());
        EXPECT_TRUE(beside.displayFile == direct.displayFile);
    }
}

class NoToolImage : public vork::ToolImage {
public:
    void ResetToolImage() override {}
    void ForgetLastPosition() override {}
    void EraseToolImage() override {}
    void ShowToolImage(bool, double, double, double, bool) override {}
};

// What the run asks of the drawing (its colour, its scale, what was drawn) is answered as
// the drawing itself would answer after every call before the question, also after the
// window's own commands changed it while the drawing was settled.
TEST(BackgroundDrawing, AnswersAsTheDrawingWouldAfterTheCallsBefore)
{
    vork::RecordingCanvas canvas({0, 0, 400, 300});
    vork::Trwindow window;
    window.Init(canvas);
    window.SetExt(-1, -1, 1, 1);
    window.SetupCanvas(canvas);
    vork::TrwindowRunDrawing drawing(window, canvas);
    NoToolImage tool;
    testsupport::ScriptedPrompter prompter;
    vork::BackgroundDrawing background(drawing, tool, &prompter);
    const double first = window.Getscale();
    EXPECT_EQ(background.Getscale(), first);

    background.SetColor(5);
    EXPECT_EQ(background.GetColor(), 5);
    background.Reset_Drawn_Extents();
    background.Moveto(-3, -2, 0);
    for (int n = 0; n < 2000; ++n)
        background.Lineto(n % 40, 30, 0);
    double x = 0, y = 0, xx = 0, yy = 0;
    background.Get_Extents_Drawn(x, y, xx, yy, 0);
    EXPECT_EQ(x, -3);
    EXPECT_EQ(y, -2);
    EXPECT_EQ(xx, 39);
    EXPECT_EQ(yy, 30);
    EXPECT_EQ(background.Getscale(), first);
    background.Set_Extents_To_Drawn(0.1);
    const double fitted = background.Getscale();
    background.Settle();
    EXPECT_EQ(fitted, window.Getscale());
    EXPECT_NE(fitted, first);

    // A menu command in the event pump, with the drawing settled.
    window.SetExt(-100, -100, 100, 100);
    window.SetColor(canvas, 7);
    EXPECT_EQ(background.Getscale(), window.Getscale());
    EXPECT_EQ(background.GetColor(), 7);
}

// A drawing that reports a trouble from within a call, as the drawing window does when
// its display file cannot be written.
class ComplainingDrawing : public vork::RunDrawing {
public:
    platform::Prompter* prompter = nullptr;
    int lines = 0;
    void Moveto(double, double, double) override {}
    void Lineto(double, double, double) override
    {
        if (++lines == 3)
            prompter->message("Display File", "Unable to write to DVW.DI~", platform::MessageKind::Error,
                              platform::Buttons::Ok);
    }
    void SetColor(int) override {}
    int GetColor() const override { return 0; }
    void Setlinestyle(int) override {}
    double Getscale() const override { return 1.0; }
    void DrawArrow(double, double, double, double) override {}
    void DrawCross(double, double, double) override {}
    void DrawThread(double, double, double, double, double, bool) override {}
    void Drawlabel(double, double, double, double, const std::string&) override {}
    void Reset_Drawn_Extents() override {}
    void Get_Extents_Drawn(double&, double&, double&, double&, double) override {}
    void Set_Extents_To_Drawn(double) override {}
    void SetupCanvas() override {}
    void ClearDisplay() override {}
};

// Notes where each message was shown.
struct ThreadNotingPrompter : testsupport::ScriptedPrompter {
    std::vector<std::thread::id> threads;
    platform::Button message(const std::string& caption, const std::string& text, platform::MessageKind kind,
                             platform::Buttons buttons) override
    {
        threads.push_back(std::this_thread::get_id());
        return testsupport::ScriptedPrompter::message(caption, text, kind, buttons);
    }
};

// A message the drawing gives on its own thread is shown on the caller's, once, when the
// drawing settles (no message box may open on any other thread); one given on the
// caller's thread is shown at once.
TEST(BackgroundDrawing, MessagesOfTheDrawingsThreadAreShownOnTheCallersWhenItSettles)
{
    ThreadNotingPrompter prompter;
    ComplainingDrawing drawing;
    NoToolImage tool;
    vork::BackgroundDrawing background(drawing, tool, &prompter);
    drawing.prompter = &background.drawingPrompter();
    for (int n = 0; n < 5; ++n)
        background.Lineto(n, 0, 0);
    background.Settle();
    ASSERT_EQ(prompter.threads.size(), 1u);
    EXPECT_EQ(prompter.threads[0], std::this_thread::get_id());
    EXPECT_EQ(prompter.shown[0].text, "Unable to write to DVW.DI~");
    background.Settle();
    EXPECT_EQ(prompter.threads.size(), 1u);

    background.drawingPrompter().message("Display File", "Unable to read DVW.DI~", platform::MessageKind::Error,
                                         platform::Buttons::Ok);
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[1].text, "Unable to read DVW.DI~");
}

} // namespace
