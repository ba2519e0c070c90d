/*
 * Builds the analyzer's main window and wires it to a single run session. The window owns the
 * drawing canvas and display file, and wraps the drawing, prompter, fixtures and operations in
 * background-drawing adapters that the session gets as its services. A run's block loop calls back
 * into RunEventPump, which only occasionally settles the drawing and lets window events through.
 * Start, Single and AutoFit lock the run-sensitive actions for as long as the control reports a
 * run. Settings and recent-file lists are read from the INI in the constructor and written once,
 * by whichever of closeEvent or the destructor comes first.
 */
#include "analyzer/ui/main_window.h"

#include "analyzer/engine/analyzer_routines.h"
#include "analyzer/engine/dxf_output.h"
#include "analyzer/ui/about_box.h"
#include "analyzer/ui/code_list_view.h"
#include "analyzer/ui/color_picker.h"
#include "analyzer/ui/drawing_area.h"
#include "analyzer/ui/live_refresh.h"
#include "analyzer/ui/window_commands.h"
#include "analyzer/ui/run_feedback.h"
#include "analyzer/ui/settings_dialog.h"
#include "analyzer/ui/three_d_setup_dialog.h"
#include "platform/paths.h"
#include "platform/qt/latin1.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPrinter>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>

namespace vork {

namespace {
constexpr int PumpEveryMilliseconds = 5;
constexpr int MinimumClientHeight = 520;
const char* const Caption = "Vork Analyzer 2013";

// Adds a sunken, named panel label of at least 90 pixels width at the given grid cell and returns
// it, so a caller can keep the pointer for later updates.
QLabel* readout(QGridLayout* grid, int row, int column, const char* name, const char* text = "")
{
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setMinimumWidth(90);
    grid->addWidget(label, row, column);
    return label;
}

qint64 monotonicMilliseconds()
{
    // Started on first use, so the first reading is near 0 and later readings count from that
    // call.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}
} // namespace

void RunEventPump::processEvents()
{
    // A run calls at every block, a microsecond or so apart: the clock is looked at
    // every few calls only.
    constexpr unsigned CallsPerLook = 16;
    // With 16 calls per look, a million blocks read the clock 62,500 times, at calls 16, 32, 48
    // and so on.
    if (++m_calls % CallsPerLook != 0)
        return;
    const qint64 now = monotonicMilliseconds();
    // Even on a look, events go through only if at least 5 ms have passed since the last pump.
    if (now - m_last < PumpEveryMilliseconds)
        return;
    m_last = now;
    // The drawing is settled before events are dispatched, so a handler that paints or queries the
    // picture finds it complete.
    if (m_drawing)
        m_drawing->Settle();
    QtEventPump::processEvents();
}

void RunEventPump::waitPumping(int milliseconds)
{
    // Waiting always settles first, with no throttling, since a wait is already slow.
    if (m_drawing)
        m_drawing->Settle();
    QtEventPump::waitPumping(milliseconds);
}

Tmdvform::Tmdvform(const std::string& programFolder, platform::Prompter* prompter, QWidget* parent)
    : QMainWindow(parent), m_programFolder(programFolder), m_work(programFolder, "VORK.LCK"),
      m_ini(platform::joinPath(programFolder, AnalyzerIniName)), m_boxes(this),
      m_prompter(prompter ? prompter : &m_boxes),
      m_canvas(std::make_unique<ImageCanvas>(QSize(800, 560)))
{
    // buildLayout must come first: it creates m_codeList and m_area, which the run services and
    // timers below use.
    setObjectName("mdvform");
    buildLayout();
    // The run drawing paints through m_window onto the canvas; its callback clears the display
    // through this window.
    m_runDrawing = std::make_unique<TrwindowRunDrawing>(m_window, *m_canvas, [this] { ClearDisplay(); });
    m_toolImage.setTarget(&m_window, m_canvas.get());
    m_background = std::make_unique<BackgroundDrawing>(*m_runDrawing, m_toolImage, m_prompter);
    // The session's prompter, fixtures and operations are these wrappers over the background
    // drawing, not the bare objects.
    m_settledPrompter = std::make_unique<SettledPrompter>(*m_prompter, *m_background);
    m_settledFixtures = std::make_unique<SettledFixtures>(m_fixtures, *m_background);
    m_settledOperations = std::make_unique<SettledOperations>(m_operations, *m_background);
    // The pump needs the background drawing before any run can start pumping.
    m_pump.settleFirst(m_background.get());

    RunServices services;
    services.prompter = m_settledPrompter.get();
    services.pump = &m_pump;
    services.codeList = m_codeList;
    services.drawing = m_background.get();
    services.toolImage = m_background.get();
    services.operations = m_settledOperations.get();
    services.fixtures = m_settledFixtures.get();
    m_session = std::make_unique<RunSession>(m_setup, services, m_work.path());
    // Never the work folder, which is private (and goes when the program ends) when the
    // program folder is another copy's or cannot be written: an edit kept for the user must
    // outlive the program.
    m_session->state.WorkCopyFolders = {m_programFolder, platform::keptFilesFolder()};
    // Fixtures target the session's lathe flag, so this must follow the session's creation.
    m_fixtures.setTarget(&m_window, m_canvas.get(), &m_session->state.LatheMachine);
    m_session->prepareFreshRun = [this] { return prepareFreshRun(); };
    m_control = std::make_unique<RunControl>(*m_session);
    // Closing is posted with a zero delay so the window closes from the event loop after the
    // current handler returns, not from inside it.
    m_control->closeNow = [this] { QTimer::singleShot(0, this, [this] { close(); }); };
    // Before a run starts, the readout is shown if the user had it visible, and focus returns to
    // the window.
    m_control->runStarting = [this] {
        if (readoutVisible)
            ShowReadout(*this, true);
        setFocus();
    };

    // A failing INI read is reported and construction goes on with whatever settings were read.
    try {
        Get_INI_Stuff(settings(), m_ini);
    } catch (const platform::IniWriteError& e) {
        showError(e.what());
    }
    m_recentNc.read(m_ini);
    m_recentMachines.read(m_ini);
    m_operations.RecentFiles.read(m_ini);
    // Settings that did not read are said once, with what is used, rather than reset at
    // the next save without a word.
    if (const std::string unread = platform::unreadValuesMessage(m_ini.path(), m_ini.unreadValues()); !unread.empty())
        m_prompter->message(Caption, unread, platform::MessageKind::Warning, platform::Buttons::Ok);

    m_aboutBox = new AboutBox(this);
    m_colorPicker = new ColorPicker(this);
    m_settingsDialog = new SettingsDialog(settings(), *m_colorPicker, this);
    m_threeD = new ThreeDSetupDialog(m_view, settings(), this);
    // Menus are built after the dialogs they open; showEvent later relies on animatedToolAction
    // from here.
    BuildMainMenus(*this);
    runFeedback = new RunFeedback(*this);

    // The display file's folder, prompter, canvas, background and clear state are all set before
    // the file is opened.
    m_window.SetDfDir(m_work.path());
    // A message of the display file may come on the drawing's thread: it is shown when
    // the drawing next settles.
    m_window.setPrompter(&m_background->drawingPrompter());
    m_window.Init(*m_canvas);
    m_window.SetBlackScreen(settings().blackBackground);
    m_window.Clearcanvas(*m_canvas);
    m_window.OpenDisplayFile();

    // The default machine path is taken relative to the program folder and matched
    // case-insensitively; a missing file just leaves the label at NoMachineLoaded.
    const std::string defaultMachine =
        platform::resolveCaseInsensitive(ExeRelativePath(settings().defaultMachine, m_programFolder));
    std::vector<std::string> notes;
    if (platform::fileExists(defaultMachine) && LoadMachineFile(m_setup, defaultMachine, this, &notes)) {
        setMachineLabel(settings().defaultMachine);
        // Notes from a successful load are still shown, as an error box naming the file.
        if (!notes.empty())
            showError(MachineFileNotesText(defaultMachine, notes));
    }

    // Each tick only raises the pacing flag; the run loop reads it.
    connect(&m_timer1, &QTimer::timeout, this, [this] { m_session->state.PacingTick = true; });
    ApplySpeed();
    m_liveRefresh.setInterval(LiveRefreshMilliseconds);
    // Started and stopped by setRunActive, so the drawing area repaints periodically only while a
    // run is active.
    connect(&m_liveRefresh, &QTimer::timeout, this, [this] { m_area->update(); });
    setCaptionFor("");
}

Tmdvform::~Tmdvform()
{
    // saveOnExit is guarded by m_saved, so a window already closed is not saved twice.
    m_finished = true;
    saveOnExit();
}

void Tmdvform::buildLayout()
{
    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(2, 2, 2, 2);

    auto* panel = new QWidget(central);
    panel->setObjectName("statusPanel");
    auto* grid = new QGridLayout(panel);
    int r = 0;
    grid->addWidget(new QLabel("Mode:"), r++, 0);
    readout(grid, r++, 0, "modeReadout");
    grid->addWidget(new QLabel("Position:"), r++, 0);
    // Each axis row has its readout in column 0 and the axis letter in column 1; with "Mode:" and
    // its readout on rows 0–1 and "Position:" on row 2, X sits on row 3 and C on row 8.
    for (const char* axis : {"X", "Y", "Z", "A", "B", "C"}) {
        grid->addWidget(new QLabel(axis), r, 1);
        readout(grid, r++, 0, (std::string("position") + axis).c_str());
    }
    readout(grid, r++, 0, "feedReadout");
    grid->addWidget(new QLabel("Time:"), r++, 0);
    readout(grid, r++, 0, "blockTimeReadout", "00:00:00");
    readout(grid, r++, 0, "totalTimeReadout", "00:00:00");
    grid->addWidget(new QLabel("Cursor:"), r++, 0);
    m_cursorUpper = readout(grid, r++, 0, "cursorUpper");
    m_cursorLower = readout(grid, r++, 0, "cursorLower");
    grid->addWidget(new QLabel("Tool:"), r++, 0);
    readout(grid, r++, 0, "toolReadout");
    readout(grid, r++, 0, "toolShapeReadout");
    // Stretch on the row after the last readout keeps the readouts packed at the top.
    grid->setRowStretch(r, 1);
    panel->setFixedWidth(150);
    row->addWidget(panel);

    auto* right = new QGridLayout;
    right->setSpacing(0);
    m_area = new DrawingArea(m_canvas.get(), central);
    m_area->pressed = [this](QPoint at, Qt::MouseButton button) { mousePressed(at, button); };
    m_area->moved = [this](QPoint at, Qt::MouseButtons buttons) { mouseMoved(at, buttons); };
    m_area->released = [this](QPoint at) { mouseReleased(at); };
    m_area->resized = [this](QSize size) { resizeDrawing(size); };
    m_vbar = new QScrollBar(Qt::Vertical, central);
    m_hbar = new QScrollBar(Qt::Horizontal, central);
    for (QScrollBar* bar : {m_hbar, m_vbar}) {
        // The bars measure a pan offset from 0 within -200..200, 5 per arrow step; a page step of
        // 0 means a click in the trough does not move the bar.
        bar->setRange(-200, 200);
        bar->setSingleStep(5);
        bar->setPageStep(0);
        bar->setValue(0);
        // A pan happens when a scroll ends, once, after the bar has its new position.
        connect(bar, &QScrollBar::sliderReleased, this, [this] {
            QMetaObject::invokeMethod(this, [this] { PanMessage(); }, Qt::QueuedConnection);
        });
        // actionTriggered fires before the new value is set, so the pan is queued to read the
        // moved bar; a drag (SliderMove) is left to sliderReleased so it pans only once.
        connect(bar, &QScrollBar::actionTriggered, this, [this](int action) {
            if (action != QAbstractSlider::SliderMove)
                QMetaObject::invokeMethod(this, [this] { PanMessage(); }, Qt::QueuedConnection);
        });
    }
    m_hbar->setObjectName("horizontalBar");
    m_vbar->setObjectName("verticalBar");
    m_codeList = new CodeListView(central);
    m_codeList->setFixedHeight(110);
    m_codeList->add("Load NC-File &  Machine File... Press Start or Single...");
    right->addWidget(m_area, 0, 0);
    // The vertical bar spans the drawing area and the code list; the horizontal bar sits under the
    // list.
    right->addWidget(m_vbar, 0, 1, 2, 1);
    right->addWidget(m_codeList, 1, 0);
    right->addWidget(m_hbar, 2, 0);
    row->addLayout(right, 1);
    setCentralWidget(central);

    m_viewCombo = new QComboBox(this);
    m_viewCombo->setObjectName("viewCombo");
    m_viewCombo->setToolTip("View Selection");
    for (const char* name : ViewNames)
        m_viewCombo->addItem(name);
    // activated fires only on a user choice, so setting the index in code does not switch the
    // view.
    connect(m_viewCombo, &QComboBox::activated, this, [this](int index) { SelectView(index); });
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName("speedSlider");
    m_slider->setRange(1, SliderPositions);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(1);
    // The start value is set before valueChanged is connected: SetSliderPosition dereferences
    // m_session, which does not exist yet during buildLayout.
    m_slider->setValue(SliderPositions);
    m_slider->setMaximumWidth(120);
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) { SetSliderPosition(position); });
    m_speedLabel = new QLabel("100%", this);
    m_speedLabel->setObjectName("speedLabel");
    m_machineLabel = new QLabel(NoMachineLoaded, this);
    m_machineLabel->setObjectName("machineLabel");
    setMinimumHeight(MinimumClientHeight);
}

