/*
 * Shows a two-file compare: the user opens or drops two NC-code files, the engine compare object
 * m_compare prepares and compares them, and CompareGridModel shows the resulting difference rows
 * in the grid. A state number drives which buttons and actions are enabled: 0 no pair ready, 1
 * pair prepared, 2 running, 3 running with Cancel offered, 4 finished. The rows can then be walked
 * block by block, copied, cut, saved, printed, or opened as source listings in the shared
 * TSummaryDlg. Dialogs, clocks and the prompter come through CompareWindowHooks, and the options
 * are loaded from the options file at construction and saved when the window closes.
 */
#include "workspace/ui/compare_window.h"

#include "platform/folders.h"
#include "platform/format.h"
#include "platform/ini.h"
#include "platform/qt/help.h"
#include "platform/qt/latin1.h"
#include "platform/textfile.h"
#include "workspace/ui/compare_grid_model.h"
#include "workspace/ui/main_form.h"
#include "workspace/ui/summary_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <chrono>

namespace {

// Also used as the printed document's name, and set again as the title on every show.
const char* const Caption = "Marrowin -- File Compare";
// Qt filter syntax: entries are separated by ";;" and the first one is preselected.
const char* const OpenFilter = "NC-Code Files (*.TAP *.NCC *.NC);;Any file (*)";
const char* const SaveFilter = "Text Files (*.txt *.sum);;All Files (*)";

// Uses Qt's local 8-bit file name encoding; fromPath below reverses it, so paths round-trip
// between QString and the engine's std::string.
std::string toPath(const QString& name)
{
    return QFile::encodeName(name).toStdString();
}

QString fromPath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string withoutFolder(const std::string& path)
{
    return mrw::TFileInfo(path).Name();
}

// Carriage returns of the engine's two-line messages as line ends of a message box.
std::string boxText(std::string text)
{
    // Rewritten in place, e.g. "Unable to load all of file \rX" becomes two lines in the box.
    for (char& c : text)
        if (c == '\r')
            c = '\n';
    return text;
}

// The wait cursor while a compare runs, taken off early when Cancel is offered.
class RunCursor {
public:
    // The constructor pushes the override cursor and restore pops it at most once; m_on keeps the
    // destructor from popping a second time after an early restore.
    RunCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~RunCursor() { restore(); }
    RunCursor(const RunCursor&) = delete;
    RunCursor& operator=(const RunCursor&) = delete;
    void restore()
    {
        if (m_on)
            QApplication::restoreOverrideCursor();
        m_on = false;
    }

private:
    bool m_on = true;
};

} // namespace

// printLines and printFont are left unset here; ShowCompareWindow fills them from the main form's
// settings.
CompareWindowHooks StandardCompareHooks(platform::Prompter& prompter)
{
    CompareWindowHooks hooks;
    hooks.openFile = [](QWidget* parent, const QString& title, const QString& folder, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, title, folder, filter);
    };
    hooks.saveFile = [](QWidget* parent, const QString& title, const QString& proposed, const QString& filter) {
        return QFileDialog::getSaveFileName(parent, title, proposed, filter);
    };
    hooks.choosePrinter = [](QPrinter& printer, QWidget* parent) {
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    };
    // Milliseconds of a monotonic clock whose epoch is arbitrary, so only differences between two
    // readings mean anything.
    hooks.clock = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    // Wall-clock seconds, used as the time stamp of the difference list.
    hooks.now = [] { return std::time(nullptr); };
    hooks.prompter = &prompter;
    hooks.optionsFile = mrw::CompareOptionsFileName;
    return hooks;
}

// Widgets and menus must exist before applyOptionsToControls, which sets checks on the actions and
// button groups created there.
TGridForm::TGridForm(CompareWindowHooks hooks, QWidget* parent)
    : QMainWindow(parent, Qt::Window), m_hooks(std::move(hooks))
{
    setWindowTitle(Caption);
    setAcceptDrops(true);
    createWidgets();
    createMenus();
    m_summaryDlg = new TSummaryDlg(m_hooks, this);

    m_options = mrw::LoadCompareOptions(platform::IniFile(m_hooks.optionsFile));
    // Only the first path is tested; when it is empty both folders start at the current folder.
    if (m_options.Source1Path.empty())
        m_options.Source1Path = m_options.Source2Path = platform::currentFolder();
    applyOptionsToControls();
    SetCompareState(0);
}

