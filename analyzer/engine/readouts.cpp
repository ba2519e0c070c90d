/*
 * Turns the run state into readout texts. TakeReadoutValues copies the shown fields out of
 * TRunState, and MakeStatusTexts and MakeCoordinateTexts format that copy in inches (four
 * decimals) or millimetres (three), with rotary angles in degrees. RunReadouts::UpdateReadouts
 * ties these together: it uses the run state and settings it was built with, looks up the tool
 * shape through the operation table when one is set, and hands one snapshot to the view's
 * coordinate and status readouts.
 */
#include "analyzer/engine/readouts.h"

#include "analyzer/engine/analyzer_routines.h"
#include "analyzer/engine/analyzer_settings.h"
#include "analyzer/engine/operation_table.h"
#include "analyzer/engine/run_state.h"
#include "analyzer/engine/tool_image.h"
#include "platform/numbers.h"

namespace vork {

namespace {
constexpr double MillimetresPerInch = 25.4;
constexpr double DegreesPerRadian = 57.29577951308232;
// Width that each coordinate number is right-aligned to in the coordinate readout.
constexpr std::size_t ReadoutField = 8;

struct Units {
    double factor;
    int decimals;
};

// Stored values are inches: metric scales them by 25.4 and shows three decimals, inch mode keeps
// them as they are with four.
Units unitsOf(bool metric)
{
    return metric ? Units{MillimetresPerInch, 3} : Units{1.0, 4};
}

// Pads on the left up to eight characters, for example "1.2345" becomes "  1.2345"; longer text is
// returned whole, not cut.
std::string inField(std::string text)
{
    if (text.size() < ReadoutField)
        text.insert(0, ReadoutField - text.size(), ' ');
    return text;
}
} // namespace

// Every name is six characters so that the status readout keeps its width; any mode not listed
// shows six spaces.
std::string ModeName(int mode)
{
    switch (mode) {
    case ModeRapid:
        return "Rapid ";
    case ModeLinear:
        return "Linear";
    case ModeCW:
        return "CW    ";
    case ModeCCW:
        return "CCW   ";
    case ModeCycle:
        return "Cycle ";
    case ModeThread:
        return "Thread";
    case ModeLatheCycle:
        return "LCycle";
    case ModeDwell:
        return "Dwell ";
    case ModeRevDwell:
        return "RDwell";
    case ModePreset:
        return "Preset";
    case 12:
        return "Maxrpm";
    default:
        return "      ";
    }
}

// A snapshot, so both readouts show the same moment; useRotary and toolShape are not in the run
// state and come from the caller.
ReadoutValues TakeReadoutValues(const TRunState& s, bool useRotary, int toolShape)
{
    ReadoutValues v;
    v.mode = s.Mode;
    v.x = s.CurX;
    v.y = s.CurY;
    v.z = s.CurZ;
    v.a = s.RotA;
    v.b = s.RotB;
    v.c = s.RotC;
    v.feed = s.Feed;
    v.segmentTime = s.SegTime;
    v.totalTime = s.TotalTime;
    v.tool = s.Tool;
    v.toolShape = toolShape;
    v.metric = s.Metric;
    v.lathe = s.LatheMachine;
    v.useRotary = useRotary;
    return v;
}

StatusReadoutTexts MakeStatusTexts(const ReadoutValues& v)
{
    // For example, metric with x = 1.0 inch gives 25.4 shown with three decimals after "X".
    const Units u = unitsOf(v.metric);
    const auto value = [&](double x) { return platform::formatFixed(x * u.factor, u.decimals); };
    StatusReadoutTexts t;
    t.mode = ModeName(v.mode);
    t.x = "X" + value(v.x);
    // On a lathe the second readout is the diameter, twice X, in place of Y: x = 0.75 inch in inch
    // mode shows "D" with 1.5000.
    t.y = v.lathe ? "D" + value(2 * v.x) : "Y" + value(v.y);
    t.z = "Z" + value(v.z);
    // Angles are held in radians and shown in degrees with two decimals in either unit system;
    // without rotary axes each shows a placeholder instead.
    if (v.useRotary) {
        t.a = "A" + platform::formatFixed(v.a * DegreesPerRadian, 2);
        t.b = "B" + platform::formatFixed(v.b * DegreesPerRadian, 2);
        t.c = "C" + platform::formatFixed(v.c * DegreesPerRadian, 2);
    } else {
        t.a = "A --";
        t.b = "B --";
        t.c = "C --";
    }
    // Millimetres per minute in metric mode, as the data listing shows the feed.
    t.feed = v.metric ? "MPM" + platform::formatFixed(v.feed * MillimetresPerInch, 2)
                      : "IPM" + platform::formatFixed(v.feed, 2);
    t.segmentTime = MinutesToHMS(v.segmentTime);
    t.totalTime = MinutesToHMS(v.totalTime);
    t.tool = "T" + std::to_string(v.tool);
    t.toolShape = ToolTypeName(v.toolShape);
    return t;
}

CoordinateReadoutTexts MakeCoordinateTexts(const ReadoutValues& v)
{
    const Units u = unitsOf(v.metric);
    // Same scaling as the status texts, but each number is right-aligned in an eight-character
    // field so that the columns stay put.
    const auto value = [&](double x) { return inField(platform::formatFixed(x * u.factor, u.decimals)); };
    return {"X" + value(v.x), "Y" + value(v.y), "Z" + value(v.z)};
}

RunReadouts::RunReadouts(const TRunState& state, const AnalyzerSettings& settings)
    : m_state(state), m_settings(settings)
{
}

void RunReadouts::UpdateReadouts(bool segmentEnd)
{
    // With no view attached nothing is computed.
    if (!m_view)
        return;
    const bool coordinates = m_view->CoordinateReadoutVisible();
    // Coordinates refresh whenever their readout is visible; the status readout refreshes on every
    // call only when positionUpdate is set, otherwise only at a segment end.
    const bool status = m_settings.positionUpdate || segmentEnd;
    if (!coordinates && !status)
        return;
    // The shape of the tool whose number is shown: at a tool change that is the new
    // tool, while the segment's operation is still the last one's.
    const int shape = m_operations ? m_operations->CurrentToolShape(
                                         m_operations->Tooltoopnum(m_state.Tool, m_state.LatheMachine))
                                   : NoToolShape;
    const ReadoutValues values = TakeReadoutValues(m_state, m_settings.useRotary, shape);
    if (coordinates)
        m_view->ShowCoordinates(values);
    if (status)
        m_view->ShowStatus(values);
}

} // namespace vork
