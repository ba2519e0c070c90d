/*
 * Provides the editor's document window: a QsciScintilla subclass that holds raw single-byte text,
 * and a child window that puts one or two such panes in a vertical splitter. The window loads and
 * saves through the engine's file helpers and applies the program settings to each pane's lexer,
 * colours, tabs, wrap and key table. Every caret, text, selection, scroll or insert-mode change is
 * reported as statusChanged. When split, the second pane shares the first pane's Scintilla
 * document, so text, undo and the modified state are common and only caret and view differ.
 */
#include "workspace/ui/mdi_child.h"

#include "workspace/engine/editor_file.h"
#include "workspace/engine/unfinished_saves.h"
#include "workspace/ui/main_form.h"
#include "workspace/ui/nc_lexer.h"

#include "platform/qt/latin1.h"
#include "platform/scratch_file.h"
#include "platform/textfile.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QCloseEvent>
#include <QKeyEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QMimeData>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

#include <cmath>
#include <vector>

// ---- Editor pane -------------------------------------------------------------------

EditorPane::EditorPane(QWidget* parent) : QsciScintilla(parent), m_lexer(new NcLexer(this))
{
    setUtf8(false); // one character a byte, shown as Latin-1
    setEolMode(EolWindows);
    setLexer(m_lexer);
    // Margin 0 gets no width, so only the bookmark margin shows.
    setMarginWidth(0, 0);
    setMarginWidth(1, 15); // bookmarks
    setMarginSensitivity(1, false);
    // Five pixels of right margin is also the smallest margin updateWrapMargin sets.
    SendScintilla(SCI_SETMARGINRIGHT, 0UL, 5L);
    setCaretWidth(2);
    setOverwriteMode(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The selection highlight runs on past the end of each selected line.
    SendScintilla(SCI_SETSELEOLFILLED, 1UL);
    setSelectionForegroundColor(palette().color(QPalette::HighlightedText));
}

// Reads Scintilla's buffer through its character pointer and copies exactly GETLENGTH bytes, so
// embedded NUL bytes are kept. An empty document returns at once without taking the pointer.
std::string EditorPane::bytes() const
{
    const auto length = static_cast<std::size_t>(SendScintilla(SCI_GETLENGTH));
    if (length == 0)
        return {};
    const auto* data = reinterpret_cast<const char*>(SendScintilla(SCI_GETCHARACTERPOINTER));
    return std::string(data, length);
}

// Replaces the whole text, then empties the undo history, moves the caret to the start and clears
// the modified flag, so loaded text cannot be undone away and does not count as changed.
// APPENDTEXT takes an explicit length, so NUL bytes are inserted too.
void EditorPane::setBytes(std::string_view text)
{
    SendScintilla(SCI_CLEARALL);
    if (!text.empty())
        SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(text.size()), text.data());
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_GOTOPOS, 0UL);
    setModified(false);
}

void EditorPane::restyle()
{
    recolor();
}

// A column of 0 or less means wrap at the window edge; the margin is recomputed now and again on
// every resize.
void EditorPane::setWrapColumn(int column)
{
    m_wrapColumn = column;
    updateWrapMargin();
}

// Clipboard and drag data leave with NUL bytes removed, although the document itself may still
// hold them.
QMimeData* EditorPane::toMimeData(const QByteArray& text, bool rectangular) const
{
    const std::string clean = mrw::withoutNuls(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    return QsciScintilla::toMimeData(QByteArray(clean.data(), static_cast<qsizetype>(clean.size())), rectangular);
}

// Drags carrying URLs are ignored by the pane, so file drops are never inserted as text; other
// drags go to Scintilla as usual.
void EditorPane::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->ignore();
    else
        QsciScintilla::dragEnterEvent(event);
}

void EditorPane::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->ignore();
    else
        QsciScintilla::dragMoveEvent(event);
}