TGridForm::~TGridForm()
{
    // The model and the summary window refer to members that go before the children.
    m_grid->setModel(nullptr);
    delete m_model;
    delete m_summaryDlg;
}

void TGridForm::createWidgets()
{
    // The model reads its rows from m_compare, which the view displays through it.
    m_model = new CompareGridModel(m_compare, this);
    m_grid = new QTableView(this);
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setWordWrap(false);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Lets eventFilter see mouse presses on the grid, which is how right-clicks open a listing.
    m_grid->viewport()->installEventFilter(this);
    // Rows of the previous file only are drawn in the highlight colours; a selection
    // must stand apart from them.
    QPalette selection = m_grid->palette();
    const QColor highlight = selection.color(QPalette::Active, QPalette::Highlight);
    const QColor base = selection.color(QPalette::Active, QPalette::Base);
    // Channel-wise average of highlight and base, e.g. highlight (0,120,215) with base
    // (255,255,255) gives (127,187,235).
    const QColor between((highlight.red() + base.red()) / 2, (highlight.green() + base.green()) / 2,
                         (highlight.blue() + base.blue()) / 2);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        selection.setColor(group, QPalette::Highlight, between);
        // Selected rows keep the normal text colour, so only their background marks them.
        selection.setColor(group, QPalette::HighlightedText, selection.color(QPalette::Active, QPalette::Text));
    }
    m_grid->setPalette(selection);
    // Falls back to 1024 pixels when no primary screen is reported.
    const int screenWidth = QApplication::primaryScreen() ? QApplication::primaryScreen()->geometry().width() : 1024;
    m_grid->setColumnWidth(mrw::BlockColumn, 30);
    for (int c : {mrw::ChangeColumn, mrw::Line1Column, mrw::Line2Column})
        m_grid->setColumnWidth(c, 60);
    // A screen of 640 pixels or less gets 600; otherwise screen width minus 220, e.g. 1920 gives
    // 1700.
    m_grid->setColumnWidth(mrw::TextColumn, screenWidth <= 640 ? 600 : screenWidth - 220);

    m_openFilesBtn = new QPushButton("O&pen Files", this);
    m_openFilesBtn->setToolTip("Select Two Files");
    m_runBtn = new QPushButton("&Compare", this);
    m_runBtn->setToolTip("Compare the files");
    m_summaryBtn = new QPushButton("&Summary", this);
    m_summaryBtn->setToolTip("Show Summary Report");
    m_downBtn = new QPushButton("Do&wn", this);
    m_downBtn->setToolTip("Select Next Block");
    m_topBtn = new QPushButton("&Top", this);
    m_topBtn->setToolTip("Go to Top of List");
    connect(m_openFilesBtn, &QPushButton::clicked, this, &TGridForm::OpenFilesClick);
    connect(m_runBtn, &QPushButton::clicked, this, &TGridForm::CompareClick);
    connect(m_summaryBtn, &QPushButton::clicked, this, &TGridForm::SummaryBtnClick);
    connect(m_downBtn, &QPushButton::clicked, this, &TGridForm::DownButtonClick);
    connect(m_topBtn, &QPushButton::clicked, this, &TGridForm::TopButtonClick);

    auto* control = new QWidget;
    auto* controlLayout = new QHBoxLayout(control);
    for (QPushButton* b : {m_openFilesBtn, m_runBtn, m_summaryBtn, m_downBtn, m_topBtn})
        controlLayout->addWidget(b);
    controlLayout->addStretch();

    // Builds a tab page holding one group box of radio buttons whose ids are 0, 1, 2 in the order
    // given; these ids are the values stored in DisplayDifferences and DisplayMatches and looked
    // up again by applyOptionsToControls.
    const auto radioPage = [this](const char* title, std::initializer_list<const char*> items, QButtonGroup*& group) {
        auto* page = new QWidget;
        auto* box = new QGroupBox(title, page);
        auto* boxLayout = new QHBoxLayout(box);
        group = new QButtonGroup(this);
        int id = 0;
        for (const char* item : items) {
            auto* radio = new QRadioButton(item, box);
            group->addButton(radio, id++);
            boxLayout->addWidget(radio);
        }
        auto* pageLayout = new QHBoxLayout(page);
        pageLayout->addWidget(box);
        pageLayout->addStretch();
        return page;
    };
    m_tabs = new QTabWidget(this);
    // Alt+C belongs to the Compare (Cancel) button.
    m_tabs->addTab(control, "Contro&l Panel");
    m_tabs->addTab(radioPage("Difference Lines Displayed:",
                             {"Lines from &both files", "F&irst file lines only", "&Second file lines only"},
                             m_diffGroup),
                   "&Difference Lines Options");
    m_tabs->addTab(radioPage("Add to Difference List:",
                             {"&No matching lines", "&All matching lines", "Ad&jacent matching lines"}, m_matchGroup),
                   "&Matching Lines Options");
    // idClicked comes only from user clicks, not from setChecked, so loading the controls does not
    // write the options again.
    connect(m_diffGroup, &QButtonGroup::idClicked, this, [this](int id) { m_options.DisplayDifferences = id; });
    connect(m_matchGroup, &QButtonGroup::idClicked, this, [this](int id) { m_options.DisplayMatches = id; });
    // The tab strip is held to its preferred height; the grid, added with stretch 1, takes all
    // extra height.
    m_tabs->setMaximumHeight(m_tabs->sizeHint().height());

    m_botPanel = new QLabel(this);
    m_botPanel->setFrameShape(QFrame::Panel);
    m_botPanel->setFrameShadow(QFrame::Sunken);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(m_tabs);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_botPanel);
    setCentralWidget(central);
    // At most 900 pixels wide and 40 narrower than the screen, 560 high.
    resize(std::min(screenWidth - 40, 900), 560);
}