void Tmdvform::setCaptionFor(const std::string& name)
{
    setWindowTitle(name.empty() ? QString(Caption) + " -  [No File Loaded]"
                                : QString(Caption) + " - " + platform::toQString(name));
}

void Tmdvform::setMachineLabel(const std::string& fileName)
{
    m_machineLabel->setText(platform::toQString(MachineLabelFor(fileName)));
}

QString Tmdvform::machineLabel() const
{
    return m_machineLabel->text();
}

void Tmdvform::showError(const std::string& text)
{
    m_prompter->message(Caption, text, platform::MessageKind::Error, platform::Buttons::Ok);
}

void Tmdvform::inform(const std::string& text)
{
    m_prompter->message(Caption, text, platform::MessageKind::Information, platform::Buttons::Ok);
}

void Tmdvform::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only the first show prepares and repaints the display; later shows, such as restoring from
    // minimized, do nothing here.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    Prep_Display();
    RepaintDrawing();
    animatedToolAction->setChecked(settings().animateTool);
}

// ---- Run control -------------------------------------------------------------------

void Tmdvform::setRunActive(bool active)
{
    // QPointer skips actions that have been deleted since they were registered.
    for (const QPointer<QAction>& action : m_runLocked)
        if (action)
            action->setEnabled(!active);
    if (active) {
        m_liveRefresh.start();
    } else {
        m_liveRefresh.stop();
        m_area->update();
        m_codeList->showLines();
        if (runFeedback)
            runFeedback->showReadouts();
        // The run has returned: the DXF drawing reads whole while the analyzer stays open.
        m_session->dxfOutput().Checkpoint();
        if (dxfOutputAction)
            dxfOutputAction->setChecked(m_session->dxfOutput().DxfOutputOn());
    }
}