void EditorPane::dropEvent(QDropEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->ignore();
    else
        QsciScintilla::dropEvent(event);
}

// Undo and redo keys are handled before Scintilla sees them, so they go through this class's
// undo() and redo(), which batch change notices. For other keys the overwrite mode is compared
// before and after, so insertModeChanged fires only when the key toggled it.
void EditorPane::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        event->matches(QKeySequence::Undo) ? undo() : redo();
        return;
    }
    const bool overwrite = overwriteMode();
    QsciScintilla::keyPressEvent(event);
    updateCaretStyle();
    if (overwrite != overwriteMode())
        emit insertModeChanged();
}

// Calls nest: only the first hold saves Scintilla's modification event mask and sets it to 0, so
// no change notices flow while an undo or redo replays many steps.
void EditorPane::holdChangeNotices()
{
    if (m_noticeHolds++ > 0)
        return;
    m_noticeMask = SendScintilla(SCI_GETMODEVENTMASK);
    SendScintilla(SCI_SETMODEVENTMASK, 0UL);
}

void EditorPane::releaseChangeNotices()
{
    // A release without a hold does nothing. The last release restores the saved mask and emits
    // one textChanged in place of the suppressed ones; hold, hold, release, release restores it
    // only on the fourth call.
    if (m_noticeHolds == 0 || --m_noticeHolds > 0)
        return;
    SendScintilla(SCI_SETMODEVENTMASK, static_cast<unsigned long>(m_noticeMask));
    emit textChanged();
}

void EditorPane::undo()
{
    holdChangeNotices();
    QsciScintilla::undo();
    releaseChangeNotices();
}

void EditorPane::redo()
{
    holdChangeNotices();
    QsciScintilla::redo();
    releaseChangeNotices();
}

// A block caret shows overwrite mode, a line caret insert mode.
void EditorPane::updateCaretStyle()
{
    SendScintilla(SCI_SETCARETSTYLE, overwriteMode() ? static_cast<unsigned long>(CARETSTYLE_BLOCK)
                                                     : static_cast<unsigned long>(CARETSTYLE_LINE));
}

// The wrap margin depends on the viewport width, so it is recomputed after Scintilla has taken the
// new size.
void EditorPane::resizeEvent(QResizeEvent* event)
{
    QsciScintilla::resizeEvent(event);
    updateWrapMargin();
}

// Scintilla wraps at the window's edge; a wrap column is made by a right margin that
// leaves exactly that many columns.
void EditorPane::updateWrapMargin()
{
    long right = 5;
    if (m_wrapColumn > 0 && wrapMode() != WrapNone) {
        // Column width is measured with 'X' in the Address style's font. Example: viewport 800,
        // bookmark margin 15, column 80 and 'X' 9 pixels wide give 800 - 15 - 720 = 65 pixels of
        // margin; a window too narrow for the column keeps 5.
        const QFontMetrics fm(m_lexer->font(NcLexer::Address));
        const int text = viewport()->width() - marginWidth(1);
        right = std::max(5L, static_cast<long>(text - m_wrapColumn * fm.horizontalAdvance('X')));
    }
    SendScintilla(SCI_SETMARGINRIGHT, 0UL, right);
}

// ---- Key tables --------------------------------------------------------------------