void TGridForm::createMenus()
{
    QMenu* file = menuBar()->addMenu("&File");
    m_openAct = file->addAction("&Open Files...", this, &TGridForm::OpenFilesClick);
    m_saveListAct = file->addAction("&Save Difference List...", this, &TGridForm::SaveDifferenceListClick);
    m_printAct = file->addAction("&Print", this, &TGridForm::PrintClick);
    file->addSeparator();
    // Exit goes through close() and so through closeEvent, which saves the options or waits for a
    // running compare.
    file->addAction("E&xit", this, &QWidget::close);

    QMenu* edit = menuBar()->addMenu("&Edit");
    // Cut copies the selection to the clipboard and then removes those rows (DeleteClick).
    m_cutAct = edit->addAction("Cu&t", this, &TGridForm::DeleteClick);
    m_cutAct->setShortcut(QKeySequence("Ctrl+X"));
    m_copyAct = edit->addAction("&Copy", this, &TGridForm::CopytoClipBoardClick);
    m_copyAct->setShortcuts({QKeySequence("Ctrl+C"), QKeySequence("Ctrl+Ins")});
    m_selectAllAct = edit->addAction("&Select All", this, &TGridForm::SelectAllClick);
    m_selectAllAct->setShortcut(QKeySequence("Ctrl+A"));

    QMenu* view = menuBar()->addMenu("&View");
    m_compareAct = view->addAction("&Compare the Files", this, &TGridForm::CompareClick);
    m_summaryAct = view->addAction("&Summary Report...", this, &TGridForm::SummaryBtnClick);
    m_file1Act = view->addAction("File &1 (Current)...", this, [this] { FileViewClick(1); });
    m_file2Act = view->addAction("File &2 (Previous)...", this, [this] { FileViewClick(2); });

    QMenu* options = menuBar()->addMenu("&Options");
    // Makes a checkable action bound to a bool member of CompareOptions; each toggle writes that
    // member, and the blank-line option also tells the model, which draws those lines.
    const auto check = [&](const char* text, bool mrw::CompareOptions::*field) {
        QAction* a = options->addAction(text);
        a->setCheckable(true);
        connect(a, &QAction::toggled, this, [this, field](bool on) {
            m_options.*field = on;
            if (field == &mrw::CompareOptions::LabelBlankLines)
                m_model->setLabelBlankLines(on);
        });
        return a;
    };
    m_caseAct = check("&Case Sensitive", &mrw::CompareOptions::CaseSensitive);
    m_excludeAct = check("&Exclude Leading Whitespace", &mrw::CompareOptions::ExcludeLeadingWhitespace);
    m_labelAct = check("&Label Blank Lines", &mrw::CompareOptions::LabelBlankLines);
    m_deleteFilesAct = check("&Delete Created Text Files", &mrw::CompareOptions::DeleteFiles);

    QMenu* help = menuBar()->addMenu("&Help");
    help->addAction("&Help...", this, &TGridForm::Help1Click);
}

