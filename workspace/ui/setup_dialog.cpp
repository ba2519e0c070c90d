/*
 * Provides the modal machine and DNC setup dialog, which edits the current machine's settings in
 * place and saves, loads, adds, renames and deletes machines through the engine functions. Each
 * bound control is made by one of the binding helpers, which push a refresher that copies a
 * settings field into the widget and connect the widget's change signal to write the field back
 * and mark the machine modified. refreshControls runs every refresher with m_refreshing set, so
 * the writes it causes are not taken as user edits. It then re-applies the machine-type and
 * device-type rules that enable, relabel or hide controls. The constructor builds all pages before
 * its first refresh, and an observer on the machine settings repeats the refresh whenever they
 * change, until the destructor removes it.
 */
#include "workspace/ui/setup_dialog.h"

#include "workspace/engine/activity_log.h"
#include "workspace/engine/machine_database.h"
#include "workspace/engine/port_devices.h"
#include "workspace/engine/setup_report.h"
#include "workspace/engine/setup_rules.h"
#include "workspace/engine/users.h"

#include "platform/folders.h"
#include "platform/ini.h"
#include "platform/qt/latin1.h"
#include "platform/qt/help.h"
#include "platform/stored_path.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPort>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cerrno>

namespace mrw {

namespace {

// Title used on every message box the dialog raises.
constexpr const char* Caption = "MARROWIN";
constexpr int HelpTopic = 113;

// Converts an engine text table into combo items in the same order, so an item's index equals the
// stored setting value.
template <std::size_t N>
QStringList itemsOf(const std::array<std::string_view, N>& texts)
{
    QStringList items;
    for (const auto& t : texts)
        items << platform::toQString(t);
    return items;
}

// A group box holding one control (the dialog's "Digits Left", "Rapid Code", ...).
QGroupBox* groupOf(const char* caption, QWidget* control)
{
    auto* box = new QGroupBox(caption);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(control);
    return box;
}

// In the order of NcCommandDialog.
constexpr const char* CommandButtons[] = {
    "&Re-Sequencing", "Make Columns", "File Cleanup", "Arithmetic", "Reformat", "&Change Line Begin/End",
};

} // namespace

TMRWSetupDlg::TMRWSetupDlg(WorkspaceGlobals& globals, platform::Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_globals(globals), m_prompter(prompter), m_commandDialogs(std::size(CommandButtons))
{
    setWindowTitle("MARROWIN -- Machine / DNC Setup");
    // The pages must be built before the first refreshControls call, since building them fills
    // m_refreshers, m_typeGroups and the widget pointers that the refresh and the rule methods
    // use.
    m_pages = new QTabWidget(this);
    m_pages->addTab(buildFormatPage(), "Machine &Format");
    m_pages->addTab(buildFormat2Page(), "Machine Format #&2");
    m_pages->addTab(buildCommunicationsPage(), "&Communications");
    m_pages->addTab(buildCommandsPage(), "&NC-Commands");
    m_pages->addTab(buildDefaultsPage(), "&Defaults");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addWidget(buildMachineBox());
    layout->addWidget(buildBottomButtons());

    // The observer lambda captures this, so it has to be removed in the destructor before the
    // dialog goes away.
    m_observer = m_globals.Machine.addObserver([this] { refreshControls(); });
    refreshControls();
}

TMRWSetupDlg::~TMRWSetupDlg()
{
    // Stops the settings object from calling refreshControls on a dialog that no longer exists.
    m_globals.Machine.removeObserver(m_observer);
}

// ----- bindings -----

void TMRWSetupDlg::edited()
{
    // Programmatic updates made during a refresh must not count as user changes, or every load
    // would leave the machine marked modified.
    if (!m_refreshing)
        m_globals.Machine.setModified(true);
}

// Binds a line edit to a string field; its refresher writes the field into the edit, and typing
// writes the text back as bytes.
QLineEdit* TMRWSetupDlg::text(const char* name, std::string MachineSettings::*field)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    m_refreshers.push_back([this, edit, field] { edit->setText(platform::toQString(settings().*field)); });
    connect(edit, &QLineEdit::textChanged, this, [this, field](const QString& t) {
        // Setting the text from a refresher emits textChanged too; returning here keeps that from
        // writing the value back and marking it modified.
        if (m_refreshing)
            return;
        settings().*field = platform::toBytes(t);
        edited();
    });
    return edit;
}

// Binds a check box to a bool field in the same way as text().
QCheckBox* TMRWSetupDlg::check(const char* name, const char* caption, bool MachineSettings::*field)
{
    auto* box = new QCheckBox(caption);
    box->setObjectName(name);
    m_refreshers.push_back([this, box, field] { box->setChecked(settings().*field); });
    connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
        if (m_refreshing)
            return;
        settings().*field = on;
        edited();
    });
    return box;
}