namespace {
// One command's primary and alternate keys, as the command set holds them.
struct Binding {
    QsciCommand::Command command;
    int key;
    int alternateKey;
};

// The bindings a pane starts with, taken from the first pane before any change.
const std::vector<Binding>& defaultBindings(QsciScintilla* pane)
{
    // Filled once, from whichever pane first reaches applyKeyTable, which calls this before
    // changing any key; every later pane is reset to this same snapshot.
    static std::vector<Binding> bindings;
    if (bindings.empty())
        for (QsciCommand* c : pane->standardCommands()->commands())
            bindings.push_back({c->command(), c->key(), c->alternateKey()});
    return bindings;
}

struct WordStarKey {
    QsciCommand::Command command;
    int key;
};
// Each WordStar key becomes its command's alternate key, so the default primary key stays in use.
const WordStarKey WordStarKeys[] = {
    {QsciCommand::LineUp, (Qt::CTRL | Qt::Key_E).toCombined()},           {QsciCommand::LineDown, (Qt::CTRL | Qt::Key_X).toCombined()},
    {QsciCommand::CharLeft, (Qt::CTRL | Qt::Key_S).toCombined()},         {QsciCommand::CharRight, (Qt::CTRL | Qt::Key_D).toCombined()},
    {QsciCommand::WordLeft, (Qt::CTRL | Qt::Key_A).toCombined()},         {QsciCommand::WordRight, (Qt::CTRL | Qt::Key_F).toCombined()},
    {QsciCommand::PageUp, (Qt::CTRL | Qt::Key_R).toCombined()},           {QsciCommand::PageDown, (Qt::CTRL | Qt::Key_C).toCombined()},
    {QsciCommand::LineScrollUp, (Qt::CTRL | Qt::Key_W).toCombined()},     {QsciCommand::LineScrollDown, (Qt::CTRL | Qt::Key_Z).toCombined()},
    {QsciCommand::Delete, (Qt::CTRL | Qt::Key_G).toCombined()},           {QsciCommand::DeleteWordRight, (Qt::CTRL | Qt::Key_T).toCombined()},
    {QsciCommand::LineDelete, (Qt::CTRL | Qt::Key_Y).toCombined()},       {QsciCommand::DeleteBack, (Qt::CTRL | Qt::Key_H).toCombined()},
    {QsciCommand::EditToggleOvertype, (Qt::CTRL | Qt::Key_V).toCombined()},
};

// The shortcuts of the main window's Edit, Search, Insert and Window menus.
const int MenuKeys[] = {
    (Qt::ALT | Qt::Key_Backspace).toCombined(), (Qt::SHIFT | Qt::CTRL | Qt::Key_Z).toCombined(),
    (Qt::CTRL | Qt::Key_X).toCombined(),         (Qt::CTRL | Qt::Key_C).toCombined(),
    (Qt::CTRL | Qt::Key_V).toCombined(),         (Qt::CTRL | Qt::Key_Delete).toCombined(),
    (Qt::CTRL | Qt::Key_A).toCombined(),         (Qt::CTRL | Qt::Key_F).toCombined(),
    (Qt::CTRL | Qt::Key_R).toCombined(),         Qt::Key_F3,
    (Qt::CTRL | Qt::Key_T).toCombined(),         (Qt::CTRL | Qt::Key_S).toCombined(),
    (Qt::CTRL | Qt::Key_E).toCombined(),         (Qt::CTRL | Qt::Key_M).toCombined(),
    (Qt::CTRL | Qt::Key_B).toCombined(),         (Qt::CTRL | Qt::Key_J).toCombined(),
    Qt::Key_F4,                                  (Qt::CTRL | Qt::Key_I).toCombined(),
    Qt::Key_F12,
};

// Repeats boundTo until no command holds the key, clearing it from each one whether it is that
// command's primary or alternate key.
void unbind(QsciCommandSet* set, int key)
{
    while (QsciCommand* other = set->boundTo(key)) {
        if (other->key() == key)
            other->setKey(0);
        else
            other->setAlternateKey(0);
    }
}
}