void TGridForm::applyOptionsToControls()
{
    const mrw::CompareOptions o = m_options; // toggling writes back into m_options
    m_caseAct->setChecked(o.CaseSensitive);
    m_excludeAct->setChecked(o.ExcludeLeadingWhitespace);
    m_labelAct->setChecked(o.LabelBlankLines);
    m_deleteFilesAct->setChecked(o.DeleteFiles);
    m_diffGroup->button(o.DisplayDifferences)->setChecked(true);
    m_matchGroup->button(o.DisplayMatches)->setChecked(true);
    m_model->setLabelBlankLines(o.LabelBlankLines);
}

void TGridForm::setGridFont(const QFont& font)
{
    m_grid->setFont(font);
    // Twice the height of "Hg" in this font, e.g. 14 pixels gives 28-pixel rows; Fixed keeps rows
    // from resizing to their contents.
    const int rowHeight = 2 * QFontMetrics(font).boundingRect("Hg").height();
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(rowHeight);
}

// Matches the full text including the ampersand, e.g. "&Print"; the first matching child action
// wins, nullptr when none matches.
QAction* TGridForm::action(const QString& text) const
{
    for (QAction* a : findChildren<QAction*>())
        if (a->text() == text)
            return a;
    return nullptr;
}

QString TGridForm::status() const
{
    return m_botPanel->text();
}

void TGridForm::setStatus(const std::string& text)
{
    m_botPanel->setText(platform::toQString(text));
}

void TGridForm::showError(const std::string& text)
{
    // boxText turns the engine's '\r' separators into line breaks before the box is shown.
    m_hooks.prompter->message("Marrowin", boxText(text), platform::MessageKind::Error);
}

void TGridForm::beep()
{
    m_hooks.prompter->beep();
}

// ---- States --------------------------------------------------------------------------

void TGridForm::SetCompareState(int state)
{
    // Open is enabled in states 0, 1 and 4, Compare in 1, 3 and 4, the summary and listing views
    // only in 4, and the list actions only in 4 when differences were found; the Control Panel tab
    // is brought to front every time.
    m_state = state;
    const bool open = state == 0 || state == 1 || state == 4;
    const bool run = state == 1 || state == 3 || state == 4;
    const bool summary = state == 4;
    m_openFilesBtn->setEnabled(open);
    m_openAct->setEnabled(open);
    m_runBtn->setEnabled(run);
    m_compareAct->setEnabled(run);
    // In state 3 the same button reads Cancel and keeps the Alt+C mnemonic; CompareClick then
    // requests cancellation instead of a new run.
    m_runBtn->setText(state == 3 ? "&Cancel" : "&Compare");
    m_summaryBtn->setEnabled(summary);
    for (QAction* a : {m_summaryAct, m_file1Act, m_file2Act})
        a->setEnabled(summary);
    const bool listed = summary && m_compare.DifferencesFound();
    for (QAction* a : {m_printAct, m_saveListAct, m_copyAct, m_cutAct, m_selectAllAct})
        a->setEnabled(listed);
    m_downBtn->setEnabled(listed);
    m_topBtn->setEnabled(listed);
    m_tabs->setCurrentIndex(0);
    if (state == 0)
        m_openFilesBtn->setFocus();
    else if (state == 1)
        m_runBtn->setFocus();
    else if (state == 4)
        m_summaryBtn->setFocus();
}

// ---- Choosing files ------------------------------------------------------------------

void TGridForm::OpenFilesClick()
{
    // Both dialogs must return a name; cancelling either one leaves the folders, the files and the
    // state untouched.
    if (!acceptsFiles())
        return;
    const QString first = m_hooks.openFile(this, "Select First NC-Code File...",
                                           fromPath(m_options.Source1Path), OpenFilter);
    if (first.isEmpty())
        return;
    const QString second = m_hooks.openFile(this, "Select Second NC-Code File...",
                                            fromPath(m_options.Source2Path), OpenFilter);
    if (second.isEmpty())
        return;
    const std::string one = toPath(first), two = toPath(second);
    // The folders are remembered before preparing, so they are kept for the next dialog and saved
    // on close even when preparing fails.
    m_options.Source1Path = mrw::TFileInfo(one).Folder();
    m_options.Source2Path = mrw::TFileInfo(two).Folder();
    // A pair chosen by dialog is compared at once; dropped files are only prepared.
    if (PrepareFiles(one, two))
        CompareFiles();
}