void Tmdvform::runButton(bool single)
{
    // Fresh means no run was active before this press; a press during a paused run leaves the
    // locking to the press that began it.
    const bool fresh = !m_control->Active();
    if (fresh)
        setRunActive(true);
    if (single)
        m_control->Single();
    else
        m_control->Start();
    if (fresh)
        setRunActive(m_control->Active());
    showStopPending();
    // Paused or ended, the status panel shows where the run stands.
    if (runFeedback)
        runFeedback->showReadouts();
}

void Tmdvform::showStopPending()
{
    if (auto* stop = findChild<QAction*>("stopButton"))
        stop->setChecked(m_session->state.StopRequest);
}

void Tmdvform::Start() { runButton(false); }
void Tmdvform::Single() { runButton(true); }
void Tmdvform::Stop()
{
    m_control->Stop();
    showStopPending();
}

bool Tmdvform::prepareFreshRun()
{
    // The work copy is checked again after the dialog, so a run starts only with the work copy
    // open; cancelling either dialog refuses the run.
    if (!m_session->state.WorkCopyOpen && (!OpenNCFile() || !m_session->state.WorkCopyOpen))
        return false;
    if (machineLabel() == NoMachineLoaded && (!OpenMachineFile() || machineLabel() == NoMachineLoaded))
        return false;
    // A fresh run draws on an empty picture: repaints, prints and copies show its path
    // alone, not the last program's or the last machine's.
    Prep_Display();
    ClearDisplay();
    return true;
}