// Each call first resets every command to the default snapshot, so turning WordStar off removes
// its keys. WordStar keys are added next, and menu shortcuts are removed last; so a key in both
// tables, such as Ctrl+X or Ctrl+E, ends up unbound in the pane.
void applyKeyTable(QsciScintilla* pane, bool wordStar)
{
    QsciCommandSet* set = pane->standardCommands();
    const auto& defaults = defaultBindings(pane);
    for (QsciCommand* c : set->commands()) {
        for (const Binding& b : defaults) {
            // Commands are matched by id; one missing from the snapshot keeps its current keys.
            if (b.command == c->command()) {
                c->setKey(b.key);
                c->setAlternateKey(b.alternateKey);
                break;
            }
        }
    }
    if (wordStar) {
        for (const WordStarKey& w : WordStarKeys) {
            // A WordStar key takes precedence over the default command bound to it.
            unbind(set, w.key);
            // When find returns null the key stays unbound in the pane.
            if (QsciCommand* c = set->find(w.command))
                c->setAlternateKey(w.key);
        }
    }
    // The menus' keys win over both tables.
    for (int key : MenuKeys)
        unbind(set, key);
}

// ---- Child window ------------------------------------------------------------------

namespace {
// Two panes that keep their proportion when the window is resized.
class PaneSplitter : public QSplitter {
public:
    using QSplitter::QSplitter;

protected:
    // Scales the bottom pane by the ratio of new to old height and gives the rest, less the
    // handle, to the top. Example: old height 400 with bottom 150, new height 600: bottom becomes
    // round(150 * 600 / 400) = 225. A first resize or a single pane is left to QSplitter.
    void resizeEvent(QResizeEvent* event) override
    {
        // Old sizes are read before QSplitter's own resize changes them.
        const int oldHeight = event->oldSize().height();
        const int oldBottom = sizes().value(1);
        QSplitter::resizeEvent(event);
        if (count() != 2 || oldHeight <= 0)
            return;
        const int client = height();
        const int bottom = static_cast<int>(std::lround(static_cast<double>(oldBottom) * client / oldHeight));
        setSizes({std::max(0, client - handleWidth() - bottom), bottom});
    }
};
}

TMDIChild::TMDIChild(TMainForm* mainForm, const std::string& fileName, QWidget* parent)
    : QWidget(parent), m_main(mainForm), m_splitter(new PaneSplitter(Qt::Vertical, this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);
    // SplitBarHeight is also used by ToggleSplit when it shares out the height.
    m_splitter->setHandleWidth(SplitBarHeight);
    // Neither pane can be dragged down to zero height.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setOpaqueResize(false); // a line follows the mouse; the panes move on release

    Editor1 = new EditorPane(m_splitter);
    m_splitter->addWidget(Editor1);
    attachPane(Editor1);
    ActivePane = Editor1;
    setFileName(fileName);
    ApplyChildSettings();
    if (m_main->settings().ForceCaps)
        m_main->forceCapsLockOn();
}

TMDIChild::~TMDIChild() = default;

// Every status-relevant signal of a pane, vertical scrolling included, leads to statusChanged, and
// the event filter lets eventFilter track the focused pane. The context menu is handed to the main
// form along with the pane that asked.
void TMDIChild::attachPane(EditorPane* pane)
{
    pane->installEventFilter(this);
    connect(pane, &QsciScintilla::cursorPositionChanged, this, &TMDIChild::statusChanged);
    connect(pane, &QsciScintilla::textChanged, this, &TMDIChild::statusChanged);
    connect(pane, &QsciScintilla::selectionChanged, this, &TMDIChild::statusChanged);
    connect(pane, &QsciScintilla::modificationChanged, this, &TMDIChild::statusChanged);
    connect(pane, &EditorPane::insertModeChanged, this, &TMDIChild::statusChanged);
    connect(pane->verticalScrollBar(), &QScrollBar::valueChanged, this, &TMDIChild::statusChanged);
    pane->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pane, &QWidget::customContextMenuRequested, this,
            [this, pane](const QPoint& position) { m_main->showEditorPopup(pane, position); });
}

void TMDIChild::setFileName(const std::string& name)
{
    m_fileName = name;
    setWindowTitle(platform::toQString(name));
}

// The number goes back to the main form in closeEvent.
void TMDIChild::setUntitled(int number)
{
    m_untitled = true;
    m_untitledNumber = number;
}

