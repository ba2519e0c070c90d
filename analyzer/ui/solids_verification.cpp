/*
 * Verifies a run's solids. It first checks that the run has motion records and that operation slot
 * 1 is not empty, then asks for stock settings in a dialog that is kept and reused. It then writes
 * the run's moves to a CL file in the solid folder and opens the verifier program on that file
 * through the shell. While the CL file is written, an application-wide event filter swallows input
 * and closing for the main window. The filter is removed when its scope ends, before the progress
 * dialog is hidden.
 */
#include "analyzer/ui/solids_verification.h"

#include "analyzer/engine/motion_reader.h"
#include "analyzer/ui/window_commands.h"
#include "analyzer/ui/main_window.h"
#include "analyzer/ui/verification_dialogs.h"
#include "platform/paths.h"
#include "platform/qt/latin1.h"
#include "platform/qt/shellstart.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>

namespace vork {

namespace {

// Swallows what would start a command in the main window (keys, clicks, shortcuts,
// closing) while the export reads the motion file and the operation table.
class CommandLock : public QObject {
public:
    // The filter sits on the application object, so it sees events for every object until the lock
    // is destroyed.
    explicit CommandLock(QWidget& window) : m_window(window) { qApp->installEventFilter(this); }
    ~CommandLock() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::Close:
            break;
        default:
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        // Widget events are swallowed only when the widget's top-level window is the locked one,
        // and events on non-widgets only when they are shortcuts. For example, a key press in
        // another top-level window passes through.
        const bool mine = widget ? widget->window() == &m_window : event->type() == QEvent::Shortcut;
        // Ignoring the close keeps the window open, and returning true keeps the event from
        // reaching it.
        if (mine && event->type() == QEvent::Close)
            event->ignore();
        return mine;
    }

private:
    QWidget& m_window;
};

std::int64_t MotionRecords(Tmdvform& window)
{
    // Records still buffered are flushed first so that the reader counts them. A file that fails
    // to open also counts as no records.
    window.session().motion.flush();
    MotionReader reader;
    return reader.open(window.session().motion.path()) ? reader.count() : 0;
}

std::string LeftOutText(const std::map<int, int>& leftOut)
{
    std::string text = "Moves left out of the CL file (their operation came earlier in the table):";
    for (const auto& [opnum, count] : leftOut)
        text += "\n  operation " + std::to_string(opnum) + ": " + std::to_string(count) +
                (count == 1 ? " move" : " moves");
    return text;
}

// What a shell failure code means, in the words the system gives for it.
std::string ShellFailureReason(int code)
{
    switch (code) {
    case platform::ShellFileNotFound:
    case platform::ShellPathNotFound:
        return "No such file or directory";
    case platform::ShellAccessDenied:
        return "Permission denied";
    case platform::ShellNoAssociation:
        return "No program to open it with";
    default:
        return "Unknown error " + std::to_string(code);
    }
}

} // namespace

bool ExportAndVerify(Tmdvform& window, const VerifySettings& stock)
{
    RunSession& session = window.session();
    const std::string folder = window.settings().SolidFolder();
    ClExportJob job;
    job.motionPath = session.motion.path();
    job.clPath = folder + ClFileName;
    job.ncFileName = session.state.NCFileName;
    job.operations = &window.operations();
    job.stock = stock;
    // The flush is needed because WriteCLFile reads the motion file from its path, not from the
    // buffer.
    session.motion.flush();

    // The progress dialog is found among the window's children and reused, so repeated exports do
    // not pile up dialogs.
    auto* progress = window.findChild<TWorkingDlg*>();
    if (!progress)
        progress = new TWorkingDlg(&window);
    ClExportResult result;
    {
        CommandLock lock(window);
        result = WriteCLFile(job, progress);
    }
    progress->hide();
    if (!result.written) {
        // When nothing was written and there is no error text, the run had no moves to export.
        window.showError(result.error.empty() ? "The last run has no moves to export." : result.error);
        return false;
    }
    if (!result.leftOut.empty())
        window.inform(LeftOutText(result.leftOut));
    const std::string program = platform::programPath(folder, VerifierProgram);
    const int code = platform::shellOpen(program, {job.clPath}, folder);
    // The shell reports failure as a code of 32 or less, and ShellFailureReason turns that code
    // into words.
    if (code <= 32) {
        // The whole path tried, whatever form the folder setting has.
        const QString tried = QDir::cleanPath(QFileInfo(platform::toQString(program)).absoluteFilePath());
        window.inform("Cannot Execute (" + std::to_string(code) + ") [" + platform::toBytes(tried) + "]\n" +
                      ShellFailureReason(code));
        return false;
    }
    return true;
}

void SolidsVerification(Tmdvform& window)
{
    if (MotionRecords(window) == 0) {
        window.showError("File Must be Analyzed First,\nWith a complete-accurate operation list\npress [Start] to Analyze");
        return;
    }
    if (window.operations().slot(1).empty()) {
        window.showError("No Operations Have Been defined");
        return;
    }
    auto* dialog = window.findChild<TTorvelinDlg*>();
    // The dialog is a child of the window, so the window outlives the lambda's reference to it.
    if (!dialog)
        dialog = new TTorvelinDlg(VerifySettingsFile, [&window] { return window.session().motion.path(); },
                                  window.prompter(), &window);
    if (dialog->exec() == QDialog::Accepted)
        ExportAndVerify(window, dialog->settings());
}

} // namespace vork
