/*
 * Runs the run's drawing and tool-image calls on a background queue. Each public call packs a call
 * number, one whole number and its doubles with hand(), and take() unpacks them on the drawing's
 * thread and makes the same call on the real drawing or tool image. Colour and scale are answered
 * from values kept here, asked of the drawing again only after Settle() has drained the queue.
 * Messages the drawing raises on its own thread are held by DeferredPrompter until the next
 * Settle(), and the Settled wrappers drain the queue before the prompter, fixtures or a new tool's
 * picture touch what is drawn.
 */
#include "analyzer/engine/background_drawing.h"

#include <algorithm>
#include <cstring>

namespace vork {

namespace {

// Set while a call handed over is carried out: a message asked for meanwhile waits.
thread_local bool t_drawingCall = false;

// The most doubles one call carries, and the size of the value area in both hand() and take();
// DrawPathArc uses seven.
constexpr std::size_t MaxValues = 8;

// A call as it is handed over: which, a whole number or flags, and its real arguments.
struct CallHead {
    std::int32_t call;
    // The one whole-number argument: a palette index, line style, plane, or flags (ShowToolImage
    // puts lathe in bit 0 and animate in bit 1).
    std::int32_t number;
};

} // namespace

enum class BackgroundDrawing::Call : std::int32_t {
    Moveto,
    Lineto,
    SetColor,
    Setlinestyle,
    DrawPathArc,
    DrawArrow,
    DrawCross,
    DrawThread,
    Drawlabel,
    ResetExtents,
    SetExtentsToDrawn,
    SetupCanvas,
    SetMeasuring,
    ResetToolImage,
    ForgetLastPosition,
    EraseToolImage,
    ShowToolImage,
};

BackgroundDrawing::BackgroundDrawing(RunDrawing& drawing, ToolImage& toolImage, platform::Prompter* prompter)
    : m_drawing(drawing), m_toolImage(toolImage), m_deferred(prompter), m_keepsPicture(drawing.KeepsPicture())
{
    m_queue.stayAwake(); // the window's event pump settles it every few milliseconds
    m_queue.start();
}

BackgroundDrawing::~BackgroundDrawing()
{
    m_queue.stop();
}

void BackgroundDrawing::Settle()
{
    m_queue.drain();
    m_colorKnown = false;
    m_scaleKnown = false;
    // Held messages are shown after the drain, so those raised by every drained call are included,
    // and they are shown on the caller's thread.
    m_deferred.showHeld();
}

void BackgroundDrawing::hand(Call call, std::int32_t number, std::initializer_list<double> values, std::string_view text)
{
    // Layout: the head, then the doubles in argument order. A Lineto is 8 + 3 × 8 = 32 bytes; the
    // text is passed to the queue separately.
    char bytes[sizeof(CallHead) + MaxValues * sizeof(double)];
    const CallHead head{static_cast<std::int32_t>(call), number};
    std::memcpy(bytes, &head, sizeof head);
    // An empty list is skipped so that memcpy is not handed the list's begin pointer with nothing
    // to copy.
    if (values.size() > 0)
        std::memcpy(bytes + sizeof head, values.begin(), values.size() * sizeof(double));
    m_queue.push(std::string_view(bytes, sizeof head + values.size() * sizeof(double)), text);
}

void BackgroundDrawing::take(void* context, const char* bytes, std::size_t size)
{
    auto& self = *static_cast<BackgroundDrawing*>(context);
    RunDrawing& drawing = self.m_drawing;
    ToolImage& tool = self.m_toolImage;
    CallHead head{};
    std::memcpy(&head, bytes, sizeof head);
    double v[MaxValues] = {};
    // Capped to v's eight doubles, and values not handed over stay 0. A label "abc" arrives as 8 +
    // 32 + 3 = 43 bytes, so valueBytes is 35 and only v[0] to v[3] are read.
    const std::size_t valueBytes = std::min(size - sizeof head, sizeof v);
    std::memcpy(v, bytes + sizeof head, valueBytes);
    const std::int32_t n = head.number;
    // While set, any message the drawing or tool image asks for on this thread is held rather than
    // shown.
    t_drawingCall = true;
    switch (static_cast<Call>(head.call)) {
    case Call::Moveto: drawing.Moveto(v[0], v[1], v[2]); break;
    case Call::Lineto: drawing.Lineto(v[0], v[1], v[2]); break;
    case Call::SetColor: drawing.SetColor(n); break;
    case Call::Setlinestyle: drawing.Setlinestyle(n); break;
    // Rebuilt in the field order DrawPathArc() packs: plane as the number, then centre, radius,
    // start angle, sweep, height and rise.
    case Call::DrawPathArc: drawing.DrawPathArc({n, v[0], v[1], v[2], v[3], v[4], v[5], v[6]}); break;
    case Call::DrawArrow: drawing.DrawArrow(v[0], v[1], v[2], v[3]); break;
    case Call::DrawCross: drawing.DrawCross(v[0], v[1], v[2]); break;
    case Call::DrawThread: drawing.DrawThread(v[0], v[1], v[2], v[3], v[4], n != 0); break;
    case Call::Drawlabel: {
        constexpr std::size_t LabelValues = 4;
        // A label's text starts right after its four doubles and runs to the end of the bytes.
        const std::size_t textStart = sizeof head + LabelValues * sizeof(double);
        drawing.Drawlabel(v[0], v[1], v[2], v[3], std::string(bytes + textStart, size - textStart));
        break;
    }
    case Call::ResetExtents: drawing.Reset_Drawn_Extents(); break;
    case Call::SetExtentsToDrawn: drawing.Set_Extents_To_Drawn(v[0]); break;
    case Call::SetupCanvas: drawing.SetupCanvas(); break;
    case Call::SetMeasuring: drawing.SetMeasuring(n != 0); break;
    case Call::ResetToolImage: tool.ResetToolImage(); break;
    case Call::ForgetLastPosition: tool.ForgetLastPosition(); break;
    case Call::EraseToolImage: tool.EraseToolImage(); break;
    case Call::ShowToolImage: tool.ShowToolImage((n & 1) != 0, v[0], v[1], v[2], (n & 2) != 0); break;
    }
    t_drawingCall = false;
}

void BackgroundDrawing::Moveto(double x, double y, double z) { hand(Call::Moveto, 0, {x, y, z}); }

void BackgroundDrawing::Lineto(double x, double y, double z) { hand(Call::Lineto, 0, {x, y, z}); }

void BackgroundDrawing::SetColor(int paletteIndex)
{
    hand(Call::SetColor, paletteIndex, {});
    // Kept as the colour the drawing will have once this queued call is carried out, so GetColor()
    // need not wait.
    m_color = paletteIndex;
    m_colorKnown = true;
}

int BackgroundDrawing::GetColor() const
{
    // After a Settle() the first call drains the queue and asks the drawing; later calls use the
    // kept colour.
    return keptOr(m_colorKnown, m_color, [&] { return m_drawing.GetColor(); });
}

void BackgroundDrawing::Setlinestyle(int style) { hand(Call::Setlinestyle, style, {}); }

double BackgroundDrawing::Getscale() const
{
    return keptOr(m_scaleKnown, m_scale, [&] { return m_drawing.Getscale(); });
}

void BackgroundDrawing::DrawPathArc(const PathArc& arc)
{
    hand(Call::DrawPathArc, arc.plane,
         {arc.centreFirst, arc.centreSecond, arc.radius, arc.startAngle, arc.sweep, arc.height, arc.rise});
}

void BackgroundDrawing::DrawArrow(double x, double y, double z, double angle)
{
    hand(Call::DrawArrow, 0, {x, y, z, angle});
}

void BackgroundDrawing::DrawCross(double x, double y, double z) { hand(Call::DrawCross, 0, {x, y, z}); }

void BackgroundDrawing::DrawThread(double sx, double sy, double fx, double fy, double lead, bool external)
{
    hand(Call::DrawThread, external ? 1 : 0, {sx, sy, fx, fy, lead});
}

void BackgroundDrawing::Drawlabel(double x, double y, double z, double size, const std::string& text)
{
    hand(Call::Drawlabel, 0, {x, y, z, size}, text);
}

void BackgroundDrawing::Reset_Drawn_Extents() { hand(Call::ResetExtents, 0, {}); }

void BackgroundDrawing::Get_Extents_Drawn(double& x, double& y, double& xx, double& yy, double frame)
{
    // The extents are read from the drawing itself, so everything queued must be drawn first.
    Settle();
    m_drawing.Get_Extents_Drawn(x, y, xx, yy, frame);
}

void BackgroundDrawing::Set_Extents_To_Drawn(double frame)
{
    hand(Call::SetExtentsToDrawn, 0, {frame});
    // The kept scale is dropped: the next Getscale() settles and asks the drawing again.
    m_scaleKnown = false;
}

void BackgroundDrawing::SetupCanvas()
{
    hand(Call::SetupCanvas, 0, {});
    m_scaleKnown = false;
}

// Clearing the display is the window's own work, done on the window's thread.
void BackgroundDrawing::ClearDisplay()
{
    Settle();
    m_drawing.ClearDisplay();
    m_colorKnown = false;
    m_scaleKnown = false;
}

void BackgroundDrawing::SetMeasuring(bool on) { hand(Call::SetMeasuring, on ? 1 : 0, {}); }

void BackgroundDrawing::ResetToolImage() { hand(Call::ResetToolImage, 0, {}); }

void BackgroundDrawing::ForgetLastPosition() { hand(Call::ForgetLastPosition, 0, {}); }

void BackgroundDrawing::EraseToolImage() { hand(Call::EraseToolImage, 0, {}); }

void BackgroundDrawing::ShowToolImage(bool lathe, double x, double y, double z, bool animate)
{
    hand(Call::ShowToolImage, (lathe ? 1 : 0) | (animate ? 2 : 0), {x, y, z});
}

// ---- Messages of the drawing's thread ----

platform::Button BackgroundDrawing::DeferredPrompter::message(const std::string& caption, const std::string& text,
                                                              platform::MessageKind kind, platform::Buttons buttons)
{
    // Off the drawing's thread the message is shown at once; with no prompter it is answered Ok.
    if (!t_drawingCall)
        return m_shown ? m_shown->message(caption, text, kind, buttons) : platform::Button::Ok;
    // The drawing's thread appends here while the caller's thread swaps the list out in
    // showHeld().
    std::lock_guard lock(m_mutex);
    m_held.push_back({caption, text, kind});
    return platform::Button::Ok;
}

bool BackgroundDrawing::DeferredPrompter::inputString(const std::string& caption, const std::string& prompt,
                                                      std::string& value)
{
    // On the drawing's thread nothing is asked and the answer is false, as it is without a
    // prompter.
    return !t_drawingCall && m_shown && m_shown->inputString(caption, prompt, value);
}

void BackgroundDrawing::DeferredPrompter::beep()
{
    if (!t_drawingCall && m_shown)
        m_shown->beep();
}

void BackgroundDrawing::DeferredPrompter::showHeld()
{
    std::vector<Held> held;
    {
        std::lock_guard lock(m_mutex);
        // Swapped out under the lock and shown outside it, so the drawing's thread is never kept
        // waiting while a message box is open.
        held.swap(m_held);
    }
    for (const Held& h : held)
        if (m_shown)
            m_shown->message(h.caption, h.text, h.kind, platform::Buttons::Ok);
}

// ---- Settled services ----

platform::Button SettledPrompter::message(const std::string& caption, const std::string& text,
                                          platform::MessageKind kind, platform::Buttons buttons)
{
    m_drawing.Settle();
    return m_prompter.message(caption, text, kind, buttons);
}

bool SettledPrompter::inputString(const std::string& caption, const std::string& prompt, std::string& value)
{
    m_drawing.Settle();
    return m_prompter.inputString(caption, prompt, value);
}

void SettledFixtures::DrawFixture()
{
    m_drawing.Settle();
    m_fixtures.DrawFixture();
}

void SettledOperations::SetCurrentTIM(int slot)
{
    // The new tool's picture is built only after the queue is drained, since queued tool-image
    // calls draw from it.
    m_drawing.Settle();
    m_operations.SetCurrentTIM(slot);
}

} // namespace vork