// Binds a combo box to an int field that holds the item index, so the items must be listed in the
// order of the stored values.
QComboBox* TMRWSetupDlg::combo(const char* name, const QStringList& items, int MachineSettings::*field)
{
    auto* box = new QComboBox;
    box->setObjectName(name);
    box->addItems(items);
    m_refreshers.push_back([this, box, field] { box->setCurrentIndex(settings().*field); });
    connect(box, &QComboBox::currentIndexChanged, this, [this, field](int index) {
        if (m_refreshing)
            return;
        settings().*field = index;
        edited();
    });
    return box;
}

// Binds a spin box to an int field, limited to low..high.
QSpinBox* TMRWSetupDlg::spin(const char* name, int low, int high, int MachineSettings::*field)
{
    auto* box = new QSpinBox;
    box->setObjectName(name);
    box->setRange(low, high);
    m_refreshers.push_back([this, box, field] { box->setValue(settings().*field); });
    connect(box, &QSpinBox::valueChanged, this, [this, field](int value) {
        if (m_refreshing)
            return;
        settings().*field = value;
        edited();
    });
    return box;
}

// Binds a group of radio buttons to one int field, giving button i the value first + i. For
// example, the Format group passes first = 1, so Decimal stores 1 and "Leading && Trailing" stores
// 4.
std::vector<QRadioButton*> TMRWSetupDlg::radios(const std::vector<std::pair<const char*, const char*>>& buttons,
                                                int MachineSettings::*field, int first)
{
    std::vector<QRadioButton*> made;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        auto* button = new QRadioButton(buttons[i].second);
        button->setObjectName(buttons[i].first);
        const int value = first + static_cast<int>(i);
        connect(button, &QRadioButton::toggled, this, [this, field, value](bool on) {
            // Checking one button also sends toggled(false) to the button it replaces; only the
            // button turned on writes the field, so the value is written once.
            if (m_refreshing || !on)
                return;
            settings().*field = value;
            edited();
        });
        made.push_back(button);
    }
    m_refreshers.push_back([this, made, field, first] {
        // A stored value outside the group's range matches no button, so the refresher leaves the
        // buttons as they were.
        const int index = settings().*field - first;
        if (index >= 0 && index < static_cast<int>(made.size()))
            made[static_cast<std::size_t>(index)]->setChecked(true);
    });
    return made;
}

void TMRWSetupDlg::refreshControls()
{
    // Refreshers run with the flag set, so the change signals they cause are ignored by the
    // bindings.
    m_refreshing = true;
    for (const auto& refresh : m_refreshers)
        refresh();
    m_refreshing = false;
    // The rules run after the refreshers because they read the MachType and Edtype values that
    // were just loaded.
    UpdateMachineTypeLabels();
    applyDeviceType();
}

// ----- pages -----

QWidget* TMRWSetupDlg::buildFormatPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);

    // The binding inside combo() is connected before the label update below, and Qt calls slots in
    // connection order, so the new MachType is stored before UpdateMachineTypeLabels reads it.
    m_machType = combo("MachType", itemsOf(MachineTypeTexts), &MachineSettings::MachType);
    connect(m_machType, &QComboBox::currentIndexChanged, this, [this] { UpdateMachineTypeLabels(); });
    grid->addWidget(groupOf("Machine Type", m_machType), 0, 0);

    m_coordinateGroup = new QGroupBox("Coordinate Mode");
    auto* coord = new QVBoxLayout(m_coordinateGroup);
    m_abs = new QRadioButton("Abs");
    m_abs->setObjectName("Babs");
    m_inc = new QRadioButton("Incr");
    m_inc->setObjectName("Binc");
    coord->addWidget(m_abs);
    coord->addWidget(m_inc);
    // The mode is held in the Babs bool, so one refresher picks which of the two buttons to check.
    m_refreshers.push_back([this] { (settings().Babs ? m_abs : m_inc)->setChecked(true); });
    // Only Abs is connected: checking Incr unchecks Abs, and that toggled(false) stores Babs as
    // false.
    connect(m_abs, &QRadioButton::toggled, this, [this](bool on) {
        if (m_refreshing)
            return;
        settings().Babs = on;
        edited();
    });
    grid->addWidget(m_coordinateGroup, 0, 1);

    auto* formatGroup = new QGroupBox("Format");
    auto* format = new QVBoxLayout(formatGroup);
    for (auto* b : radios({{"Bdecimal", "Decimal"},
                           {"BLzeros", "Leading Zeros"},
                           {"BTzeros", "Trailing Zeros"},
                           {"BLTzeros", "Leading && Trailing"}},
                          &MachineSettings::Format, 1))
        format->addWidget(b);
    grid->addWidget(formatGroup, 1, 0, 2, 1);

    auto* digitsLeft = groupOf("Digits Left", text("Digl", &MachineSettings::Digl));
    auto* digitsRight = groupOf("Digits Right", text("Digr", &MachineSettings::Digr));
    grid->addWidget(digitsLeft, 1, 1);
    grid->addWidget(digitsRight, 2, 1);

    m_lformat = combo("Lformat", itemsOf(LatheFormatTexts), &MachineSettings::Lformat);
    auto* latheFormat = groupOf("Lathe -X- Format", m_lformat);
    grid->addWidget(latheFormat, 3, 0);
    auto* feedDigits = groupOf("Feedrate Digits Right", text("FeedDigits", &MachineSettings::FeedDigits));
    grid->addWidget(feedDigits, 3, 1);

    auto* description = new QHBoxLayout;
    description->addWidget(new QLabel("Description"));
    description->addWidget(text("Eddesc", &MachineSettings::Eddesc));
    grid->addLayout(description, 4, 0, 1, 2);

    // These groups are enabled or disabled by UpdateMachineTypeLabels according to the machine
    // type.
    m_typeGroups[GroupCoordinate] = m_coordinateGroup;
    m_typeGroups[GroupFormat] = formatGroup;
    m_typeGroups[GroupDigitsLeft] = digitsLeft;
    m_typeGroups[GroupDigitsRight] = digitsRight;
    m_typeGroups[GroupLatheFormat] = latheFormat;
    m_typeGroups[GroupFeedDigits] = feedDigits;
    return page;
}

