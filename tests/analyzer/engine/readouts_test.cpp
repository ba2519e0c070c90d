/*
 * Checks how run state turns into readout texts and when those texts are shown. TakeReadoutValues
 * takes the values from a TRunState, and MakeStatusTexts and MakeCoordinateTexts format them.
 * RunReadouts uses the settings and the view to decide which of the two panels an update
 * refreshes. The last test runs the bracket job through a RunSession and watches the tool panel at
 * a tool change.
 */
#include "analyzer/engine/readouts.h"

#include "analyzer/engine/analyzer_settings.h"
#include "math/engine/mathlib.h"
#include "analyzer/engine/run_state.h"
#include "analyzer/engine/tool_image.h"
#include "example_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vork::TRunState;

TEST(Readouts, StatusTexts)
{
    TRunState s;
    // Inch units: four decimals for the axes, two for the feed.
    s.CurX = 1, s.CurY = -0.5, s.CurZ = 0.25;
    s.RotA = vork::Pi / 2;
    s.Feed = 10;
    // Times are in minutes: 1.5 reads 00:01:30 and 125.5 reads 02:05:30.
    s.SegTime = 1.5;
    s.TotalTime = 125.5;
    s.Tool = 3;
    s.Mode = vork::ModeCW;
    auto t = vork::MakeStatusTexts(vork::TakeReadoutValues(s, false, 0));
    EXPECT_EQ(t.mode, "CW    ");
    EXPECT_EQ(t.x, "X1.0000");
    EXPECT_EQ(t.y, "Y-0.5000");
    EXPECT_EQ(t.z, "Z0.2500");
    // With the second argument false, the rotary axes show dashes.
    EXPECT_EQ(t.a + t.b + t.c, "A --B --C --");
    EXPECT_EQ(t.feed, "IPM10.00");
    EXPECT_EQ(t.segmentTime, "00:01:30");
    EXPECT_EQ(t.totalTime, "02:05:30");
    EXPECT_EQ(t.tool, "T3");
    EXPECT_EQ(t.toolShape, "End Mill");

    t = vork::MakeStatusTexts(vork::TakeReadoutValues(s, true));
    // Pi/2 radians reads 90.00 degrees.
    EXPECT_EQ(t.a + " " + t.b + " " + t.c, "A90.00 B0.00 C0.00");

    s.Metric = true;
    // Metric multiplies by 25.4 and drops to three decimals: X of 1 inch reads 25.400, and a feed
    // of 10 reads 254.00 per minute.
    t = vork::MakeStatusTexts(vork::TakeReadoutValues(s, false));
    EXPECT_EQ(t.x, "X25.400");
    EXPECT_EQ(t.feed, "MPM254.00");

    s.Metric = false;
    s.LatheMachine = true;
    // On a lathe the second readout is labelled D and reads 2.0000, twice CurX of 1.
    EXPECT_EQ(vork::MakeStatusTexts(vork::TakeReadoutValues(s, false)).y, "D2.0000");

    const auto coordinates = vork::MakeCoordinateTexts(vork::TakeReadoutValues(s, false));
    // Coordinate texts keep a sign column: a space for positive values, a minus otherwise.
    EXPECT_EQ(coordinates.x + "|" + coordinates.y + "|" + coordinates.z, "X  1.0000|Y -0.5000|Z  0.2500");
    s.Metric = true;
    EXPECT_EQ(vork::MakeCoordinateTexts(vork::TakeReadoutValues(s, false)).x, "X  25.400");
}

TEST(Readouts, ModeNamesAreSixCharacters)
{
    const struct {
        int mode;
        const char* name;
    } cases[] = {{0, "Rapid "}, {1, "Linear"}, {2, "CW    "}, {3, "CCW   "}, {4, "Cycle "}, {5, "Thread"},
                 {6, "      "}, {8, "LCycle"}, {9, "Dwell "}, {10, "RDwell"}, {11, "Preset"}, {12, "Maxrpm"},
                 {13, "      "}, {15, "      "}};
    // Modes without a name, such as 6, 13 and 15, read as six spaces.
    for (const auto& c : cases)
        EXPECT_EQ(vork::ModeName(c.mode), c.name) << c.mode;
}

