#pragma once
// One of our transfer engines playing the machine at the far end of the fake line: it
// hears what the PC sends, answers from the event loop, and runs its own timers on the
// line's clock, as a control's program does.
#include "dnc/engine/fake_line.h"
#include "dnc/engine/transfer_engine.h"

#include <functional>
#include <memory>
#include <string>

namespace dnc::testrig {

class EnginePeer {
public:
    // `hearsLine`: the peer takes the device's onSent; else the test passes it what it hears.
    EnginePeer(std::shared_ptr<FakeDevice> device, std::unique_ptr<TransferEngine> engine, bool hearsLine = true)
        : m_device(std::move(device)), m_engine(std::move(engine))
    {
        if (hearsLine)
            m_device->onSent = [this](const std::string& bytes) { hear(bytes); };
        step([this] { m_engine->start(); });
    }
    ~EnginePeer()
    {
        *m_alive = false;
        if (m_timer >= 0)
            m_device->clock.cancelTimer(m_timer);
    }
    EnginePeer(const EnginePeer&) = delete;
    EnginePeer& operator=(const EnginePeer&) = delete;

    void hear(const std::string& bytes)
    {
        // Answer from the event loop, not from inside the port's write.
        m_device->clock.startTimer(1, [this, bytes, alive = m_alive] {
            if (*alive)
                step([&] { m_engine->receive(bytes); });
        });
    }
    const std::string& received() const { return m_received; }
    const TransferEngine& engine() const { return *m_engine; }

    // What each answer puts on the line (by default the answer itself): a test may lose
    // one, or add what the control sends with it.
    std::function<std::string(const std::string& answer, const TransferEngine& engine)> line;

private:
    void step(const std::function<void()>& call)
    {
        if (m_engine->finished())
            return;
        call();
        m_received += m_engine->takeReceivedData();
        std::string out = m_engine->takeOutput();
        if (line)
            out = line(out, *m_engine);
        if (!out.empty())
            m_device->feed(out);
        if (m_engine->timerSerial() != m_serial) {
            m_serial = m_engine->timerSerial();
            if (m_timer >= 0)
                m_device->clock.cancelTimer(m_timer);
            m_timer = m_engine->timerMs() < 0 ? -1 : m_device->clock.startTimer(m_engine->timerMs(), [this] {
                m_timer = -1;
                m_serial = m_engine->timerSerial();
                step([this] { m_engine->timerExpired(); });
            });
        }
    }

    std::shared_ptr<FakeDevice> m_device;
    std::unique_ptr<TransferEngine> m_engine;
    std::string m_received;
    unsigned m_serial = 0;
    int m_timer = -1;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace dnc::testrig