QWidget* TMRWSetupDlg::buildFormat2Page()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);

    auto* arcGroup = new QGroupBox("Arc Center Type");
    auto* arc = new QVBoxLayout(arcGroup);
    // ArcType is stored from 1, so "Distance From Tool to Arc Center" is 1 and "Use Linear Moves
    // for Arcs" is 6.
    for (auto* b : radios({{"arctype1", "Distance From Tool to Arc Center"},
                           {"Arctype2", "Distance from Arc Center to Tool"},
                           {"Arctype3", "Un-Signed Incremental Distance"},
                           {"Arctype4", "Absolute Arc Center Coordinates"},
                           {"Arctype5", "Radius of Arc 'R' Values"},
                           {"Arctype6", "Use Linear Moves for Arcs"}},
                          &MachineSettings::ArcType, 1))
        arc->addWidget(b);
    grid->addWidget(arcGroup, 0, 0, 3, 1);

    auto* special = groupOf("Special", check("Bred", "Output Redundant Positions", &MachineSettings::Bred));
    grid->addWidget(special, 3, 0);

    auto* seqGroup = new QGroupBox("Sequence Numbers");
    auto* seq = new QFormLayout(seqGroup);
    seq->addRow(check("Bseq", "Output Seq #`s", &MachineSettings::Bseq));
    seq->addRow("Start Seq #", text("StartSeq", &MachineSettings::StartSeq));
    grid->addWidget(seqGroup, 4, 0);

    auto* rapid = groupOf("Rapid Code", text("RapCode", &MachineSettings::RapCode));
    auto* linear = groupOf("Linear Code", text("Lincode", &MachineSettings::Lincode));
    auto* cw = groupOf("Clockwise", text("CWcode", &MachineSettings::CWcode));
    auto* ccw = groupOf("Counter Clockwise", text("CCwcode", &MachineSettings::CCwcode));
    grid->addWidget(rapid, 0, 1);
    grid->addWidget(linear, 1, 1);
    grid->addWidget(cw, 2, 1);
    grid->addWidget(ccw, 3, 1);

    auto* chars = new QFormLayout;
    chars->addRow("Comment Start", text("CmtStart", &MachineSettings::CmtStart));
    chars->addRow("Comment End", text("CmtEnd", &MachineSettings::CmtEnd));
    chars->addRow("Program ID", text("ProgID", &MachineSettings::ProgID));
    grid->addLayout(chars, 4, 1);

    // The remaining type-dependent groups, indexed the same way as those filled on the first
    // format page.
    m_typeGroups[GroupArcCenter] = arcGroup;
    m_typeGroups[GroupRapid] = rapid;
    m_typeGroups[GroupLinear] = linear;
    m_typeGroups[GroupClockwise] = cw;
    m_typeGroups[GroupCounterClockwise] = ccw;
    m_typeGroups[GroupSequence] = seqGroup;
    return page;
}

QWidget* TMRWSetupDlg::buildCommunicationsPage()
{
    m_commPages = new QTabWidget;
    m_commPages->addTab(buildPropertiesPage(), "&Properties");
    m_commPages->addTab(buildMachinePage(), "&Machine");
    m_commPages->addTab(buildAdvancedPage(), "&Advanced");
    // The remote page is kept so applyDeviceType can find its tab with indexOf.
    m_remotePage = buildRemotePage();
    m_commPages->addTab(m_remotePage, "Remote");
    return m_commPages;
}

