#pragma once
// The run's drawing and tool image, carried out on a thread of their own while the run
// goes on: each call is handed over with its arguments, and the drawing's thread makes
// the same calls on the drawing and the tool image in the same order, so that the
// picture and the display file are what the calls made one by one would leave.
//
// Whoever else touches the drawing, its canvas or the tool image (a repaint, a message
// box, a menu command in the event pump, a new tool's picture) first waits with Settle()
// until everything handed over is drawn. The run settles whenever it pauses.
#include "analyzer/engine/run_services.h"
#include "platform/background_queue.h"
#include "platform/host.h"

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vork {

class BackgroundDrawing : public RunDrawing, public ToolImage {
public:
    // prompter: where a message the drawing gives on its thread (a display file that
    // cannot be written) is shown, on the caller's thread at the next Settle().
    BackgroundDrawing(RunDrawing& drawing, ToolImage& toolImage, platform::Prompter* prompter);
    ~BackgroundDrawing() override;

    // The prompter to give the drawing: a message asked for on the drawing's thread waits
    // for the next Settle(); one asked for on any other thread is shown at once.
    platform::Prompter& drawingPrompter() { return m_deferred; }

    // Until everything handed over is drawn. The colour and scale are asked of the
    // drawing again next time, since whoever touches it meanwhile may change them.
    void Settle() override;

    // ---- RunDrawing ----
    void Moveto(double x, double y, double z) override;
    void Lineto(double x, double y, double z) override;
    void SetColor(int paletteIndex) override;
    int GetColor() const override;
    void Setlinestyle(int style) override;
    double Getscale() const override;
    void DrawPathArc(const PathArc& arc) override;
    bool KeepsPicture() const override { return m_keepsPicture; }
    void DrawArrow(double x, double y, double z, double angle) override;
    void DrawCross(double x, double y, double z) override;
    void DrawThread(double sx, double sy, double fx, double fy, double lead, bool external) override;
    void Drawlabel(double x, double y, double z, double size, const std::string& text) override;
    void Reset_Drawn_Extents() override;
    void Get_Extents_Drawn(double& x, double& y, double& xx, double& yy, double frame) override;
    void Set_Extents_To_Drawn(double frame) override;
    void SetupCanvas() override;
    void ClearDisplay() override;
    void SetMeasuring(bool on) override;

    // ---- ToolImage ----
    void ResetToolImage() override;
    void ForgetLastPosition() override;
    void EraseToolImage() override;
    void ShowToolImage(bool lathe, double x, double y, double z, bool animate) override;

private:
    enum class Call : std::int32_t;

    // Holds the messages of the drawing's thread for the caller's.
    class DeferredPrompter : public platform::Prompter {
    public:
        explicit DeferredPrompter(platform::Prompter* shown) : m_shown(shown) {}
        platform::Button message(const std::string& caption, const std::string& text, platform::MessageKind kind,
                                 platform::Buttons buttons) override;
        bool inputString(const std::string& caption, const std::string& prompt, std::string& value) override;
        void beep() override;
        // Shows what the drawing's thread asked for; on the caller's thread, settled.
        void showHeld();

    private:
        struct Held {
            std::string caption, text;
            platform::MessageKind kind;
        };
        platform::Prompter* m_shown;
        std::mutex m_mutex;
        std::vector<Held> m_held;
    };

    void hand(Call call, std::int32_t number, std::initializer_list<double> values, std::string_view text = {});
    // On the drawing's thread: one call handed over.
    static void take(void* drawing, const char* bytes, std::size_t size);
    void settle() const { const_cast<BackgroundDrawing*>(this)->Settle(); }
    // The answer kept here, else the drawing's, asked once everything before is drawn.
    template <typename T, typename Ask>
    T keptOr(bool& known, T& kept, Ask ask) const
    {
        if (!known) {
            settle();
            kept = ask();
            known = true;
        }
        return kept;
    }

    RunDrawing& m_drawing;
    ToolImage& m_toolImage;
    DeferredPrompter m_deferred;
    const bool m_keepsPicture;
    // What the drawing would answer, kept here while only calls handed over change it.
    mutable bool m_colorKnown = false;
    mutable int m_color = 0;
    mutable bool m_scaleKnown = false;
    mutable double m_scale = 1.0;
    platform::BackgroundQueue m_queue{take, this};
};

// The run's event pump, prompter, fixtures and operation table, each settling the
// background drawing before it lets the window (or a new tool's picture) touch what the
// drawing's thread draws on.
class SettledPrompter : public platform::Prompter {
public:
    SettledPrompter(platform::Prompter& prompter, BackgroundDrawing& drawing) : m_prompter(prompter), m_drawing(drawing) {}
    platform::Button message(const std::string& caption, const std::string& text, platform::MessageKind kind,
                             platform::Buttons buttons) override;
    bool inputString(const std::string& caption, const std::string& prompt, std::string& value) override;
    void beep() override { m_prompter.beep(); }

private:
    platform::Prompter& m_prompter;
    BackgroundDrawing& m_drawing;
};

class SettledFixtures : public FixtureDisplay {
public:
    SettledFixtures(FixtureDisplay& fixtures, BackgroundDrawing& drawing) : m_fixtures(fixtures), m_drawing(drawing) {}
    void DrawFixture() override;

private:
    FixtureDisplay& m_fixtures;
    BackgroundDrawing& m_drawing;
};

class SettledOperations : public OperationTable {
public:
    SettledOperations(OperationTable& operations, BackgroundDrawing& drawing)
        : m_operations(operations), m_drawing(drawing)
    {
    }
    int Tooltoopnum(double tool, bool lathe) const override { return m_operations.Tooltoopnum(tool, lathe); }
    int CurrentOpcolor(int slot) const override { return m_operations.CurrentOpcolor(slot); }
    // Builds the new tool's picture, which the drawing's thread draws from.
    void SetCurrentTIM(int slot) override;
    int OperationNumber(int slot) const override { return m_operations.OperationNumber(slot); }
    OperationHome Home(int slot) const override { return m_operations.Home(slot); }

private:
    OperationTable& m_operations;
    BackgroundDrawing& m_drawing;
};

} // namespace vork
