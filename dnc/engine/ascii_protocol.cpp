/*
 * Sends and receives plain text over the port, driven by timers on the port's clock instead of
 * blocking loops. A transmit reads the whole file and translates its line ends once. transmitStep
 * then runs again and again, putting bytes into the output buffer either in bulk or one at a time
 * with character and line delays. It finishes once every byte is put and the buffer is empty. A
 * receive listens to the port's dataArrived signal and writes each arrival at once. It ends on a
 * Ctrl-Z or when the end-of-file timer runs out, and stopTransfer saves whatever the port still
 * holds.
 */
#include "dnc/engine/ascii_protocol.h"

#include "dnc/engine/comport.h"
#include "dnc/engine/protocol_driver.h"
#include "platform/paths.h"
#include "platform/scratch_file.h"
#include "platform/textfile.h"

#include <algorithm>

#include <unistd.h>

namespace dnc {

namespace {

// How often a send looks at the output buffer.
constexpr int StepMs = 5;

// Writes one CR or LF byte by its mode: AddCrBefore puts a CR ahead of it, AddLfAfter puts an LF
// after it, None keeps it and Strip drops it; an LF with AddCrBefore and a CR with AddLfAfter both
// become CR LF.
void appendTranslated(std::string& out, char c, LineEndTranslation mode)
{
    switch (mode) {
    case LineEndTranslation::AddCrBefore: out.push_back('\r'); out.push_back(c); break;
    case LineEndTranslation::AddLfAfter: out.push_back(c); out.push_back('\n'); break;
    case LineEndTranslation::None: out.push_back(c); break;
    case LineEndTranslation::Strip: break;
    }
}

} // namespace

// A CR LF pair is handled as two separate bytes, so with cr=AddLfAfter and lf=None the text
// "a\r\nb" becomes "a\r\n\nb".
std::string translateLineEnds(std::string_view data, LineEndTranslation cr, LineEndTranslation lf)
{
    // With both modes None the data comes back unchanged, without the loop.
    if (cr == LineEndTranslation::None && lf == LineEndTranslation::None)
        return std::string(data);
    std::string out;
    // Reserves about one extra byte per 16 for inserted bytes; a longer result only grows the
    // string.
    out.reserve(data.size() + data.size() / 16);
    for (const char c : data) {
        if (c == '\r')
            appendTranslated(out, c, cr);
        else if (c == '\n')
            appendTranslated(out, c, lf);
        else
            out.push_back(c);
    }
    return out;
}

AsciiProtocol::AsciiProtocol(ComPort& port, QObject* parent) : Protocol(port, parent) {}

// The file is closed here too, for a protocol destroyed while a receive still holds it.
AsciiProtocol::~AsciiProtocol() { cancelTimers(); if (m_file) std::fclose(m_file); }

void AsciiProtocol::beginTransmit()
{
    ProtocolStatus& status = mutableStatus();
    std::string bytes, swapped;
    // The whole file is read into memory before anything is sent; on failure the text in `swapped`
    // goes to finish as the reason.
    if (!readFileToSend(status.fileName, bytes, &swapped)) {
        finish(ProtocolFileError, swapped);
        return;
    }
    // Line ends are translated once, so fileSize and bytesTransferred count the bytes that go on
    // the wire, not the file's bytes.
    m_data = translateLineEnds(bytes, m_options.cr, m_options.lf);
    m_next = 0;
    m_lastPut = 0;
    m_awaitingDrain = false;
    m_clock = &port().clock();
    // The first byte may go at once, and the transmit time-out counts from now.
    m_readyAt = m_lastProgressMs = m_clock->nowMs();
    m_markOutCount = 0;
    m_markNext = 0;
    status.fileSize = static_cast<std::int64_t>(m_data.size());
    status.stateText = "Sending";
    // The first step runs at once; each later step is scheduled by the one before it.
    transmitStep();
}

// An LF, or a CR not directly followed by LF, ends a line, so a CR LF pair gets the line delay
// once, after its LF; a CR as the last byte also counts.
bool AsciiProtocol::isLineEnd(std::size_t index) const
{
    const char c = m_data[index];
    return c == '\n' || (c == '\r' && (index + 1 >= m_data.size() || m_data[index + 1] != '\n'));
}

void AsciiProtocol::transmitStep()
{
    if (!inProgress())
        return;
    ComPort& com = port();
    if (!com.isOpen()) {
        finish(ProtocolPortClosed);
        return;
    }
    const std::int64_t now = m_clock->nowMs();
    // With any delay set, bytes go one at a time; otherwise as many as the output buffer has room
    // for.
    if (m_options.charDelayMs > 0 || m_options.lineDelayMs > 0) {
        putWithDelays(now);
    } else if (m_next < m_data.size()) {
        const std::size_t n = std::min<std::size_t>(com.outFree(), m_data.size() - m_next);
        // A rejected putBlock leaves m_next where it was, so the same bytes are tried again at the
        // next step.
        if (n > 0 && com.putBlock(m_data.data() + m_next, static_cast<int>(n)))
            m_next += n;
    }
    ProtocolStatus& status = mutableStatus();
    const int outCount = com.outCount();
    // Bytes still in the output buffer are not yet sent: with 100 put and 30 waiting, 70 are
    // reported; the min keeps the result from going negative.
    status.bytesTransferred = static_cast<std::int64_t>(m_next) - std::min<std::int64_t>(outCount, m_next);
    status.stateText = com.flowState() == FlowState::TransmitHeldByXoff ? "Held by XOFF" : "Sending";
    // m_awaitingDrain keeps a byte put with delays counted as open until putWithDelays has seen
    // the buffer empty.
    if (m_next >= m_data.size() && outCount == 0 && !m_awaitingDrain) {
        finish(ProtocolOk);
        return;
    }
    checkTransmitTimeout(now);
    // checkTransmitTimeout may have finished the transfer.
    if (!inProgress())
        return;
    reportProgress();
    // While waiting for a drain, after the last put, or when the next byte is already due, the
    // step polls every StepMs; otherwise it sleeps until m_readyAt, so a byte due 40 ms ahead gets
    // a 40 ms timer.
    if (m_awaitingDrain || m_next >= m_data.size() || m_readyAt <= now)
        scheduleStep(StepMs);
    else
        scheduleStep(static_cast<int>(m_readyAt - now));
}

// Puts at most one byte per call and starts its delay only after the byte has left the output
// buffer, so the delay is a gap on the wire, not in the buffer.
void AsciiProtocol::putWithDelays(std::int64_t now)
{
    ComPort& com = port();
    if (m_awaitingDrain) {
        if (com.outCount() > 0)
            return;
        // The byte is on the wire: its delay starts now.
        m_awaitingDrain = false;
        // With charDelayMs 10 and lineDelayMs 200, a CR LF pair is followed by 10 ms after the CR
        // and 210 ms after the LF.
        m_readyAt = now + m_options.charDelayMs + (isLineEnd(m_lastPut) ? m_options.lineDelayMs : 0);
    }
    // A putChar that fails leaves the byte for a later step.
    if (m_next < m_data.size() && now >= m_readyAt && com.putChar(m_data[m_next])) {
        m_lastPut = m_next++;
        m_awaitingDrain = true;
    }
}

// Finds progress by comparing the buffer count and the next index with the marks left by the
// previous call.
void AsciiProtocol::checkTransmitTimeout(std::int64_t now)
{
    // Progress is a byte put or a byte leaving the buffer; a held line makes none.
    const int outCount = port().outCount();
    // An empty buffer also counts, so waiting out a character or line delay never runs into the
    // time-out.
    if (outCount == 0 || outCount < m_markOutCount || m_next > m_markNext)
        m_lastProgressMs = now;
    m_markOutCount = outCount;
    m_markNext = m_next;
    // A time-out of zero ticks or less turns the check off.
    if (m_options.transmitTimeoutTicks > 0 && now - m_lastProgressMs >= ticksToMs(m_options.transmitTimeoutTicks))
        finish(ProtocolTimeout);
}

// At most one step timer is pending: a request made while one is pending is dropped, and the
// earlier timer decides when the next step runs; delays under 1 ms become 1 ms.
void AsciiProtocol::scheduleStep(int ms)
{
    if (m_stepTimer >= 0)
        return;
    m_stepTimer = m_clock->startTimer(std::max(ms, 1), [this] {
        m_stepTimer = -1;
        transmitStep();
    });
}

void AsciiProtocol::beginReceive()
{
    ProtocolStatus& status = mutableStatus();
    // The file is made when the first bytes arrive: a receive in which nothing comes
    // leaves no empty file and keeps an existing one. From then on what arrives is
    // written at once, so a cancelled or failed receive keeps everything that came.
    const std::string folder = platform::folderPart(status.fileName);
    // The folder must be writable now, although the file is made later; an empty folder part means
    // the current directory.
    if (::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0) {
        finish(ProtocolFileError);
        return;
    }
    m_clock = &port().clock();
    status.stateText = "Receiving";
    // The connection is kept so that stopTransfer can disconnect it.
    m_dataConnection = connect(&port(), &ComPort::dataArrived, this, [this] { receiveData(); });
    restartEofTimer();
    // Bytes already waiting in the port are taken now, not after the next arrival.
    receiveData();
}

// Takes everything in the input buffer as one block; unless suppressed, a Ctrl-Z ends the file
// there, and the rest of the block is dropped.
void AsciiProtocol::receiveData()
{
    if (!inProgress())
        return;
    ComPort& com = port();
    if (!com.charReady())
        return;
    std::string data = com.getBlock(com.inCount());
    bool endOfFile = false;
    if (!m_options.suppressCtrlZ) {
        const std::size_t ctrlZ = data.find(CtrlZ);
        if (ctrlZ != std::string::npos) {
            data.resize(ctrlZ);
            endOfFile = true;
        }
    }
    // Translation comes after the Ctrl-Z cut, so only bytes before it are written.
    if (!writeReceived(translateLineEnds(data, m_options.cr, m_options.lf))) {
        finish(ProtocolFileError);
        return;
    }
    // Counts bytes taken from the line before translation, not bytes written to the file.
    mutableStatus().bytesTransferred += static_cast<std::int64_t>(data.size());
    if (endOfFile) {
        finish(ProtocolOk);
        return;
    }
    // Every arrival restarts the end-of-file timer, so it measures silence on the line.
    restartEofTimer();
    reportProgress();
}

// The file is made on the first non-empty write, and each write is flushed so that a failure shows
// at once.
bool AsciiProtocol::writeReceived(const std::string& data)
{
    if (data.empty())
        return true;
    if (!m_file)
        m_file = platform::createScratchStream(status().fileName); // never through a planted link
    if (!m_file)
        return false;
    ComPort& com = port();
    const bool rts = com.rts();
    // RTS is dropped during the write and then restored to its earlier level, not forced high.
    if (m_options.rtsLowForWrite)
        com.setRts(false);
    const bool ok = std::fwrite(data.data(), 1, data.size(), m_file) == data.size() && std::fflush(m_file) == 0;
    if (m_options.rtsLowForWrite)
        com.setRts(rts);
    return ok;
}

// Replaces any pending end-of-file timer.
void AsciiProtocol::restartEofTimer()
{
    if (m_eofTimer >= 0)
        m_clock->cancelTimer(m_eofTimer);
    m_eofTimer = m_clock->startTimer(ticksToMs(m_options.eofTimeoutTicks), [this] {
        m_eofTimer = -1;
        // Bytes that arrived but were not yet handled are taken first, and a Ctrl-Z among them
        // ends the receive before the time-out decides.
        receiveData();
        if (inProgress()) // nothing at all before the time-out is a failed receive
            finish(status().bytesTransferred > 0 ? ProtocolOk : ProtocolTimeout);
    });
}

// A null clock means no timer was ever started, since both starts set m_clock first.
void AsciiProtocol::cancelTimers()
{
    if (!m_clock)
        return;
    if (m_stepTimer >= 0)
        m_clock->cancelTimer(m_stepTimer);
    if (m_eofTimer >= 0)
        m_clock->cancelTimer(m_eofTimer);
    m_stepTimer = m_eofTimer = -1;
}

// Runs however the transfer ends; timers and the data connection go first, so no step or arrival
// runs during the cleanup.
void AsciiProtocol::stopTransfer()
{
    cancelTimers();
    disconnect(m_dataConnection);
    // A receive keeps what is still waiting in the port's buffer as well.
    if (!status().sending && port().charReady() && status().result != ProtocolFileError) {
        std::string rest = port().getBlock(port().inCount());
        if (!m_options.suppressCtrlZ)
            rest.resize(std::min(rest.size(), rest.find(CtrlZ)));
        writeReceived(translateLineEnds(rest, m_options.cr, m_options.lf));
    }
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    // A send that did not end well drops what is still queued in the output buffer.
    if (status().sending && status().result != ProtocolOk)
        port().flushOutBuffer();
    m_data.clear();
}

} // namespace dnc
