// The main window's menus, toolbar and popup menu: each item only calls its command.
#include "analyzer/ui/about_box.h"
#include "analyzer/ui/drawing_area.h"
#include "analyzer/ui/fixture_dialogs.h"
#include "analyzer/ui/window_commands.h"
#include "analyzer/ui/main_window.h"
#include "platform/qt/help.h"
#include "platform/qt/shell_execute.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QSlider>
#include <QStyle>
#include <QToolBar>

namespace vork {

namespace {

// The analyzer's help contents (the page MRW2013's "Vork Analyzer Help" opens) and the
// help index.
constexpr const char* HelpContents = "analyzer.html";
constexpr const char* HelpIndex = "index.html";

// Adds a menu item that calls `command`, with `w` as the connection's context so the call is
// dropped once the window is gone. An empty `key` (the default) sets no shortcut and leaves only
// the `&` letter of the text. The action is returned so callers can make it checkable, hand it to
// `addRunLockedAction`, or keep it for the toolbar and the popup menu.
template <typename F>
QAction* add(QMenu* menu, const char* text, Tmdvform& w, F command, QKeySequence key = {})
{
    QAction* action = menu->addAction(text);
    if (!key.isEmpty())
        action->setShortcut(key);
    QObject::connect(action, &QAction::triggered, &w, command);
    return action;
}

// Sets the item's first tick and returns the same action, so it can wrap a call to `add` in one
// expression.
QAction* checkable(QAction* action, bool checked)
{
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

} // namespace

// Builds the menu bar, then the toolbar, then the drawing area's popup menu. The toolbar and popup
// reuse actions made for the menus, so the menus must come first. Several lambdas use `settings`,
// the object `w.settings()` returns, so it has to live as long as the window's actions.
void BuildMainMenus(Tmdvform& w)
{
    AnalyzerSettings& settings = w.settings();
    QMenuBar* bar = w.menuBar();

    // ---- File ----
    QMenu* file = bar->addMenu("&File");
    w.fileMenu = file;
    // Each item passed to `addRunLockedAction` is registered with the window by that call; the
    // toolbar and popup copies below follow some of these.
    w.addRunLockedAction(add(file, "&New  -- NC Code File", w, [&w] { w.NewFile(); }));
    w.addRunLockedAction(add(file, "&Open -- NC Code File", w, [&w] { w.OpenNCFile(); }));
    w.addRunLockedAction(add(file, "&Close - NC Code File", w, [&w] { w.CloseNCFile(); }));
    w.addRunLockedAction(add(file, "Reload &Last Job", w, [&w] { w.Reloadthelastjob(); }));
    file->addSeparator();
    w.addRunLockedAction(add(file, "Open  -- &Machine Setup File", w, [&w] { w.OpenMachineFile(); }));
    // Only the submenu is made here; its entries come from `refreshRecentMenus` at the end.
    w.recentMachinesMenu = file->addMenu("&Recent Machines");
    w.addRunLockedAction(w.recentMachinesMenu->menuAction());
    file->addSeparator();
    add(file, "&Print", w, [&w] { w.Print(); }, QKeySequence("Ctrl+P"));
    add(file, "Printer S&etup ...", w, [&w] { w.PrinterSetup(); });
    add(file, "Print &Data File", w, [&w] { PrintDataFile(w); });
    file->addSeparator();
    w.exitAction = add(file, "E&xit", w, [&w] { w.close(); });

    // ---- Edit ----
    QMenu* edit = bar->addMenu("&Edit");
    add(edit, "&Copy", w, [&w] { w.CopyPicture(); }, QKeySequence("Ctrl+Ins"));
    add(edit, "Copy &Metafile", w, [&w] { w.CopyMetafile(); });
    QAction* editor = add(edit, "&NC-Editor", w, [&w] { w.EditNCFile(); });
    w.addRunLockedAction(editor);

    // ---- Controls ----
    QMenu* controls = bar->addMenu("&Controls");
    QAction* autoFit = add(controls, "&Auto-Fit", w, [&w] { w.AutoFit(); }, QKeySequence("Ctrl+A"));
    w.addRunLockedAction(autoFit);
    // The tick shows the opposite of `settings.skip`. With `skip` false the item starts ticked; a
    // click sets `skip` to true and clears the tick. The tick is set from the new value rather
    // than left to Qt's own toggle.
    w.stopAtToolChangesAction = checkable(add(controls, "&Stop at Tool Changes", w, [&w, &settings] {
                                              settings.skip = !settings.skip;
                                              w.stopAtToolChangesAction->setChecked(!settings.skip);
                                          }),
                                          !settings.skip);
    // Made without `add` so the tick can follow what `OutputDxfFile` returns: if it returns false,
    // the item ends unticked whatever the click did.
    QAction* dxf = checkable(controls->addAction("&Output DXF File"), false);
    w.dxfOutputAction = dxf;
    QObject::connect(dxf, &QAction::triggered, &w, [&w, dxf] { dxf->setChecked(OutputDxfFile(w)); });
    w.addRunLockedAction(add(controls, "S&plit Sub Programs", w, [&w] { w.SplitSubPrograms(); }));
    add(controls, "Export &Dif File", w, [&w] { ExportDifFile(w); });

    // ---- View ----
    QMenu* view = bar->addMenu("&View");
    add(view, "&Fixture", w, [&w] { ShowFixtureDialog(w); });
    QAction* operations = add(view, "&Operations Manager", w, [&w] { ShowOperationsManager(w); },
                              QKeySequence("Ctrl+O"));
    w.addRunLockedAction(operations);
    // Turning the image on only flips the setting. Turning it off also clears the last tool
    // picture.
    w.showToolImageAction = checkable(add(view, "Show &Tool Image", w, [&w, &settings] {
                                          settings.showTool = !settings.showTool;
                                          w.showToolImageAction->setChecked(settings.showTool);
                                          if (!settings.showTool) {
                                              w.toolImage().EraseLastPicture();
                                              // Pictures left where the tool went (not
                                              // animated) go with a repaint of the path.
                                              if (!settings.animateTool)
                                                  w.RepaintDrawing();
                                              w.drawingArea().update(); // also while no run repaints
                                          }
                                      }),
                                      settings.showTool);
    // Qt toggles a checkable action before it emits `triggered`, so `isChecked` here already holds
    // the new state.
    w.animatedToolAction = checkable(add(view, "&Animated Tool", w, [&w, &settings] {
                                         settings.animateTool = w.animatedToolAction->isChecked();
                                     }),
                                     settings.animateTool);
    add(view, "Path &Color", w, [&w] { w.PathColor(); });
    QAction* graph = add(view, "Cycle Time &Graph", w, [&w] { ShowCycleTimeGraph(w); });
    // The item starts unticked. `readoutVisible` is flipped first, but when `ShowReadout` fails it
    // goes back to false, and the tick is set from that final value.
    w.readoutAction = checkable(add(view, "Digital &Readout", w, [&w] {
                                    w.readoutVisible = !w.readoutVisible;
                                    if (!ShowReadout(w, w.readoutVisible))
                                        w.readoutVisible = false;
                                    w.readoutAction->setChecked(w.readoutVisible);
                                }),
                                false);
    view->addSeparator();
    // `clear`, `previous`, `zoom` and `refresh` are kept because the toolbar and the popup menu
    // forward to them.
    QAction* clear = add(view, "C&lear Display", w, [&w] { w.ClearDisplay(); });
    QAction* previous = add(view, "&Previous", w, [&w] { w.Previous(); }, QKeySequence("Ctrl+R"));
    QAction* zoom = add(view, "&Zoom", w, [&w] { w.Zoom(); }, QKeySequence("Ctrl+Z"));
    QAction* refresh = add(view, "Refr&esh", w, [&w] { w.RepaintDrawing(); }, QKeySequence(Qt::Key_F5));
    add(view, "&3D View Setup", w, [&w] { w.ThreeDSetup(); });
    view->addSeparator();
    QAction* verification = add(view, "Solids &Verification", w, [&w] { SolidsVerification(w); },
                                QKeySequence("Ctrl+V"));
    w.addRunLockedAction(verification);

    // ---- Setup ----
    QMenu* setup = bar->addMenu("&Setup");
    w.addRunLockedAction(add(setup, "&Machine Setup", w, [&w] { ShowMachineSetupEditor(w); }));
    QAction* preferences = add(setup, "&Preferences", w, [&w] { w.Preferences(); });

    // ---- Help ----
    QMenu* help = bar->addMenu("&Help");
    // The help pages are opened by the platform's help helper, not through `add`, so they call no
    // window command.
    platform::addHelpItem(*help, "&Contents", platform::helpPage(HelpContents));
    platform::addHelpItem(*help, "Topic &Search", platform::helpPage(HelpIndex));
    add(help, "&About ...", w, [&w] { w.aboutBox().exec(); });

    // ---- Toolbar ----
    QToolBar* tools = w.addToolBar("Tools");
    tools->setObjectName("toolbar");
    tools->setMovable(false);
    // The run buttons answer Alt and their letter, also while a run goes on (the run lets
    // the window's events through); the letters are none of the menu bar's.
    const auto button = [&](const char* text, const char* hint, auto command) {
        QAction* action = tools->addAction(text);
        action->setToolTip(hint);
        action->setShortcut(QKeySequence::mnemonic(action->text()));
        QObject::connect(action, &QAction::triggered, &w, command);
        return action;
    };
    button("S&tart", "Start the Analyzer", [&w] { w.Start(); })->setObjectName("startButton");
    button("Sin&gle", "Single Block Mode", [&w] { w.Single(); })->setObjectName("singleButton");
    QAction* stop = button("Sto&p", "Pause the Analyzer", [&w] { w.Stop(); });
    stop->setObjectName("stopButton");
    stop->setCheckable(true); // down while a Stop is pending
    tools->addSeparator();
    // The same Auto-Fit action as the menu's, so its shortcut, enabled state and command are
    // shared; only its toolbar text differs.
    tools->addAction(autoFit);
    autoFit->setIconText("\u00ab A \u00bb");
    // The other buttons show an icon, with their hint.
    const auto iconButton = [&](QAction* action, QStyle::StandardPixmap icon, const char* hint) {
        QAction* b = tools->addAction(w.style()->standardIcon(icon), hint);
        QObject::connect(b, &QAction::triggered, action, &QAction::trigger);
        QObject::connect(action, &QAction::enabledChanged, b, &QAction::setEnabled);
    };
    iconButton(editor, QStyle::SP_FileDialogDetailedView, "Edit the NC-Code");
    iconButton(preferences, QStyle::SP_FileDialogInfoView, "Setup Preferences");
    iconButton(verification, QStyle::SP_ComputerIcon, "Solid Verification");
    iconButton(operations, QStyle::SP_FileDialogListView, "Operations Manager");
    iconButton(graph, QStyle::SP_FileDialogContentsView, "Cycle Time Graph");
    iconButton(zoom, QStyle::SP_ArrowUp, "Zoom In");
    iconButton(previous, QStyle::SP_ArrowBack, "Zoom Previous");
    // Exit also gets an icon button, which closes the window through the same menu action.
    iconButton(w.exitAction, QStyle::SP_DialogCloseButton, "Exit");
    tools->addSeparator();
    // These widgets belong to the window and are only placed on the toolbar here.
    tools->addWidget(w.m_viewCombo);
    tools->addWidget(w.m_slider);
    tools->addWidget(w.m_speedLabel);
    tools->addSeparator();
    tools->addWidget(w.m_machineLabel);

    // ---- Popup menu of the drawing area ----
    const auto popup = [&](const char* text, QAction* same) {
        auto* action = new QAction(text, &w.drawingArea());
        QObject::connect(action, &QAction::triggered, same, &QAction::trigger);
        w.drawingArea().addAction(action);
        if (same == autoFit)
            w.addRunLockedAction(action);
    };
    popup("&Auto-Fit", autoFit);
    popup("&Clear Display", clear);
    popup("&Previous", previous);
    popup("&Refresh", refresh);
    popup("&Zoom", zoom);

    // Must come after `recentMachinesMenu` is created above, since it fills that menu.
    w.refreshRecentMenus();
}

} // namespace vork