bool TMDIChild::loadFile(std::string& errorText)
{
    // Every way a file comes in (Open, recent files, command line, drop, other windows)
    // loads it here: a FIFO, device or folder is named as such, never read.
    if (platform::fileKind(m_fileName) == platform::FileKind::NotRegular) {
        errorText = platform::notRegularFileText(m_fileName);
        return false;
    }
    // A false return here stops the load before the file is read.
    if (!mrw::offerOldTextOfUnfinishedSave(m_main->prompter(), m_fileName, errorText))
        return false;
    const auto bytes = platform::readFileBytes(m_fileName);
    if (!bytes) {
        errorText = "Cannot open file " + m_fileName;
        return false;
    }
    // The engine converts file bytes to editor text; setBytes then clears undo and the modified
    // flag.
    Editor1->setBytes(mrw::editorTextFromFile(*bytes));
    return true;
}

// The editor text is converted back to file bytes and written by saveProgram with the Backup
// setting. The modified flag is cleared only on success, any notice is shown as information, and
// m_fileName is left unchanged here.
bool TMDIChild::saveFile(const std::string& name, std::string& errorText)
{
    std::string notice;
    if (!mrw::saveProgram(m_main->prompter(), name, mrw::fileBytesFromEditorText(Editor1->bytes()),
                          m_main->settings().Backup, errorText, notice))
        return false;
    Editor1->setModified(false);
    if (!notice.empty())
        m_main->prompter().message("Marrowin", notice, platform::MessageKind::Information,
                                   platform::Buttons::Ok);
    return true;
}

bool TMDIChild::isModified() const
{
    return Editor1->isModified();
}

// Lines come from the whole shared document, caret and selection from the focused pane. Only the
// selection's first and last lines are kept, not its columns.
mrw::EditorTextView TMDIChild::textView() const
{
    mrw::EditorTextView view;
    view.lines = platform::splitLines(Editor1->bytes());
    view.tabSize = m_main->settings().TabSize;
    int line = 0;
    int index = 0;
    ActivePane->getCursorPosition(&line, &index);
    view.caretLine = line;
    if (ActivePane->hasSelectedText()) {
        int lineTo = 0;
        int indexTo = 0;
        ActivePane->getSelection(&line, &index, &lineTo, &indexTo);
        view.hasSelection = true;
        view.selectionFirstLine = line;
        view.selectionLastLine = lineTo;
    }
    return view;
}