void TGridForm::DropFiles(const QStringList& names)
{
    if (!acceptsFiles())
        return;
    // Each name either starts a new pair (no first file yet, or a complete pair already held) or
    // completes the pair. Dropping A, B, C together prepares A with B, then C starts a new pair;
    // if preparing A with B fails, m_file2 stays empty and C is tried as A's partner instead.
    for (const QString& name : names) {
        const std::string path = toPath(name);
        if (m_file1.empty() || !m_file2.empty()) {
            m_file1 = path;
            m_file2.clear();
            setStatus("  Received: " + path);
            SetCompareState(0); // the pair is no longer ready
        } else {
            setStatus("  Received: " + path);
            activateWindow();
            PrepareFiles(m_file1, path);
        }
    }
}

bool TGridForm::PrepareFiles(const std::string& first, const std::string& second)
{
    // m_file1 and m_file2 take whatever one and two hold after the engine call, while the summary
    // header is written from the paths as passed in.
    std::string one = first, two = second;
    try {
        m_model->beginChange();
        m_compare.PrepareFiles(one, two);
        m_model->endChange();
    } catch (const std::exception& e) {
        // endChange runs on the error path as well, so the model is never left inside an open
        // change.
        m_model->endChange();
        beep();
        showError(e.what());
        return false;
    }
    // The summary header and the stored pair change only after a successful prepare; a failure
    // keeps the previous files and state.
    m_summary.WriteHeader(mrw::TFileInfo(first), mrw::TFileInfo(second));
    m_file1 = one;
    m_file2 = two;
    m_model->setHeaderTexts({"File 1: " + m_file1, "File 2: " + m_file2});
    setStatus("  READY");
    SetCompareState(1);
    return true;
}

// Clearing m_file2 also stops showEvent from preparing this pair again.
void TGridForm::forgetFiles()
{
    m_file1.clear();
    m_file2.clear();
    m_model->setHeaderTexts({"", ""});
}

// ---- The compare run -----------------------------------------------------------------

void TGridForm::CompareClick()
{
    // In states 0 and 2 a click does nothing.
    if (m_state == 3) {
        m_compare.RequestCancel();
        return;
    }
    if (m_state == 1 || m_state == 4)
        CompareFiles();
}

void TGridForm::CompareFiles()
{
    // Kept so that a compare of empty files can return to the state it started from (1 or 4).
    const int previousState = m_state;
    setStatus("");
    m_model->setHeaderTexts({"File 1, " + m_file1 + " compared to...", "File 2, " + m_file2});
    SetCompareState(2);
    // m_comparing tells showEvent and closeEvent that a run is in progress.
    m_comparing = true;
    RunCursor cursor;
    // Paints the cleared status, the headers and the disabled controls before the blocking run
    // begins.
    QCoreApplication::processEvents();

    mrw::CompareHooks hooks;
    hooks.clock = m_hooks.clock;
    // Pumping events here is what lets the Cancel button and the close box work during the run.
    // The first time the engine offers cancel, state 2 becomes 3 and the wait cursor is taken off
    // so the user can reach Cancel; later calls find state 3 and change nothing.
    hooks.progress = [&](mrw::CompareStage stage, double percent, bool cancelOffered) {
        setStatus(mrw::ProgressText(stage, percent));
        QCoreApplication::processEvents();
        if (cancelOffered && m_state == 2) {
            SetCompareState(3);
            cursor.restore();
        }
    };
    mrw::FileCompare::Outcome outcome{};
    m_model->setRunning(true);
    try {
        outcome = m_compare.CompareFiles(m_options.RunOptions(), hooks);
    } catch (const mrw::EOpAction&) {
        m_model->setRunning(false);
        m_comparing = false;
        setStatus("");
        SetCompareState(0);
        if (m_closeAfterRun)
            close();
        return;
    } catch (const std::exception& e) {
        m_model->setRunning(false);
        m_comparing = false;
        setStatus("  ERROR");
        cursor.restore();
        showError(e.what());
        SetCompareState(0);
        forgetFiles();
        setStatus("");
        // A close asked for during the run is carried out now; closeEvent then finds m_comparing
        // false and goes ahead.
        if (m_closeAfterRun)
            close();
        return;
    }
    m_model->setRunning(false);
    m_comparing = false;
    cursor.restore();
    // Empty files give a warning only; the status, summary and state stay as they were before the
    // run.
    if (outcome == mrw::FileCompare::Outcome::EmptyFiles) {
        m_hooks.prompter->message("Marrowin", "Empty file(s) ???", platform::MessageKind::Warning);
        SetCompareState(previousState);
    } else {
        const std::string result = m_compare.ResultText();
        setStatus(result);
        m_summary.AddLine(result);
        SetCompareState(4);
        // The first difference block is selected when the list holds more than one row.
        if (m_model->rowCount() > 1)
            SelectDiffBlock(0);
    }
    if (m_closeAfterRun)
        close();
}