QWidget* TMRWSetupDlg::buildPropertiesPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    auto* form = new QFormLayout;
    form->addRow("Baud", combo("Baudnum", itemsOf(BaudTexts), &MachineSettings::Baudnum));
    form->addRow("Bits", combo("Bitsnum", itemsOf(DataBitsTexts), &MachineSettings::Bitsnum));
    form->addRow("Parity", combo("Paritynum", itemsOf(ParityTexts), &MachineSettings::Paritynum));
    form->addRow("Stop Bits", combo("Sbitsnum", itemsOf(StopBitsTexts), &MachineSettings::Sbitsnum));
    form->addRow("DNC-Hub", combo("Hubnum", itemsOf(HubTexts), &MachineSettings::Hubnum));
    // Port names run from "Port #1" to "Port #PortCount", but Portnum stores the 0-based index, so
    // "Port #3" is stored as 2.
    QStringList ports;
    for (int n = 1; n <= PortCount; ++n)
        ports << QString("Port #%1").arg(n);
    m_portBox = combo("Portnum", ports, &MachineSettings::Portnum);
    form->addRow("Port", m_portBox);
    grid->addLayout(form, 0, 0, 2, 1);

    auto* handshake = new QGroupBox("Handshaking");
    auto* hs = new QFormLayout(handshake);
    hs->addRow("Xon/Xoff", combo("Xonxoff", itemsOf(XonXoffTexts), &MachineSettings::Xonxoff));
    hs->addRow(check("Hdwhand", "Use RTS/CTS", &MachineSettings::Hdwhand));
    grid->addWidget(handshake, 0, 1);

    auto* terminal = new QGroupBox("Terminal");
    auto* term = new QVBoxLayout(terminal);
    term->addWidget(check("duplex", "Local Echo", &MachineSettings::duplex));
    term->addWidget(check("autolf", "Auto <LF>", &MachineSettings::autolf));
    term->addWidget(check("Ansiemu", "Ansi Codes", &MachineSettings::Ansiemu));
    grid->addWidget(terminal, 1, 1);

    auto* test = new QPushButton("Test Port");
    test->setObjectName("Button7");
    connect(test, &QPushButton::clicked, this, &TMRWSetupDlg::testPort);
    grid->addWidget(test, 2, 1);
    return page;
}

QWidget* TMRWSetupDlg::buildMachinePage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->addRow("Code", combo("Tapecode", itemsOf(TapeCodeTexts), &MachineSettings::Tapecode));

    // The leader length is kept as text, and the arrow buttons change it through stepLeader
    // instead of a spin box.
    m_leader = text("llen", &MachineSettings::llen);
    auto* up = new QToolButton;
    up->setObjectName("llenUp");
    up->setArrowType(Qt::UpArrow);
    auto* down = new QToolButton;
    down->setObjectName("llenDown");
    down->setArrowType(Qt::DownArrow);
    connect(up, &QToolButton::clicked, this, [this] { stepLeader(1); });
    connect(down, &QToolButton::clicked, this, [this] { stepLeader(-1); });
    auto* leader = new QHBoxLayout;
    leader->addWidget(m_leader);
    leader->addWidget(up);
    leader->addWidget(down);
    form->addRow("Leader Len", leader);

    form->addRow("Send Init ", text("Sendinit", &MachineSettings::Sendinit));
    form->addRow("Start Send", text("Startsend", &MachineSettings::Startsend));
    form->addRow("End Send", text("Endsend", &MachineSettings::Endsend));
    form->addRow("Start Recv", text("Startrecv", &MachineSettings::Startrecv));
    form->addRow("End Recv", text("Endrecv", &MachineSettings::Endrecv));
    form->addRow(check("CBStripBlanks", "Strip Blank Lines While Sending", &MachineSettings::CBStripBlanks));
    form->addRow(check("CBStripLfs", "Filter Redundant Line Feeds", &MachineSettings::CBStripLfs));
    form->addRow(check("CBRunFclean", "Run File Cleanup Before Send from Editor", &MachineSettings::CBRunFclean));
    return page;
}