// Font and paper are set for all styles (-1) first, then each highlighted style gets its own
// colour. Tab width is clamped to 1..255, so 0 becomes 1 and 300 becomes 255.
void TMDIChild::ApplyEditorSettings(EditorPane* pane)
{
    const mrw::ProgramSettings& s = m_main->settings();
    const QFont font = m_main->editorFont();
    NcLexer* lexer = pane->ncLexer();
    lexer->setFont(font, -1);
    lexer->setPaper(colorFromWindows(s.EditorColor), -1);
    lexer->setColor(colorFromWindows(s.AddressColor), NcLexer::Address);
    lexer->setColor(colorFromWindows(s.NumberColor), NcLexer::Number);
    lexer->setColor(colorFromWindows(s.CommentColor), NcLexer::Comment);
    lexer->setColor(colorFromWindows(s.EditorFont.color), NcLexer::Plain);
    lexer->setColouring(s.ShowSyntax);
    lexer->setCommentMarks(m_main->commentMarks());
    pane->setPaper(colorFromWindows(s.EditorColor));
    pane->setTabWidth(std::clamp(s.TabSize, 1, 255));
    pane->setSelectionBackgroundColor(colorFromWindows(s.HighlightColor));
    pane->setWrapMode(s.WordWrap ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
    // A fixed column applies only when wrapping is on and not tied to the window; otherwise 0
    // wraps at the edge.
    pane->setWrapColumn(s.WordWrap && !s.WrapToWindow ? s.WrapColumn : 0);
    pane->setAutoIndent(s.AutoIndent);
    // Fixed indents with spaces, Real with tab characters, Smart with spaces and lets Tab indent;
    // any other value leaves the pane's setting unchanged.
    switch (s.TabType) {
    case mrw::tabtype::Fixed:
        pane->setIndentationsUseTabs(false);
        pane->setTabIndents(false);
        break;
    case mrw::tabtype::Real:
        pane->setIndentationsUseTabs(true);
        pane->setTabIndents(false);
        break;
    case mrw::tabtype::Smart:
        pane->setIndentationsUseTabs(false);
        pane->setTabIndents(true);
        break;
    default:
        break;
    }
    applyKeyTable(pane, s.WordStar);
    pane->restyle();
}

// The split pane gets the same settings only while the window is split.
void TMDIChild::ApplyChildSettings()
{
    ApplyEditorSettings(Editor1);
    if (IsSplit)
        ApplyEditorSettings(SplitPane);
}

void TMDIChild::setCommentMarks(const mrw::NcCommentMarks& marks)
{
    // SplitPane is null when not split; each pane that exists is recoloured so the new marks show
    // at once.
    for (EditorPane* pane : {Editor1, SplitPane}) {
        if (pane) {
            pane->ncLexer()->setCommentMarks(marks);
            pane->restyle();
        }
    }
}

// Unsplitting makes Editor1 active before the split pane is deleted, so ActivePane is not left on
// a freed pane. Splitting inserts the new pane above Editor1 at index 0 and halves the height by
// integer division: 601 gives 300 to the bottom and the rest, less the bar, to the top.
void TMDIChild::ToggleSplit()
{
    IsSplit = !IsSplit;
    if (!IsSplit) {
        ActivePane = Editor1;
        delete SplitPane;
        SplitPane = nullptr;
        Editor1->setFocus();
    } else {
        const int client = m_splitter->height();
        const int bottom = client / 2;
        SplitPane = new EditorPane;
        SplitPane->setDocument(Editor1->document()); // one text, one modified state
        m_splitter->insertWidget(0, SplitPane);
        attachPane(SplitPane);
        ApplyEditorSettings(SplitPane);
        m_splitter->setSizes({std::max(0, client - SplitBarHeight - bottom), bottom});
        int line = 0;
        int index = 0;
        Editor1->getCursorPosition(&line, &index);
        SplitPane->setCursorPosition(line, index);
    }
    emit statusChanged();
}

// On focus-in from either pane, that pane becomes ActivePane, so textView and the status follow
// the pane in use; the event itself passes on unchanged.
bool TMDIChild::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == Editor1 || (SplitPane && watched == SplitPane)) {
            ActivePane = static_cast<EditorPane*>(watched);
            emit statusChanged();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// An unmodified window closes at once. Yes closes only if saveChild succeeds, No discards the
// changes, and Cancel or any other answer keeps the window open.
bool TMDIChild::CloseQuery()
{
    if (!isModified())
        return true;
    const std::string question = m_fileName + " has changed, do you wish to save?";
    switch (m_main->prompter().message("Marrowin", question, platform::MessageKind::Information,
                                       platform::Buttons::YesNoCancel)) {
    case platform::Button::Yes:
        // The window closes only when its text is safe.
        return m_main->saveChild(this);
    case platform::Button::No:
        return true;
    default:
        return false;
    }
}

void TMDIChild::closeWithoutAsking()
{
    // Lets the next close event skip CloseQuery.
    m_closeAgreed = true;
}

void TMDIChild::closeEvent(QCloseEvent* event)
{
    if (!m_closeAgreed && !CloseQuery()) {
        event->ignore();
        return;
    }
    // The flag stays set, so a later close event does not ask again; an untitled window hands its
    // number back.
    m_closeAgreed = true;
    if (m_untitled)
        m_main->releaseUntitledNumber(m_untitledNumber);
    event->accept();
}