// ---- Moving through the list ---------------------------------------------------------

void TGridForm::selectRows(int first, int last)
{
    QItemSelectionModel* selection = m_grid->selectionModel();
    // The current index is moved to the block's last row without touching the selection, so Down
    // continues from after the block.
    selection->setCurrentIndex(m_model->index(last, 0), QItemSelectionModel::NoUpdate);
    selection->select(QItemSelection(m_model->index(first, 0), m_model->index(last, mrw::CompareColumnCount - 1)),
                      QItemSelectionModel::ClearAndSelect);
}

bool TGridForm::selectedRange(int& first, int& last) const
{
    // With contiguous selection the rows between the smallest and largest selected row are all
    // selected, so first and last describe the whole selection; false when nothing is selected.
    const QModelIndexList rows = m_grid->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return false;
    first = last = rows.front().row();
    for (const QModelIndex& i : rows) {
        first = std::min(first, i.row());
        last = std::max(last, i.row());
    }
    return true;
}

void TGridForm::SelectDiffBlock(int fromRow)
{
    // Rows with block 0 belong to no block and are skipped; the block then extends over the
    // following rows with the same number. Blocks 0,0,3,3,0 from row 0 select rows 2 and 3. Beeps
    // when no block starts at or after fromRow.
    const int count = m_model->rowCount();
    int first = std::max(fromRow, 0);
    while (first < count && m_model->compareRow(first).block == 0)
        ++first;
    if (first >= count) {
        beep();
        return;
    }
    const int block = m_model->compareRow(first).block;
    int last = first;
    while (last + 1 < count && m_model->compareRow(last + 1).block == block)
        ++last;
    selectRows(first, last);
    // Four rows of context are kept above the block, e.g. a block at row 20 puts row 16 at the
    // top.
    if (first > 6) // the block starts below the eighth line of the list
        m_grid->scrollTo(m_model->index(first - 4, 0), QAbstractItemView::PositionAtTop);
    else
        m_grid->scrollTo(m_model->index(first, 0));
}

void TGridForm::DownButtonClick()
{
    const int count = m_model->rowCount();
    int first = 0, last = -1;
    // Beeps on an empty list, or when the selection already reaches the last row.
    if (count == 0 || (selectedRange(first, last) && last == count - 1)) {
        beep();
        return;
    }
    // Searching resumes after the current row, or from row 0 when there is no current row.
    const int current = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : -1;
    if (current < count - 1)
        SelectDiffBlock(current + 1);
}

void TGridForm::TopButtonClick()
{
    if (m_model->rowCount() == 0)
        return;
    m_grid->scrollToTop();
    // Making row 0 current first keeps a later Down starting from the top.
    m_grid->selectionModel()->setCurrentIndex(m_model->index(0, 0), QItemSelectionModel::NoUpdate);
    SelectDiffBlock(0);
}

// ---- Listing and summary -------------------------------------------------------------