QWidget* TMRWSetupDlg::buildAdvancedPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    auto* filters = new QFormLayout;
    // All four line-end filters offer the same choices, so one list is built and shared.
    const QStringList lineEnds = itemsOf(LineEndTexts);
    filters->addRow("<CR> In", combo("crin", lineEnds, &MachineSettings::crin));
    filters->addRow("<LF> In", combo("Lfin", lineEnds, &MachineSettings::Lfin));
    filters->addRow("<CR> Out", combo("Crout", lineEnds, &MachineSettings::Crout));
    filters->addRow("<LF> Out", combo("LFout", lineEnds, &MachineSettings::LFout));
    filters->addRow("Protocol", combo("Mproto", itemsOf(ProtocolTexts), &MachineSettings::Mproto));
    auto* deviceType = combo("Edtype", itemsOf(DeviceTypeTexts), &MachineSettings::Edtype);
    // Connected after the binding, so the new Edtype is already stored when applyDeviceType reads
    // it.
    connect(deviceType, &QComboBox::currentIndexChanged, this, [this] { applyDeviceType(); });
    filters->addRow("Device Type", deviceType);
    grid->addLayout(filters, 0, 0);

    auto* delays = new QFormLayout;
    delays->addRow("EOF Timeout", spin("EOFTime", EofTimeRange.low, EofTimeRange.high, &MachineSettings::EOFTime));
    // The delay labels are kept because applyDeviceType renames them for each device type.
    m_charDelayLabel = new QLabel("Char Delay");
    m_charDelayLabel->setObjectName("Label13");
    delays->addRow(m_charDelayLabel, spin("Cdelay", DelayRange.low, DelayRange.high, &MachineSettings::Cdelay));
    m_lineDelayLabel = new QLabel("Line Delay");
    m_lineDelayLabel->setObjectName("Label14");
    delays->addRow(m_lineDelayLabel, spin("Ldelay", DelayRange.low, DelayRange.high, &MachineSettings::Ldelay));
    delays->addRow("XOFF Timeout",
                   spin("XoffTime", XoffTimeRange.low, XoffTimeRange.high, &MachineSettings::XoffTime));
    delays->addRow("Multi File Delay", spin("MfileDelay", MultiFileDelayRange.low, MultiFileDelayRange.high,
                                            &MachineSettings::MfileDelay));
    delays->addRow("Drop RTS Delay",
                   spin("dropRTSDelay", RtsDelayRange.low, RtsDelayRange.high, &MachineSettings::dropRTSDelay));
    delays->addRow("Keep RTS Delay",
                   spin("KeepRTSDelay", RtsDelayRange.low, RtsDelayRange.high, &MachineSettings::KeepRTSDelay));
    grid->addLayout(delays, 0, 1);

    auto* control = new QGroupBox("Send / Receive Control");
    auto* ctl = new QVBoxLayout(control);
    ctl->addWidget(check("xonwait", "Send Wait for Xon", &MachineSettings::xonwait));
    ctl->addWidget(check("xonwait1", "Receive Wait for Char", &MachineSettings::xonwait1));
    grid->addWidget(control, 1, 0);
    // Kept so applyDeviceType can show or hide it by device type.
    m_dftAsk = check("CBDFTask", "DFT Ask Destination", &MachineSettings::CBDFTask);
    grid->addWidget(m_dftAsk, 1, 1);
    return page;
}

QWidget* TMRWSetupDlg::buildRemotePage()
{
    auto* page = new QWidget;
    page->setObjectName("Remotepage");
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel("Start"), 0, 1);
    grid->addWidget(new QLabel("End"), 0, 2);
    grid->addWidget(new QLabel("Delay"), 0, 3);
    // One remote command row: start and end strings plus an optional delay; a null delay leaves
    // out the delay spin box.
    struct Row {
        const char* label;
        const char* start;
        std::string MachineSettings::*startField;
        const char* end;
        std::string MachineSettings::*endField;
        const char* delay;
        int MachineSettings::*delayField;
    };
    const Row rows[] = {
        {"Send :", "EStartSend", &MachineSettings::EStartSend, "Eendsend", &MachineSettings::Eendsend, "Sdelay",
         &MachineSettings::Sdelay},
        {"Recv :", "EStartRecv", &MachineSettings::EStartRecv, "EEndRecv", &MachineSettings::EEndRecv, "Rdelay",
         &MachineSettings::Rdelay},
        {"Dir  :", "EStartDir", &MachineSettings::EStartDir, "EEndDir", &MachineSettings::EEndDir, "Ddelay",
         &MachineSettings::Ddelay},
        {"Path :", "EStartPath", &MachineSettings::EStartPath, "Eendpath", &MachineSettings::Eendpath, nullptr,
         nullptr},
        {"Message:", "EStartMSG", &MachineSettings::EStartMSG, "Eendmsg", &MachineSettings::Eendmsg, nullptr,
         nullptr},
    };
    // Row 0 holds the column headers, so the command rows start at 1; after the five rows r is 6,
    // where the overwrite box spans all four columns.
    int r = 1;
    for (const auto& row : rows) {
        grid->addWidget(new QLabel(row.label), r, 0);
        grid->addWidget(text(row.start, row.startField), r, 1);
        grid->addWidget(text(row.end, row.endField), r, 2);
        if (row.delay)
            grid->addWidget(spin(row.delay, RemoteDelayRange.low, RemoteDelayRange.high, row.delayField), r, 3);
        ++r;
    }
    grid->addWidget(check("CBOverwrite", "Allow File Overwrites", &MachineSettings::CBOverwrite), r, 0, 1, 4);
    return page;
}

QWidget* TMRWSetupDlg::buildCommandsPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel("Select and Enter Defaults For Each of The Following NC-Commands"));
    for (std::size_t i = 0; i < std::size(CommandButtons); ++i) {
        auto* button = new QPushButton(CommandButtons[i]);
        connect(button, &QPushButton::clicked, this, [this, i] {
            // A slot with no opener set is ignored, so the button does nothing until
            // setNcCommandDialog fills it.
            if (m_commandDialogs[i])
                m_commandDialogs[i](this);
        });
        layout->addWidget(button);
    }
    layout->addStretch();
    return page;
}

void TMRWSetupDlg::setNcCommandDialog(NcCommandDialog which, DialogOpener opener)
{
    // The enum value is used directly as the index into the openers, which were sized to
    // CommandButtons.
    m_commandDialogs[static_cast<std::size_t>(which)] = std::move(opener);
}

