/*
 * Supplies a default for every run service that a caller leaves unset. A heap-held Parts object
 * owns one default of each kind: a drawing that keeps only its pen colour, a tool image and
 * operation table with no operations, the cycle time model, a dialog error reporter, readouts, the
 * data listing, DXF output, an empty fixture display and a prompter-backed number prompt. complete
 * fills each null slot of a given RunServices from these defaults and keeps the finished set in
 * Parts.
 */
#include "analyzer/engine/default_run_services.h"

#include "analyzer/engine/analyzer_routines.h"
#include "analyzer/engine/analyzer_settings.h"
#include "analyzer/engine/cycle_time.h"
#include "analyzer/engine/data_listing.h"
#include "analyzer/engine/dxf_output.h"
#include "math/engine/expression.h"
#include "analyzer/engine/fixture_display.h"
#include "math/engine/mathlib.h"
#include "analyzer/engine/nc_errors.h"
#include "analyzer/engine/operation_table.h"
#include "analyzer/engine/readouts.h"
#include "analyzer/engine/run_state.h"
#include "analyzer/engine/tool_image.h"
#include "platform/numbers.h"

namespace vork {

namespace {

// Keeps the pen colour; draws nowhere.
class NullDrawing : public RunDrawing {
public:
    void Moveto(double, double, double) override {}
    void Lineto(double, double, double) override {}
    // Only the colour survives, so GetColor returns the last SetColor value, or 0 before any.
    void SetColor(int p) override { m_color = p; }
    int GetColor() const override { return m_color; }
    void Setlinestyle(int) override {}
    double Getscale() const override { return 1.0; }
    bool KeepsPicture() const override { return false; }
    void DrawArrow(double, double, double, double) override {}
    void DrawCross(double, double, double) override {}
    void DrawThread(double, double, double, double, double, bool) override {}
    void Drawlabel(double, double, double, double, const std::string&) override {}
    void Reset_Drawn_Extents() override {}
    void Get_Extents_Drawn(double& x, double& y, double& xx, double& yy, double) override { x = y = xx = yy = 0; }
    void Set_Extents_To_Drawn(double) override {}
    void SetupCanvas() override {}
    void ClearDisplay() override {}

private:
    int m_color = 0;
};

} // namespace

struct DefaultRunServices::Parts {
    // Members are built in declaration order, so services already exists when times, dxf and
    // numbers are built from its errors and prompter members; complete later overwrites services
    // with the finished set.
    Parts(TRunState& state, const TMachineSetup& setup, AnalyzerSettings& settings)
        : times(state, setup, services.errors), errors(state, settings), readouts(state, settings),
          listing(state, setup),
          dxf(services.prompter),
          numbers(services.prompter)
    {
    }
    RunServices services; // the completed set these services draw and report through
    NullDrawing drawing;
    // A tool image without a canvas, built by an empty operation table: a run given no
    // table finds no operation for any tool, draws in the next colour and writes no
    // motion records.
    TToolImage picture;
    // Both refer to picture, which is declared above them, so it is built before them and
    // destroyed after them.
    CanvasToolImage toolImage{picture};
    TOperationTable operations{&picture};
    CycleTimeModel times;
    DialogErrorReporter errors;
    RunReadouts readouts;
    TDataListing listing;
    TDxfOutput dxf;
    // An empty fixture table with nowhere to draw.
    FixtureTable fixtureTable;
    // fixtureTable is declared just before, so it outlives the display built on it.
    TFixtureDisplay fixtures{fixtureTable};
    PrompterNumbers numbers;
};

// Parts lives on the heap, so the addresses that complete hands out stay put for as long as the
// Parts object does.
DefaultRunServices::DefaultRunServices(TRunState& state, const TMachineSetup& setup, AnalyzerSettings& settings)
    : m_parts(std::make_unique<Parts>(state, setup, settings))
{
}

DialogErrorReporter& DefaultRunServices::errorReporter() { return m_parts->errors; }

RunReadouts& DefaultRunServices::readouts() { return m_parts->readouts; }

TDxfOutput& DefaultRunServices::dxfOutput() { return m_parts->dxf; }

// Defined here, where Parts is a complete type, so the unique_ptr can destroy it.
DefaultRunServices::~DefaultRunServices() = default;

// Slots the caller filled are kept as given, and each null slot gets the matching default. For
// example, given only a drawing, the result uses that drawing plus the defaults for the nine other
// slots filled here.
RunServices DefaultRunServices::complete(const RunServices& given)
{
    Parts& p = *m_parts;
    RunServices s = given;
    // Replaces a slot only when it is null, so a caller's own service is never overridden.
    const auto fill = [](auto*& slot, auto* own) {
        if (!slot)
            slot = own;
    };
    fill(s.drawing, static_cast<RunDrawing*>(&p.drawing));
    fill(s.toolImage, static_cast<ToolImage*>(&p.toolImage));
    fill(s.operations, static_cast<OperationTable*>(&p.operations));
    fill(s.times, static_cast<TimeModel*>(&p.times));
    fill(s.errors, static_cast<ErrorReporter*>(&p.errors));
    fill(s.readouts, static_cast<Readouts*>(&p.readouts));
    fill(s.listing, static_cast<DataListing*>(&p.listing));
    fill(s.dxf, static_cast<DxfOutput*>(&p.dxf));
    fill(s.fixtures, static_cast<FixtureDisplay*>(&p.fixtures));
    fill(s.numbers, static_cast<NumberPrompt*>(&p.numbers));
    p.services = s;
    return s;
}

} // namespace vork