void Tmdvform::AutoFit()
{
    // Refused during a run; an NC file that no longer exists is replaced through the open dialog,
    // and cancelling it ends the command.
    if (m_control->Active())
        return;
    if (!platform::fileExists(m_session->state.NCFileName) && !OpenNCFile())
        return;
    Prep_Display();
    m_window.DisplayFileON(true);
    setRunActive(true);
    m_control->AutoFit();
    setRunActive(m_control->Active());
    showStopPending();
    // The fitted extents from the drawing window become the current view.
    m_view.current = {m_window.extx, m_window.exty, m_window.extxx, m_window.extyy};
}

void Tmdvform::SetSliderPosition(int position)
{
    // The pacing flag is raised at once, as a timer tick would raise it, before the new interval
    // applies.
    m_session->state.PacingTick = true;
    const SliderSpeed speed = SpeedForSliderPosition(position);
    m_speedLabel->setText(QString::fromStdString(speed.label));
    settings().speed = speed.speed;
    ApplySpeed();
}

void Tmdvform::ApplySpeed()
{
    // An interval of 0 would tick without pause: no delay means no ticks at all.
    if (settings().speed > 0)
        m_timer1.start(settings().speed * 100);
    else
        m_timer1.stop();
}

void Tmdvform::Preferences()
{
    // The dialog may change colours and speed, so the picture is repainted and the timer is
    // restarted afterward.
    m_settingsDialog->exec();
    RepaintDrawing();
    ApplySpeed();
}