// Builds a folder path edit with a browse button and an "Always First" check box, each bound to
// its own settings field.
QWidget* TMRWSetupDlg::folderRow(const char* name, std::string MachineSettings::*field, const char* browseCaption,
                                 const char* firstName, bool MachineSettings::*first)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    QLineEdit* edit = text(name, field);
    auto* browse = new QPushButton("...");
    connect(browse, &QPushButton::clicked, this, [this, edit, field, browseCaption] {
        // The browser starts at the stored folder after resolveStoredPath has turned it into a
        // usable path.
        const QString start = platform::toQString(platform::resolveStoredPath(settings().*field));
        const QString chosen = QFileDialog::getExistingDirectory(this, browseCaption, start);
        // A cancelled browse returns an empty string, which leaves the stored folder as it was.
        if (!chosen.isEmpty())
            edit->setText(chosen); // the binding stores it
    });
    layout->addWidget(edit);
    layout->addWidget(browse);
    layout->addWidget(check(firstName, "Always First", first));
    return row;
}

QWidget* TMRWSetupDlg::buildDefaultsPage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->addRow("Default File Extension", text("Defext", &MachineSettings::Defext));
    form->addRow("Default Upload Directory", folderRow("DirUPL", &MachineSettings::DirUPL, "Default Folder for Uploads",
                                                       "CBForceUpload", &MachineSettings::CBForceUpload));
    form->addRow("Default Download Directory",
                 folderRow("DirDNL", &MachineSettings::DirDNL, "Default Folder for Downloads", "CBforceDownload",
                           &MachineSettings::CBforceDownload));
    form->addRow("Default Load/Save Directory",
                 folderRow("DirLS", &MachineSettings::DirLS, "Default Folder to Load and Save Files",
                           "CBForceloadsave", &MachineSettings::CBForceloadsave));
    return page;
}

QWidget* TMRWSetupDlg::buildMachineBox()
{
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->addWidget(new QLabel("Machine Name"));
    m_machineBox = new QComboBox;
    m_machineBox->setObjectName("Mnamebox");
    m_machineBox->setToolTip("Select a Machine name");
    m_machineBox->setMinimumContentsLength(20);
    // activated fires only on a user choice, so the programmatic clear and refill in
    // fillMachineList do not reach machineChosen.
    connect(m_machineBox, &QComboBox::activated, this,
            [this](int index) { machineChosen(m_machineBox->itemText(index)); });
    layout->addWidget(m_machineBox, 1);
    const std::pair<const char*, const char*> buttons[] = {
        {"Badd", "&Add"}, {"BitBtn4", "&Rename"}, {"BDelete", "&Delete"}, {"BSave", "&Save"}};
    const std::function<void()> actions[] = {[this] { addMachine(); }, [this] { renameMachine(); },
                                             [this] { deleteMachine(); }, [this] { saveMachine(); }};
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        auto* b = new QPushButton(buttons[i].second);
        b->setObjectName(buttons[i].first);
        // With auto-default off, pressing Enter in the dialog does not run Add, Rename, Delete or
        // Save.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, actions[i]);
        layout->addWidget(b);
    }
    return box;
}

QWidget* TMRWSetupDlg::buildBottomButtons()
{
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    const std::pair<const char*, const char*> buttons[] = {{"BitBtn3", "<-&Backup"}, {"BitBtn2", "->&Restore"},
                                                           {"BitBtn1", "&Print"},   {"OKBtn", "OK"},
                                                           {"CancelBtn", "Cancel"}, {"HelpBtn", "Help"}};
    const std::function<void()> actions[] = {[this] { backup(); },     [this] { restore(); },
                                             [this] { printReport(); }, [this] { accept(); },
                                             [this] { reject(); },     [this] { platform::showHelpTopic(HelpTopic, m_prompter); }};
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        auto* b = new QPushButton(buttons[i].second);
        b->setObjectName(buttons[i].first);
        b->setAutoDefault(false);
        // Index 3 is OK in both lists, so Enter accepts the dialog while no other button takes the
        // default.
        if (i == 3)
            b->setDefault(true);
        connect(b, &QPushButton::clicked, this, actions[i]);
        layout->addWidget(b);
    }
    return box;
}

// ----- rules -----

void TMRWSetupDlg::UpdateMachineTypeLabels()
{
    // Relabels the coordinate group and its two buttons and enables the type-dependent groups for
    // the current MachType.
    const MachineTypeView v = machineTypeView(settings().MachType);
    m_coordinateGroup->setTitle(platform::toQString(v.coordinateGroupCaption));
    m_abs->setText(platform::toQString(v.absCaption));
    m_inc->setText(platform::toQString(v.incCaption));
    // The flags must follow the order of the Group indices used to fill m_typeGroups, since the
    // loop pairs enabled[i] with m_typeGroups[i].
    const std::array<bool, GroupCount> enabled{v.coordinateMode, v.format,    v.digitsLeft, v.digitsRight,
                                               v.latheFormat,    v.arcCenter, v.rapidCode,  v.linearCode,
                                               v.clockwise,      v.counterClockwise, v.sequenceNumbers, v.feedDigits};
    for (std::size_t i = 0; i < GroupCount; ++i)
        m_typeGroups[i]->setEnabled(enabled[i]);
}

