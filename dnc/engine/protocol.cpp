/*
 * Runs the lifecycle shared by every transfer protocol. start() resets the status, stamps the
 * start time on the port clock, queues protocolStarted and hands off to the subclass's
 * beginTransmit or beginReceive. finish() is the single exit: it stops the subclass, freezes the
 * elapsed time and the result text, and queues the final events. A closed port still counts as a
 * started transfer that finishes at once with ProtocolPortClosed.
 */
#include "dnc/engine/protocol.h"

#include "dnc/engine/comport.h"
#include "platform/paths.h"

#include <QMetaObject>

namespace dnc {

std::string protocolResultText(int code)
{
    switch (code) {
    case ProtocolOk: return "Transfer complete";
    case ProtocolTimeout: return "Timed out waiting for the other side";
    case ProtocolTooManyErrors: return "Too many errors";
    case ProtocolCancelledByRemote: return "Cancelled by the other side";
    case ProtocolSequenceError: return "Block sequence error";
    case ProtocolCancelled: return "Cancelled by the user";
    case ProtocolFileError: return "File cannot be read or written";
    case ProtocolRemoteError: return "The other side reported an error";
    case ProtocolOneFileOnly: return "Only one file can be received";
    case ProtocolPortClosed: return "The port is not open";
    case ProtocolEndNotConfirmed: return "The data was acknowledged, but the end of the transfer was not confirmed";
    // An unlisted code such as -1 gives "Unknown error -1".
    default: return "Unknown error " + std::to_string(code);
    }
}

Protocol::Protocol(ComPort& port, QObject* parent) : QObject(parent), m_port(port) {}

Protocol::~Protocol() = default;

bool Protocol::startTransmit(const std::string& fileName, const std::string& announcedName)
{
    // Checked before the name is stored, so a refused call leaves the running transfer's announced
    // name alone.
    if (inProgress())
        return false;
    m_announcedName = announcedName;
    return start(fileName, true, announcedName);
}

std::string Protocol::announcedName() const
{
    // With no announced name, the file on disk is announced under its own name, without its
    // folder.
    return platform::fileNamePart(m_announcedName.empty() ? m_status.fileName : m_announcedName);
}

bool Protocol::startReceive(const std::string& fileName, const std::string& programName)
{
    return start(fileName, false, programName);
}

bool Protocol::start(const std::string& fileName, bool sending, const std::string& programName)
{
    if (m_status.inProgress)
        return false;
    // A full reset, so counts, errors and the result of the previous transfer do not carry over.
    m_status = ProtocolStatus{};
    m_status.protocolName = name();
    m_status.sending = sending;
    m_status.inProgress = true;
    m_status.fileName = fileName;
    m_status.programName = platform::fileNamePart(programName.empty() ? fileName : programName);
    m_startMs = m_lastReportMs = m_port.clock().nowMs();
    // Queued ahead of anything finish() queues, so listeners see the start before any progress or
    // finish event.
    QMetaObject::invokeMethod(this, &Protocol::protocolStarted, Qt::QueuedConnection);
    if (!m_port.isOpen()) {
        finish(ProtocolPortClosed);
        // True because the transfer did begin; the failure arrives through finish()'s events.
        return true;
    }
    if (sending)
        beginTransmit();
    else
        beginReceive();
    return true;
}

void Protocol::cancel()
{
    finish(ProtocolCancelled);
}

ProtocolStatus Protocol::status() const
{
    ProtocolStatus snapshot = m_status;
    if (snapshot.inProgress)
        snapshot.elapsedMs = m_port.clock().nowMs() - m_startMs;
    return snapshot;
}

void Protocol::finish(int code, const std::string& text)
{
    // Later calls return here, so only the first result counts.
    if (!m_status.inProgress)
        return;
    // Set before stopTransfer() so the subclass can read the result while stopping.
    m_status.result = code;
    stopTransfer();
    m_status.elapsedMs = m_port.clock().nowMs() - m_startMs;
    m_status.inProgress = false;
    m_status.stateText = text.empty() ? protocolResultText(code) : text;
    // The lambda carries a copy, so its events report this transfer even if a new one has started
    // before the queue runs.
    const ProtocolStatus last = m_status;
    QMetaObject::invokeMethod(this, [this, last] {
        emit protocolProgress(last);
        // The other side holds the whole file when only its last answer was lost: no fatal error.
        if (last.result != ProtocolOk && last.result != ProtocolCancelled && last.result != ProtocolEndNotConfirmed)
            emit protocolError(last.result);
        emit protocolFinished(last.result);
    }, Qt::QueuedConnection);
}

void Protocol::reportProgress()
{
    const std::int64_t now = m_port.clock().nowMs();
    // Progress goes out only when the configured number of 55-ms ticks has passed since the last
    // report.
    if (now - m_lastReportMs < ticksToMs(m_statusIntervalTicks))
        return;
    m_lastReportMs = now;
    emit protocolProgress(status());
}

} // namespace dnc