// Records the x text of each coordinate and status update, so a test can count the updates.
struct RecordingView : vork::ReadoutView {
    bool visible = false;
    std::vector<std::string> coordinates, status;
    bool CoordinateReadoutVisible() const override { return visible; }
    void ShowCoordinates(const vork::ReadoutValues& v) override
    {
        coordinates.push_back(vork::MakeCoordinateTexts(v).x);
    }
    void ShowStatus(const vork::ReadoutValues& v) override { status.push_back(vork::MakeStatusTexts(v).x); }
};

TEST(Readouts, WhenTheyFollowTheRun)
{
    // Status shows when position updates are on or a segment has ended; coordinates show whenever
    // the view says its coordinate readout is visible.
    const struct {
        bool positionUpdate, visible, segmentEnd;
        std::size_t coordinates, status;
    } cases[] = {
        {true, false, false, 0, 1},  {false, false, false, 0, 0}, {false, false, true, 0, 1},
        {false, true, false, 1, 0},  {true, true, false, 1, 1},   {false, true, true, 1, 1},
    };
    for (const auto& c : cases) {
        TRunState s;
        vork::AnalyzerSettings settings;
        settings.positionUpdate = c.positionUpdate;
        RecordingView view;
        view.visible = c.visible;
        vork::RunReadouts readouts(s, settings);
        readouts.UpdateReadouts(c.segmentEnd); // no view: nothing
        readouts.setView(&view);
        readouts.UpdateReadouts(c.segmentEnd);
        EXPECT_EQ(view.coordinates.size(), c.coordinates) << c.positionUpdate << c.visible << c.segmentEnd;
        EXPECT_EQ(view.status.size(), c.status) << c.positionUpdate << c.visible << c.segmentEnd;
    }
}

// The bracket job stops at each tool change: the tool panel then names the new tool
// with its own shape, and the motion file on the disk holds every move once the
// program has ended, before anything closes it.
TEST(Readouts, ToolChangeStopAndEndOfTheBracketJob)
{
    examplerun::ExampleRun example("Mill 1.MCH", "BRACKET.OPF");
    ASSERT_TRUE(example.ready);
    example.copy("BRACKET.TAP");
    struct ToolView : vork::ReadoutView {
        std::string tool, shape;
        bool CoordinateReadoutVisible() const override { return false; }
        void ShowCoordinates(const vork::ReadoutValues&) override {}
        void ShowStatus(const vork::ReadoutValues& v) override
        {
            tool = vork::MakeStatusTexts(v).tool;
            shape = vork::MakeStatusTexts(v).toolShape;
        }
    } view;
    vork::RunSession session(example.machine, example.services, example.folder.path());
    session.readouts().setView(&view);
    session.readouts().setOperations(&example.operations);
    session.settings.sub = true;
    session.settings.tapeDir = example.folder.path();
    session.LoadFile(example.folder.file("BRACKET.TAP"));
    // The shape named for a tool: its mill lookup slot, then that slot's shape.
    const auto shapeOf = [&](int tool) {
        return vork::ToolTypeName(example.operations.CurrentToolShape(example.operations.Tooltoopnum(tool, false)));
    };
    // The two tools must differ in shape, or the check on the panel would prove nothing.
    ASSERT_NE(shapeOf(1), shapeOf(2));
    session.Start(); // to the first tool change
    session.Start(); // through T1 to the change to T2
    EXPECT_EQ(view.tool, "T2");
    EXPECT_EQ(view.shape, shapeOf(2));

    session.settings.skip = true;
    session.Start();
    ASSERT_TRUE(session.state.EndOfProgram);
    const std::size_t onDisk = example.folder.read("VORK.MOT").size();
    EXPECT_GT(onDisk, 4096u);
    ASSERT_TRUE(session.Close());
    // Close must neither add to nor cut what was on disk when the program ended.
    EXPECT_EQ(onDisk, example.folder.read("VORK.MOT").size());
}

} // namespace