void TMRWSetupDlg::applyDeviceType()
{
    // Applies the Edtype rules: the remote tab is enabled or disabled, the DFT ask box is shown or
    // hidden, and the two delay labels are renamed.
    const DeviceTypeView v = deviceTypeView(settings().Edtype);
    m_commPages->setTabEnabled(m_commPages->indexOf(m_remotePage), v.remotePageEnabled);
    m_dftAsk->setVisible(v.dftAskVisible);
    m_charDelayLabel->setText(platform::toQString(v.charDelayLabel));
    m_lineDelayLabel->setText(platform::toQString(v.lineDelayLabel));
}

void TMRWSetupDlg::stepLeader(int delta)
{
    std::string error;
    // stepLeaderLength returns the new length, or nothing along with a message when the step is
    // not allowed.
    const auto next = stepLeaderLength(settings().llen, delta, error);
    if (!next) {
        showError(error);
        return;
    }
    // Setting the text fires the line edit's binding, which stores llen and marks the machine
    // modified.
    m_leader->setText(platform::toQString(*next)); // the binding stores it
}

// Checks the stored leader length and shows the engine's message if it fails; saving and OK stop
// when this returns false.
bool TMRWSetupDlg::leaderAcceptable()
{
    std::string error;
    if (leaderLengthAcceptable(settings().llen, error))
        return true;
    showError(error);
    return false;
}

void TMRWSetupDlg::showError(const std::string& text)
{
    m_prompter.message(Caption, text, platform::MessageKind::Error, platform::Buttons::Ok);
}

// ----- the machine box -----

void TMRWSetupDlg::fillMachineList()
{
    // The list is rebuilt from the database in sorted order each time, so any machine added,
    // renamed, deleted or restored shows up.
    m_machineBox->clear();
    for (const auto& name : machineDatabase(m_globals).sortedMachineNames())
        m_machineBox->addItem(platform::toQString(name));
}

void TMRWSetupDlg::selectCurrentInBox()
{
    // Exact, case-sensitive match; if the current name is not in the list, findText gives -1 and
    // the box shows no selection.
    m_machineBox->setCurrentIndex(m_machineBox->findText(platform::toQString(m_globals.CurrentMachineName),
                                                         Qt::MatchFixedString | Qt::MatchCaseSensitive));
}

bool TMRWSetupDlg::confirmSave()
{
    return ConfirmSaveMachine(m_globals, m_prompter);
}

bool TMRWSetupDlg::checkFolders()
{
    return CheckDefaultFolders(settings(), m_prompter);
}

void TMRWSetupDlg::showEvent(QShowEvent* event)
{
    // The current machine is reloaded each time the dialog is shown.
    fillMachineList();
    selectCurrentInBox();
    LoadMachine(m_globals, m_globals.CurrentMachineName);
    QDialog::showEvent(event);
}

void TMRWSetupDlg::machineChosen(const QString& name)
{
    const std::string chosen = platform::toBytes(name);
    // Picking the machine that is already current does nothing, so no save is asked for.
    if (chosen == m_globals.CurrentMachineName)
        return;
    // If the user declines to continue, the box goes back to the current machine so it never shows
    // a machine that was not loaded.
    if (!confirmSave()) {
        selectCurrentInBox();
        return;
    }
    m_globals.CurrentMachineName = chosen;
    LoadMachine(m_globals, chosen);
    selectCurrentInBox();
}

void TMRWSetupDlg::addMachine()
{
    // Only the save confirmation is supplied; the list is refilled only when AddMachine reports
    // success, but the selection is restored either way.
    MachineCommandHooks hooks;
    hooks.confirmSave = [this] { return confirmSave(); };
    if (AddMachine(m_globals, m_prompter, hooks))
        fillMachineList();
    selectCurrentInBox();
}

void TMRWSetupDlg::renameMachine()
{
    MachineCommandHooks hooks;
    hooks.confirmSave = [this] { return confirmSave(); };
    hooks.checkDefaultFolders = [this] { return checkFolders(); };
    try {
        // A failed ini write is shown as an error, and the list is refilled whatever the outcome,
        // since the rename may have partly changed it.
        RenameMachine(m_globals, m_prompter, hooks);
    } catch (const platform::IniWriteError& e) {
        showError(e.what());
    }
    fillMachineList();
    selectCurrentInBox();
}

void TMRWSetupDlg::deleteMachine()
{
    if (DeleteCurrentMachine(m_globals, m_prompter))
        fillMachineList();
    selectCurrentInBox();
}

void TMRWSetupDlg::saveMachine()
{
    if (!leaderAcceptable())
        return;
    // The folder check runs before saving, and its result does not stop the save.
    checkFolders();
    try {
        SaveMachine(m_globals, m_globals.CurrentMachineName);
    } catch (const platform::IniWriteError& e) {
        // The save failed, so the machine is marked modified again and closing the dialog will
        // still offer to save.
        m_globals.Machine.setModified(true);
        showError(e.what());
    }
}