void Tmdvform::PathColor()
{
    // A cancelled picker leaves the pen colour unchanged.
    if (m_colorPicker->exec() != QDialog::Accepted)
        return;
    const int index = m_colorPicker->GetPen();
    m_window.SetColor(*m_canvas, index);
    m_session->state.ColorIndex = index;
}

// ---- Closing -------------------------------------------------------------------------

void Tmdvform::closeEvent(QCloseEvent* event)
{
    // If the run control refuses to close, the event is ignored and the window stays open with
    // nothing changed.
    if (!m_control->CloseQuery()) {
        event->ignore();
        return;
    }
    // The display file is switched off and the DXF output finished before the settings are saved.
    m_window.DisplayFileON(false);
    m_fixtureTable.shown = false;
    m_session->dxfOutput().Finish();
    saveOnExit();
    event->accept();
}

void Tmdvform::saveOnExit()
{
    if (m_saved)
        return;
    m_saved = true;
    // The NC work copy is closed only if one is open.
    if (m_session->state.WorkCopyOpen)
        m_session->input.CloseNCFile();
    // The view choice is copied into the settings so that Set_INI_Stuff writes it out with the
    // rest.
    settings().view = m_viewCombo->currentIndex();
    try {
        Set_INI_Stuff(settings(), m_ini);
        m_recentNc.write(m_ini);
        m_recentMachines.write(m_ini);
        m_operations.RecentFiles.write(m_ini);
    } catch (const platform::IniWriteError& e) {
        showError(e.what());
    }
}

} // namespace vork