void TGridForm::FileViewClick(int file)
{
    // File 1 is listed from List1 and file 2 from List2; the line number comes from the current
    // row, and 0 (no current row) opens the listing without selecting a line.
    const mrw::TSourceList& list = file == 1 ? m_compare.List1() : m_compare.List2();
    long number = 0;
    const QModelIndex current = m_grid->currentIndex();
    if (current.isValid()) {
        const mrw::CompareRow& row = m_model->compareRow(current.row());
        number = file == 1 ? row.line1 : row.line2;
    }
    setStatus("Loading Source file...");
    QCoreApplication::processEvents();
    const std::string chosen = list.FileName();
    try {
        // The wait cursor is restored on both the success and the error path.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_summaryDlg->setWindowTitle(platform::toQString("Listing for:  " + chosen));
        m_summaryDlg->setLines(mrw::ListingLines(list, chosen));
        QApplication::restoreOverrideCursor();
    } catch (const std::exception&) {
        QApplication::restoreOverrideCursor();
        beep();
        showError("Unable to load all of file \r" + chosen);
        return;
    }
    if (number != 0)
        m_summaryDlg->selectLine(mrw::ListingLineIndex(number));
    // The dialog's save proposes the listed file's name without its folder.
    m_summaryDlg->setSaveBaseName(withoutFolder(chosen));
    m_summaryDlg->show();
    m_summaryDlg->raise();
    setStatus("");
}

void TGridForm::SummaryBtnClick()
{
    if (m_state != 4)
        return;
    // The statistics of the current compare are added to the summary before its lines are shown.
    m_summary.AddStatistics(m_compare);
    m_summaryDlg->setWindowTitle("Summary Report");
    m_summaryDlg->setLines(m_summary.Lines());
    m_summaryDlg->setSaveBaseName("Summary");
    m_summaryDlg->show();
    m_summaryDlg->raise();
}

void TGridForm::gridRightClick(const QPoint& position)
{
    const QModelIndex index = m_grid->indexAt(position);
    // Only the two line-number columns react, and only in state 4; anything else beeps.
    if (!index.isValid() || (index.column() != mrw::Line1Column && index.column() != mrw::Line2Column)
        || m_state != 4) {
        beep();
        return;
    }
    // The clicked row becomes current, so FileViewClick opens the listing at that row's line.
    m_grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    FileViewClick(index.column() == mrw::Line1Column ? 1 : 2);
}

// ---- Copy, cut, select ---------------------------------------------------------------

void TGridForm::CopytoClipBoardClick()
{
    int first = 0, last = 0;
    if (!selectedRange(first, last))
        return;
    // The first line names the range from the line cells of the first and last rows, e.g. "Lines:
    // 12/14 to 15/17"; the text column of each selected row follows.
    std::vector<std::string> lines{"Lines:  " + m_model->cell(first, mrw::Line1Column) + "/" +
                                   m_model->cell(first, mrw::Line2Column) + " to " +
                                   m_model->cell(last, mrw::Line1Column) + "/" + m_model->cell(last, mrw::Line2Column)};
    for (int r = first; r <= last; ++r)
        lines.push_back(m_model->cell(r, mrw::TextColumn));
    m_summaryDlg->setWindowTitle("Saving to Clipboard");
    m_summaryDlg->setLines(lines);
    // The clipboard text is taken from the dialog's memo after setLines, so it holds exactly the
    // lines the memo was filled with.
    QApplication::clipboard()->setText(m_summaryDlg->SummaryMemo()->toPlainText());
    // Counts the selected rows, e.g. rows 4 to 9 give "  6 Lines copied".
    setStatus(platform::format("  %d Lines copied", {last - first + 1}));
}

void TGridForm::DeleteClick()
{
    int first = 0, last = 0;
    if (!selectedRange(first, last))
        return;
    // The copy runs first, so rows removed by Cut are left on the clipboard.
    CopytoClipBoardClick();
    m_model->removeCompareRows(m_compare, first, last);
}

void TGridForm::SelectAllClick()
{
    if (m_model->rowCount() > 0)
        selectRows(0, m_model->rowCount() - 1);
}

// ---- Difference list -----------------------------------------------------------------

std::vector<std::string> TGridForm::differenceList() const
{
    mrw::DifferenceListSource source;
    // The list is stamped with the wall-clock time of the moment it is written.
    source.now = m_hooks.now();
    source.file1 = m_file1;
    source.file2 = m_file2;
    source.headerTexts = m_model->headerTexts();
    source.labelBlankLines = m_options.LabelBlankLines;
    return mrw::WriteDifferenceList(m_compare, source);
}