// OK and Cancel both come here through accept and reject; every early return keeps the dialog
// open.
void TMRWSetupDlg::done(int result)
{
    if (result == QDialog::Accepted) {
        // With OK, an invalid leader length or a failed save keeps the dialog open with the edits
        // in place.
        if (!leaderAcceptable())
            return;
        try {
            SaveMachine(m_globals, m_globals.CurrentMachineName);
        } catch (const platform::IniWriteError& e) {
            m_globals.Machine.setModified(true);
            showError(e.what());
            return;
        }
    }
    // Runs for OK and Cancel alike; its result does not stop the close.
    checkFolders();
    if (m_globals.Machine.modified()) {
        // Yes saves, No leaves the edits unsaved (they stay in force until the next
        // load), Cancel keeps the dialog open.
        const auto answer = m_prompter.message(Caption, "Save Current Machine Settings?",
                                               platform::MessageKind::Information, platform::Buttons::YesNoCancel);
        if (answer == platform::Button::Yes) {
            try {
                SaveMachine(m_globals, m_globals.CurrentMachineName);
            } catch (const platform::IniWriteError& e) {
                m_globals.Machine.setModified(true);
                showError(e.what());
                return;
            }
        } else if (answer != platform::Button::No) {
            return;
        }
    }
    QDialog::done(result);
}

// ----- files and the port -----

void TMRWSetupDlg::printReport()
{
    const auto lines =
        setupReportLines(settings(), platform::toBytes(m_machineBox->currentText()), machineDatabase(m_globals));
    // The report goes to a fixed file in the current folder, and each print overwrites it.
    const std::string path = platform::currentFolder() + "SETUP.TMP";
    std::string error;
    if (!writeSetupReportFile(path, lines, &error)) {
        showError("Unable to write " + path + ": " + error);
        return;
    }
    // The dialog only writes the file; showing it is left to whatever is connected to
    // reportWritten.
    emit reportWritten(platform::toQString(path));
}

void TMRWSetupDlg::backup()
{
    // An empty folder means the user cancelled, and nothing is backed up.
    const QString folder = QFileDialog::getExistingDirectory(this, "Location to Backup to");
    if (!folder.isEmpty())
        backupMachineDatabase(machineDatabase(m_globals).path(), platform::toBytes(folder), m_prompter);
}

void TMRWSetupDlg::restore()
{
    const QString folder = QFileDialog::getExistingDirectory(this, "Location to Restore From");
    if (folder.isEmpty())
        return;
    // Only a successful restore reloads the list, since the database may now hold other machines.
    if (restoreMachineDatabase(machineDatabase(m_globals).path(), platform::toBytes(folder), m_prompter)) {
        fillMachineList();
        selectCurrentInBox();
    }
}

// Opens and closes the port once to see whether it can be used; reason is set only if the open
// fails and a reason pointer was given.
bool TMRWSetupDlg::TestOpenPort(int portNumber, std::string* reason)
{
    // An out-of-range number fails without a reason, so testPort shows only its generic message.
    if (portNumber < 1 || portNumber > PortCount)
        return false;
    // The device path for the port number is looked up from the program ini file.
    const std::string device = portDevicePath(m_globals.ProgramIniPath, portNumber);
    QSerialPort port;
    port.setPortName(QString::fromLocal8Bit(device));
    const bool open = port.open(QIODevice::ReadWrite);
    if (!open && reason) {
        // The serial library keeps no error number: its kinds name the common ones.
        switch (port.error()) {
        case QSerialPort::PermissionError:
            *reason = portOpenFailure(device, EACCES);
            break;
        case QSerialPort::DeviceNotFoundError:
            *reason = portOpenFailure(device, ENOENT);
            break;
        default:
            *reason = port.errorString().toStdString() + ": " + device;
        }
    }
    port.close();
    return open;
}

void TMRWSetupDlg::testPort()
{
    std::string reason;
    // The combo index is 0-based and port numbers start at 1, so index 0 tests port 1.
    if (TestOpenPort(m_portBox->currentIndex() + 1, &reason))
        m_prompter.message(Caption, "Port Sucessfully Opened", platform::MessageKind::Information,
                           platform::Buttons::Ok);
    else
        showError("Port Does Not Appear to Exist" + (reason.empty() ? std::string() : "\n" + reason));
}

// Runs the setup dialog modally when the user may change system settings and DNC is idle; returns
// true only if it was closed with OK.
bool runMachineSetup(TMRWSetupDlg& dialog, bool dncActive, platform::Prompter& prompter)
{
    if (!userSession().CheckPrivilege(rights::ChangeSystemSettings))
        return false;
    // The attempt is logged after the privilege check passes, even when an active DNC then refuses
    // it.
    WriteActivityLog("Modify System Settings");
    if (dncActive) {
        prompter.message(Caption, "Command Not Avaiable While DNC is Active", platform::MessageKind::Information,
                         platform::Buttons::Ok);
        return false;
    }
    return dialog.exec() == QDialog::Accepted;
}

} // namespace mrw
