/*
 * Draws the drawing window's figures through Trwindow's Moveto, Lineto and SetColor: arrowheads,
 * the axis symbol, arcs as chords, crosses, text labels, rulers and thread zig-zags. Each figure
 * fixes its size in paper units and divides by Getscale() to get world units, so it looks the same
 * at any zoom. Free helpers turn a scale into ruler spacing and arc step angles. ArcTurnOf keeps
 * the cosine and sine of recent chord turns, separately for each thread.
 */
#include "analyzer/engine/figures.h"

#include "analyzer/engine/drawing.h"
#include "math/engine/mathlib.h"
#include "platform/numbers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <bit>
#include <cstdint>

namespace vork {

namespace {

// Radians per degree.
constexpr double Degree = Pi / 180.0;
// Colours of the axis symbol: X red, Y lime, Z blue.
constexpr int AxisColorX = 12;
constexpr int AxisColorY = 10;
constexpr int AxisColorZ = 9;
// A ruler never draws more ticks than this, whatever the window.
constexpr int MaxRulerTicks = 20000;
// A thread is drawn as a zig-zag of at most this many half pitches; finer ones as a line.
constexpr double MaxThreadHalfPitches = 20000.0;
// An arc is drawn with at most this many steps.
constexpr double MaxArcSteps = 3600.0;

} // namespace

// Rows are scanned from the largest bound down, and the first one the scale exceeds wins. Example:
// scale 0.5 is not above 100, 50, 10 or 0.75 but is above 0.25, giving ticks of 1 with a label
// every 2 ticks. A scale at or below 0.015625, zero or negative included, falls to the last
// return: ticks of 100, each one labelled.
RulerSpacing RulerTicks(double scale)
{
    struct Row {
        double above; // the row holds scales above this, up to the previous row's bound
        double tick;
        int labelEvery;
    };
    static constexpr std::array<Row, 9> rows{{
        {100, 0.002, 5},
        {50, 0.01, 5},
        {10, 0.2, 8},
        {0.75, 0.25, 4},
        {0.25, 1, 2},
        {0.125, 5, 3},
        {0.0625, 10, 6},
        {0.03125, 50, 2},
        {0.015625, 50, 1},
    }};
    for (const Row& row : rows) {
        if (scale > row.above)
            return {row.tick, row.labelEvery};
    }
    return {100, 1};
}

double ArcStepAngle(double scale, double radius)
{
    // scale * radius is the radius in paper units; above 2 the step halves. Example: scale 0.5 and
    // radius 5 give 2.5, so the step is 2.5 degrees.
    return (scale * radius > 2.0 ? 2.5 : 5.0) * Degree;
}

// Arcs turn by one of four angles, two each way, and a program's arcs mostly alternate
// between them; the cosine and sine of the last few are kept.
ArcTurn ArcTurnOf(double turn)
{
    // Matched bit for bit: -0 is not 0 to the sine.
    struct Kept {
        bool used = false;
        std::uint64_t turn = 0;
        ArcTurn value;
    };
    // thread_local, so each thread has its own four slots and needs no lock.
    thread_local std::array<Kept, 4> kept;
    thread_local std::size_t oldest = 0;
    const auto bits = std::bit_cast<std::uint64_t>(turn);
    for (const Kept& k : kept) {
        if (k.used && k.turn == bits)
            return k.value;
    }
    // On a miss the oldest slot is overwritten in turn: the fifth distinct turn replaces the first
    // one kept.
    Kept& k = kept[oldest];
    oldest = (oldest + 1) % kept.size();
    k = {true, bits, {std::cos(turn), std::sin(turn)}};
    return k.value;
}

double ArcChordStep(double scale, double radius)
{
    // Half the step is the arc cosine of 1 minus the sagitta over the paper radius. Example: scale
    // 1 and radius 1 give acos(0.995), about 0.1 rad, so a step near 0.2 rad (11.5 degrees), below
    // the 20-degree cap.
    const double step = 2 * ArcCosine(1 - 0.005 / (scale * radius));
    return std::min(step, 20 * Degree);
}

void Trwindow::setBackgroundOrContrast(Canvas& canvas, bool background)
{
    // When background agrees with BlackScreen the colour is black, otherwise white. Draw_Axis
    // passes eraseit, so an erase paints in the screen's own colour and a draw in the contrasting
    // one.
    const bool black = background == BlackScreen;
    SetColor(canvas, black ? PaletteBlack : PaletteWhite);
}

void Trwindow::DrawArrow(Canvas& canvas, double x, double y, double z, double angle)
{
    // NoAngle marks a move with no direction, and nothing is drawn for it.
    if (IsNearZero(angle - NoAngle))
        return;
    const double s = Getscale();
    // Barbs are 0.125 paper units long at any zoom.
    const double l = 0.125 / s;
    Setlinestyle(canvas, 0);
    const auto barb = [&](double spread) {
        const double at = angle + spread;
        // In the lathe view z runs across and x up, so the angle is measured from z toward x.
        if (LatheMode)
            Lineto(canvas, x + l * std::sin(at), y, z + l * std::cos(at));
        else
            Lineto(canvas, x + l * std::cos(at), y + l * std::sin(at), z);
    };
    // Each barb lies 10 degrees off the reverse direction. From wherever the pen stands, lines run
    // to one barb end, across to the other and back to (x, y, z); with the pen at the tip this
    // closes a triangle.
    barb(170 * Degree);
    barb(-170 * Degree);
    Lineto(canvas, x, y, z);
}

void Trwindow::Draw_Axis(Canvas& canvas, bool eraseit)
{
    const double s = Getscale();
    // Paper sizes divided by the scale: shafts 1 long, heads 0.2 long and a third of that wide,
    // the X and Z letters 1.2 from the origin.
    const double L = 1 / s;
    const double h = 0.2 / s;
    const double w = h / 3;
    const double f = 0.0625 / s;
    const double g = 0.09375 / s;
    const double m = 1.2 / s;
    Setlinestyle(canvas, 0);
    canvas.setPenWidth(3);
    setBackgroundOrContrast(canvas, eraseit);
    // When erasing, every colour change is skipped, so the whole symbol is drawn in the background
    // colour set just before.
    const auto axisColor = [&](int index) {
        if (!eraseit)
            SetColor(canvas, index);
    };

    axisColor(AxisColorX);
    Moveto(canvas, 0, 0, 0);
    Lineto(canvas, L, 0, 0);
    Lineto(canvas, L - h, w, 0);
    Lineto(canvas, L - h, -w, 0);
    Lineto(canvas, L, 0, 0);
    // Two crossed strokes beyond the X arrow's tip form the letter X.
    Moveto(canvas, m - f, g, 0);
    Lineto(canvas, m + f, -g, 0);
    Moveto(canvas, m + f, g, 0);
    Lineto(canvas, m - f, -g, 0);

    axisColor(AxisColorY);
    const double k = -0.2 / s;
    Moveto(canvas, 0, 0, 0);
    Lineto(canvas, 0, L, 0);
    Lineto(canvas, -w, L - h, 0);
    Lineto(canvas, w, L - h, 0);
    Lineto(canvas, 0, L, 0);
    // A V on a downward stem forms the letter Y beside the top of the Y arrow.
    Moveto(canvas, k - f, L + g, 0);
    Lineto(canvas, k, L, 0);
    Lineto(canvas, k + f, L + g, 0);
    Moveto(canvas, k, L, 0);
    Lineto(canvas, k, L - g, 0);

    axisColor(AxisColorZ);
    Moveto(canvas, 0, 0, 0);
    Lineto(canvas, 0, 0, L);
    // Only in ThreeDMode does the Z shaft get a head: two triangles, one in the XZ plane and one
    // in the YZ plane.
    if (ThreeDMode) {
        Lineto(canvas, w, 0, L - h);
        Lineto(canvas, -w, 0, L - h);
        Lineto(canvas, 0, 0, L);
        Lineto(canvas, 0, w, L - h);
        Lineto(canvas, 0, -w, L - h);
        Lineto(canvas, 0, 0, L);
    }
    // Three strokes form the letter Z at height m.
    Moveto(canvas, -f, g, m);
    Lineto(canvas, f, g, m);
    Lineto(canvas, -f, -g, m);
    Lineto(canvas, f, -g, m);

    // The pen width goes back to 1 for the drawing that follows; the colour stays the last one
    // set.
    canvas.setPenWidth(1);
}

void Trwindow::DrawArc(Canvas& canvas, double x, double y, double radius, double startAngle,
                       double finishAngle, double z, double deltaZ, bool ccw)
{
    // A radius at or below the tolerance draws nothing and leaves the pen where it was.
    if (radius <= NearZeroTolerance)
        return;
    const double s = Getscale();
    double step = ArcChordStep(s, radius);

    const Pen savedPen = canvas.pen();
    // A dashed or dotted pen is drawn with a solid pen over steps that are alternately drawn and
    // skipped, so each step stands for one dash.
    const bool emulated = savedPen.style != PenStyle::Solid;
    if (emulated) {
        const double dash = savedPen.style == PenStyle::Dot ? 0.05 : 0.15;
        // Example: a dotted pen at scale 1 and radius 0.5 gives 0.05 / 1 / 0.5 = 0.1 rad, about
        // 5.7 degrees per dash, inside the 1 to 30 degree clamp.
        step = std::clamp(dash / s / radius, 1 * Degree, 30 * Degree);
        canvas.setPenStyle(PenStyle::Solid);
    }
    const auto pointAt = [&](double angle, double height) {
        return std::array<double, 3>{x + radius * std::cos(angle), y + radius * std::sin(angle), height};
    };

    auto start = pointAt(startAngle, z);
    Moveto(canvas, start[0], start[1], start[2]);
    // An arc under 0.005 paper units in radius is only a move to its start, after which the pen is
    // restored.
    if (s * radius < 0.005) {
        canvas.setPen(savedPen);
        return;
    }

    // The angles are unwrapped so the sweep runs the arc's way. Example: counter-clockwise from
    // 350 to 10 degrees puts the finish at 370, a sweep of 20 degrees.
    if (!ccw && startAngle < finishAngle)
        startAngle += TwoPi;
    if (ccw && startAngle > finishAngle)
        finishAngle += TwoPi;
    double sweep = ccw ? finishAngle - startAngle : startAngle - finishAngle;
    // Equal start and finish angles mean a full circle.
    if (IsNearZero(sweep))
        sweep = TwoPi;
    if (!emulated) {
        // Counted within the bound on steps, so that no count runs past its type.
        long long n = platform::roundHalfEven(std::min(sweep / step, MaxArcSteps));
        // A count of 0 becomes 1 and an odd count rises by one, 7 to 8; the step is then the sweep
        // divided evenly by n.
        if (n == 0 || n % 2 != 0)
            ++n;
        step = sweep / static_cast<double>(n);
        if (IsNearZero(step))
            step = 0.1 * Degree;
    }
    // However large the sweep, the number of steps stays bounded.
    step = std::max(step, std::fabs(sweep) / MaxArcSteps);
    // The helix rise is shared out over the whole steps, at least one, so a tiny sweep still
    // climbs.
    const double stepCount = std::max(1.0, std::trunc(sweep / step));
    const double dz = IsNearZero(deltaZ) ? 0.0 : deltaZ / stepCount;
    // Start and finish still coinciding after unwrapping is the full-circle case: the finish moves
    // one turn the arc's way, so the loop runs round once.
    if (IsNearZero(startAngle - finishAngle))
        finishAngle += ccw ? TwoPi : -TwoPi;

    const double direction = ccw ? 1.0 : -1.0;
    // passed ends the loop once an angle goes beyond the finish in the arc's direction.
    const auto passed = [&](double angle) { return ccw ? angle > finishAngle : angle < finishAngle; };
    // The last step ends exactly at the finish; steps within rounding of it are left to it.
    const auto atFinish = [&](double angle) { return std::fabs(angle - finishAngle) < 1e-9; };
    double height = z;
    double previous = startAngle;
    bool drawStep = false;
    for (long long i = 1;; ++i) {
        // Each angle is computed from i rather than summed, so rounding does not build up over
        // many steps.
        const double angle = startAngle + direction * static_cast<double>(i) * step;
        // For a solid arc, an angle within 1e-9 of the finish is left to the closing line after
        // the loop; a dashed arc keeps it.
        if (passed(angle) || (!emulated && atFinish(angle)))
            break;
        if (!emulated) {
            height += dz;
            const auto p = pointAt(angle, height);
            Lineto(canvas, p[0], p[1], p[2]);
            continue;
        }
        // Dashed steps alternate, starting with a move: each drawn dash is filled with 1-degree
        // chords from the previous angle, then a chord to the step's end.
        if (drawStep) {
            const auto degrees = static_cast<long long>(std::fabs(angle - previous) / Degree);
            for (long long k = 1; k <= degrees; ++k) {
                const auto p = pointAt(previous + direction * static_cast<double>(k) * Degree, height);
                Lineto(canvas, p[0], p[1], p[2]);
            }
            const auto p = pointAt(angle, height);
            Lineto(canvas, p[0], p[1], p[2]);
        } else {
            // The height climbs only on the skipped steps, so each drawn dash stays level.
            height += dz;
            const auto p = pointAt(angle, height);
            Moveto(canvas, p[0], p[1], p[2]);
        }
        drawStep = !drawStep;
        previous = angle;
    }
    // A dashed arc ends with its last dash and the saved pen back, and draws no closing line.
    if (emulated) {
        canvas.setPen(savedPen);
        return;
    }
    // The closing line reaches the exact finish point at height z + deltaZ, whatever rounding the
    // steps left.
    const auto finish = pointAt(finishAngle, z + deltaZ);
    Lineto(canvas, finish[0], finish[1], finish[2]);
}

void Trwindow::DrawCross(Canvas& canvas, double x, double y, double z)
{
    // Arms reach 0.035 paper units from the centre, and the pen ends back at the centre.
    const double e = 0.035 / Getscale();
    if (LatheMode) {
        // The lathe view shows z across and x up.
        Moveto(canvas, x - e, y, z - e);
        Lineto(canvas, x + e, y, z + e);
        Moveto(canvas, x + e, y, z - e);
        Lineto(canvas, x - e, y, z + e);
    } else {
        Moveto(canvas, x - e, y - e, z);
        Lineto(canvas, x + e, y + e, z);
        Moveto(canvas, x - e, y + e, z);
        Lineto(canvas, x + e, y - e, z);
    }
    Moveto(canvas, x, y, z);
}

namespace {

Font labelFont(double size, double c, Rgb color)
{
    Font font;
    font.name = "Arial";
    // The pixel size is |size * c| rounded half to even and clamped to 1..10000, so a zero or huge
    // size still gives a usable font.
    const long long pixels = platform::roundHalfEven(std::fabs(size * c));
    font.pixelSize = static_cast<int>(std::clamp<long long>(pixels, 1, 10000));
    font.color = color;
    return font;
}

} // namespace

void Trwindow::Drawlabel(Canvas& canvas, double x, double y, double z, double size, const std::string& text)
{
    // A label whose anchor lies outside clb to crb in x or cbb to ctb in y is skipped entirely,
    // and the pen does not move.
    if (!(clb <= x && x <= crb && cbb <= y && y <= ctb))
        return;
    Moveto(canvas, x, y, z);
    // While measuring, only the pen position takes part; no text is drawn.
    if (m_measuring)
        return;
    canvas.setFont(labelFont(size, c, PaletteColor(Pencolor)));
    const PixelPoint at = canvas.penPos();
    canvas.textOut(at.x, at.y, text);
}

double Trwindow::TextWidthWorld(Canvas& canvas, const std::string& text, double size)
{
    canvas.setFont(labelFont(size, c, PaletteColor(Pencolor)));
    const double pixels = canvas.textWidth(text);
    // The pixel width is divided by a to give world units; when a is near zero the pixel count is
    // returned as it is.
    return IsNearZero(a) ? pixels : pixels / a;
}

void Trwindow::DrawRuler(Canvas& canvas, double xPos, double yPos, double zPos, bool eraseit)
{
    const double s = Getscale();
    Setlinestyle(canvas, 0);
    const int rememberedColor = Pencolor;
    setBackgroundOrContrast(canvas, eraseit);
    // The brush takes the screen's background colour, behind the label text.
    canvas.setBrushColor(PaletteColor(BlackScreen ? PaletteBlack : PaletteWhite));

    const double width = s * (extxx - extx);
    const double height = s * (extyy - exty);
    // rulerAt puts a ruler 0.1 paper units inside the low edge. When that edge lies more than 0.1
    // below zero, the ruler goes to the world origin, or paperSize in from the edge if the origin
    // is farther away than that.
    const auto rulerAt = [&](double low, double paperSize) {
        if (s * low < -0.1)
            return std::fabs(s * low) > paperSize ? low + paperSize / s : 0.0;
        return low + 0.1 / s;
    };
    const double rx = rulerAt(extx, width - 0.375);
    const double ry = rulerAt(exty, height - 0.75);

    const RulerSpacing spacing = RulerTicks(s);
    const double T = spacing.tick;
    const int N = spacing.labelEvery;
    const double tick = 0.05 / s;
    const double labelSize = 0.1 / s;

    // Horizontal ruler along y = ry.
    const double x0 = static_cast<double>(platform::roundHalfEven(extx)) - N * T;
    // The first tick lies N ticks before the rounded low extent, and labels fall every N ticks
    // from one tick after that extent. Example: extx 3.4, T 1 and N 2 give x0 = 1 and labels at 4,
    // 6, 8.
    Moveto(canvas, x0, ry, 0);
    int counter = 0;
    // The loop stops at the first tick past the high extent, or after MaxRulerTicks ticks,
    // whichever comes first.
    for (int i = 1; i <= MaxRulerTicks; ++i) {
        const double x = x0 + i * T;
        Lineto(canvas, x, ry, 0);
        // Each tick is a short stroke down and up through the ruler line, then back onto it.
        Lineto(canvas, x, ry - tick, 0);
        Lineto(canvas, x, ry + tick, 0);
        if (counter == N) {
            const std::string label = platform::formatFixed(x, 3);
            // A labelled tick is drawn longer, to 0.15 paper units, with its text centred on it at
            // 0.19.
            Lineto(canvas, x, ry + 0.15 / s, 0);
            Drawlabel(canvas, x - TextWidthWorld(canvas, label, labelSize) / 2, ry + 0.19 / s, 0, labelSize, label);
            Moveto(canvas, x, ry + tick, 0);
            counter = 0;
        }
        Lineto(canvas, x, ry, 0);
        ++counter;
        if (x > extxx)
            break;
    }

    // Vertical ruler along x = rx.
    const double y0 = static_cast<double>(platform::roundHalfEven(exty)) - N * T;
    Moveto(canvas, rx, y0, 0);
    counter = 0;
    for (int i = 1; i <= MaxRulerTicks; ++i) {
        const double y = y0 + i * T;
        Lineto(canvas, rx, y, 0);
        Lineto(canvas, rx - tick, y, 0);
        Lineto(canvas, rx + tick, y, 0);
        if (counter == N) {
            const std::string label = platform::formatFixed(y, 3);
            Lineto(canvas, rx + 0.15 / s, y, 0);
            Drawlabel(canvas, rx + 0.19 / s, y + 0.075, 0, labelSize, label);
            Moveto(canvas, rx + tick, y, 0);
            counter = 0;
        }
        Lineto(canvas, rx, y, 0);
        ++counter;
        if (y > extyy)
            break;
    }

    // After both rulers the pen returns to the caller's position and colour.
    Moveto(canvas, xPos, yPos, zPos);
    SetColor(canvas, rememberedColor);
}

void Trwindow::DrawThread(Canvas& canvas, double sx, double sy, double fx, double fy, double lead, bool external)
{
    Setlinestyle(canvas, 0);
    // The sign of the lead is dropped.
    lead = std::fabs(lead);
    const double halfPitch = lead / 2;
    // A point of the lathe view at (across, up) = (z, x) is drawn at world (x, 0, z).
    const auto lineTo = [&](double across, double up) { Lineto(canvas, up, 0, across); };
    // A zero lead, or a thread longer than MaxThreadHalfPitches half pitches, becomes a single
    // line to the end point.
    if (IsNearZero(halfPitch) || (sx - fx) / halfPitch > MaxThreadHalfPitches) {
        lineTo(fx, fy);
        return;
    }
    // A flank at 30 degrees to the vertical gives a depth of halfPitch / tan 30°: a lead of 0.1
    // gives a half pitch of 0.05 and a depth of about 0.0866.
    const double h = halfPitch / std::tan(30 * Degree);
    // Steps run toward smaller across values, so the thread goes from sx down to fx.
    const double step = -halfPitch;
    // taper is the change of the straight start-to-end line per half pitch. Example: from (2, 0.5)
    // to (0, 0.3) with a half pitch of 0.05 gives 0.2 / 2 * 0.05 = 0.005, which lowers each half
    // step by 0.005.
    const double taper = IsNearZero(fy - sy) ? 0.0 : (sy - fy) / (sx - fx) * halfPitch;
    // An external thread's points stand outward by h, an internal thread's inward.
    const double outward = external ? h : -h;
    double x = sx + step;
    double y = sy + outward - taper;
    // Each pass draws one point outward, then one back in. The final line goes to the exact end
    // point, which need not fall on a whole pitch.
    while (x > fx) {
        lineTo(x, y);
        x += step;
        y = y - outward - taper;
        lineTo(x, y);
        x += step;
        y = y + outward - taper;
    }
    lineTo(fx, fy);
}

} // namespace vork