void TGridForm::SaveDifferenceListClick()
{
    const mrw::TFileInfo info(m_file1);
    // Strips the extension, e.g. "PART.TAP" proposes "PART.dif" in the first file's folder; a name
    // without a dot is kept whole.
    const std::string base = info.Name().substr(0, info.Name().rfind('.'));
    const QString chosen = m_hooks.saveFile(this, "Save Difference List", fromPath(info.Folder() + base + ".dif"),
                                            SaveFilter);
    if (chosen.isEmpty())
        return;
    const std::string path = toPath(chosen);
    // The helper's false result is the only failure reported here.
    if (!platform::saveTextLinesAtomic(path, differenceList())) {
        showError("Error on output of list to " + path);
        return;
    }
    setStatus(platform::format("  Difference list for %s saved to %s", {m_file1, withoutFolder(path)}));
}

void TGridForm::PrintClick()
{
    QPrinter printer;
    if (!m_hooks.choosePrinter(printer, this))
        return;
    printer.setDocName(Caption);
    QString reason;
    // A missing print routine counts as a print failure; the reason it reports is not shown.
    if (!m_hooks.printLines || !m_hooks.printLines(printer, differenceList(), m_hooks.printFont, &reason))
        showError("Error on output of list to PRN");
}

void TGridForm::Help1Click()
{
    platform::showHelpTopic(108, *m_hooks.prompter);
}

// ---- Window events -------------------------------------------------------------------

void TGridForm::showEvent(QShowEvent* event)
{
    // Every show re-prepares a complete pair, otherwise falls back to state 0; during a run
    // nothing is touched, since preparing would replace the files under comparison.
    QMainWindow::showEvent(event);
    setWindowTitle(Caption);
    if (m_comparing)
        return;
    if (!m_file2.empty())
        PrepareFiles(m_file1, m_file2);
    else
        SetCompareState(0);
}

void TGridForm::closeEvent(QCloseEvent* event)
{
    if (m_comparing) { // the run ends first; the window closes after it
        m_closeAfterRun = true;
        m_compare.RequestCancel();
        event->ignore();
        return;
    }
    // Cleared so a later, ordinary close is not treated as one requested during a run.
    m_closeAfterRun = false;
    try {
        // A write error is shown but does not stop the window from closing.
        platform::IniFile ini(m_hooks.optionsFile);
        mrw::SaveCompareOptions(ini, m_options);
    } catch (const platform::IniWriteError& e) {
        showError(e.what());
    }
    event->accept();
}

void TGridForm::dragEnterEvent(QDragEnterEvent* event)
{
    // Any drag carrying URLs is accepted; URLs that are not local files are filtered out on drop.
    if (acceptsFiles() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TGridForm::dropEvent(QDropEvent* event)
{
    if (!acceptsFiles())
        return;
    QStringList names;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            names << url.toLocalFile();
    // The drop is accepted even when no local file remains, in which case DropFiles does nothing.
    event->acceptProposedAction();
    DropFiles(names);
}

bool TGridForm::eventFilter(QObject* watched, QEvent* event)
{
    // A right-click is consumed, so the view does not change the selection itself; every other
    // event goes on to the base class.
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            gridRightClick(mouse->position().toPoint());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Entry ---------------------------------------------------------------------------

void ShowCompareWindow(TMainForm& form, PlainTextLinePrinter printLines)
{
    // One compare window per main form, found again as its child; it is built once with the print
    // routine and the print font from the settings, and later calls only show and raise it.
    auto* window = form.findChild<TGridForm*>();
    if (!window) {
        CompareWindowHooks hooks = StandardCompareHooks(form.prompter());
        hooks.printLines = std::move(printLines);
        const mrw::FontSetting& print = form.settings().PrintFont;
        hooks.printFont = QFont(platform::toQString(print.name), print.size);
        hooks.printFont.setBold(print.bold);
        hooks.printFont.setItalic(print.italic);
        // Asks for a fixed-pitch substitute when the named print font is not available.
        hooks.printFont.setStyleHint(QFont::TypeWriter);
        window = new TGridForm(std::move(hooks), &form);
        window->setGridFont(form.editorFont());
    }
    window->show();
    window->raise();
    window->activateWindow();
}
