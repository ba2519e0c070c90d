/*
 * Picks framed packets out of the byte stream: the port hands each arriving byte to onByte, which
 * moves between Disabled, WaitStart and Collecting. setEnabled arms the state and starts the
 * time-out timer, whose expiry disables the packet and emits timeout. A complete packet re-arms by
 * the auto-enable setting and then emits its data.
 */
#include "dnc/engine/data_packet.h"

#include "dnc/engine/comport.h"

namespace dnc {

namespace {

// An empty tail never matches, so an empty end string never completes a packet.
bool endsWith(const std::string& text, const std::string& tail)
{
    return !tail.empty() && text.size() >= tail.size()
           && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

DataPacket::DataPacket(ComPort& port, QObject* parent) : QObject(parent), m_port(port)
{
    // The watcher stays registered for the packet's whole life; while disabled, bytes are simply
    // ignored.
    m_port.addByteWatcher(this);
}

DataPacket::~DataPacket()
{
    m_port.removeByteWatcher(this);
    stopTimer();
}

void DataPacket::setEnabled(bool on)
{
    stopTimer();
    if (on) {
        arm();
        startTimer();
    } else {
        m_state = State::Disabled;
    }
}

void DataPacket::restartTimeout()
{
    if (m_state == State::Disabled) {
        setEnabled(true);
        return;
    }
    stopTimer();
    startTimer();
}

void DataPacket::replay(const std::string& bytes)
{
    for (const char c : bytes)
        onByte(c);
}

void DataPacket::startTimer()
{
    if (m_timeoutTicks <= 0)
        return;
    m_timerClock = &m_port.clock();
    // The timer is stopped on every enable, disable and on destruction, so it fires only for a
    // packet left incomplete.
    m_timer = m_timerClock->startTimer(ticksToMs(m_timeoutTicks), [this] {
        m_timer = -1;
        m_state = State::Disabled;
        emit timeout();
    });
}

void DataPacket::arm()
{
    m_state = m_start.empty() ? State::Collecting : State::WaitStart;
    m_seen.clear();
    m_data.clear();
}

void DataPacket::stopTimer()
{
    if (m_timer >= 0 && m_timerClock)
        m_timerClock->cancelTimer(m_timer);
    m_timer = -1;
}

void DataPacket::onByte(char c)
{
    switch (m_state) {
    case State::Disabled:
        return;
    case State::WaitStart:
        m_seen.push_back(c);
        if (endsWith(m_seen, m_start)) {
            m_state = State::Collecting;
            m_data.clear();
        } else if (m_seen.size() >= m_start.size()) {
            // Keeps just enough bytes for the next one to complete the start string: with start
            // "AB", after "xA" only "A" is kept.
            m_seen.erase(0, m_seen.size() - m_start.size() + 1);
        }
        return;
    case State::Collecting:
        m_data.push_back(c);
        if (endsWith(m_data, m_end)) {
            // The end string is cut off; the start string never entered m_data.
            const std::string packet = m_data.substr(0, m_data.size() - m_end.size());
            // Re-arm first, so that the handler may disable the packet again.
            setEnabled(m_autoEnable);
            emit stringPacket(packet);
        }
        return;
    }
}

} // namespace dnc
