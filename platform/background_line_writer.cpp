#include "platform/background_line_writer.h"

#include <cstring>
#include <exception>
#include <system_error>

namespace platform {

namespace {

// Pieces start on these boundaries, so that what is left at the ring's end always holds
// the mark that says to go on at its start.
constexpr std::size_t PieceAlign = 16;
static_assert(sizeof(void*) + 2 * sizeof(std::uint32_t) <= PieceAlign);

// What a line takes in the ring, mostly: fetched ahead for the next line.
constexpr std::size_t PrefetchBytes = 192;

std::size_t aligned(std::size_t bytes) { return (bytes + PieceAlign - 1) & ~(PieceAlign - 1); }

} // namespace

BackgroundLineWriter::~BackgroundLineWriter()
{
    close();
}

bool BackgroundLineWriter::create(const std::string& path)
{
    return open(&LineWriter::create, path);
}

bool BackgroundLineWriter::openAppend(const std::string& path)
{
    return open(&LineWriter::openAppend, path);
}

bool BackgroundLineWriter::open(bool (LineWriter::*how)(const std::string&), const std::string& path)
{
    close();
    m_error.clear();
    m_open = (m_file.*how)(path);
    if (m_open)
        start();
    return m_open;
}

void BackgroundLineWriter::writeLine(std::string_view line)
{
    if (m_open)
        push(nullptr, line, {});
}

void BackgroundLineWriter::writeMade(LineMaker make, std::string_view head, std::string_view tail)
{
    if (m_open)
        push(make, head, tail);
}

bool BackgroundLineWriter::flush()
{
    drain();
    const bool flushed = m_file.flush();
    return flushed && m_error.empty();
}

bool BackgroundLineWriter::close()
{
    stop();
    m_open = false;
    const bool closed = m_file.close();
    return closed && m_error.empty();
}

const std::string& BackgroundLineWriter::errorText()
{
    drain();
    return m_error.empty() ? m_file.errorText() : m_error;
}

void BackgroundLineWriter::start()
{
    m_ring.resize(RingBytes);
    m_handed.store(0);
    m_written.store(0);
    m_writtenSeen = 0;
    m_stop = false;
    m_wake = false;
    try {
        m_thread = std::thread(&BackgroundLineWriter::run, this);
    } catch (const std::system_error&) {
        // No thread to be had: the lines are written as they come, as a LineWriter does.
    }
}

void BackgroundLineWriter::stop()
{
    if (!m_thread.joinable())
        return;
    drain();
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_work.notify_one();
    }
    m_thread.join();
}

void BackgroundLineWriter::wakeWriter(std::unique_lock<std::mutex>&)
{
    m_wake = true;
    m_work.notify_one();
}

void BackgroundLineWriter::drain()
{
    if (!m_thread.joinable())
        return;
    const std::size_t end = m_handed.load(std::memory_order_relaxed);
    if (m_written.load() != end) {
        std::unique_lock lock(m_mutex);
        m_callerWaits.store(true);
        wakeWriter(lock);
        m_done.wait(lock, [&] { return m_written.load() == end; });
        m_callerWaits.store(false);
    }
    m_writtenSeen = end;
}

void BackgroundLineWriter::waitForRoom(std::size_t end)
{
    if (end - m_writtenSeen <= RingBytes)
        return;
    m_writtenSeen = m_written.load(std::memory_order_acquire);
    if (end - m_writtenSeen <= RingBytes)
        return;
    std::unique_lock lock(m_mutex);
    m_callerWaits.store(true);
    wakeWriter(lock);
    m_done.wait(lock, [&] {
        m_writtenSeen = m_written.load();
        return end - m_writtenSeen <= RingBytes;
    });
    m_callerWaits.store(false);
}

void BackgroundLineWriter::push(LineMaker make, std::string_view head, std::string_view tail)
{
    const std::size_t size = head.size() + tail.size();
    const std::size_t bytes = sizeof(Entry) + aligned(size);
    if (!m_thread.joinable() || bytes > RingBytes / 4) {
        // No writer's thread, or a line too long for the ring: written here, after the
        // lines before it.
        drain();
        std::string joined;
        joined.reserve(size);
        joined.append(head).append(tail);
        writeEntry(Entry{make, static_cast<std::uint32_t>(size), 0}, joined.data());
        return;
    }
    const std::size_t at = m_handed.load(std::memory_order_relaxed);
    const std::size_t offset = at % RingBytes;
    const bool wraps = offset + bytes > RingBytes;
    const std::size_t end = at + bytes + (wraps ? RingBytes - offset : 0);
    waitForRoom(end);
    char* piece = m_ring.data() + offset;
    if (wraps) {
        const Entry mark{nullptr, 0, 1};
        std::memcpy(piece, &mark, sizeof mark);
        piece = m_ring.data();
    }
    const Entry entry{make, static_cast<std::uint32_t>(size), 0};
    std::memcpy(piece, &entry, sizeof entry);
    if (!head.empty())
        std::memcpy(piece + sizeof entry, head.data(), head.size());
    if (!tail.empty())
        std::memcpy(piece + sizeof entry + head.size(), tail.data(), tail.size());
    m_handed.store(end, std::memory_order_release);
    // The ring's next lines were last read on the writer's thread: asking for them now
    // lets the caller's own work hide the wait for them.
    for (std::size_t ahead = 0; ahead < PrefetchBytes; ahead += 64)
        __builtin_prefetch(m_ring.data() + (end + ahead) % RingBytes, 1);
    if (m_writerAsleep.load(std::memory_order_acquire) && end - m_written.load(std::memory_order_acquire) >= WakeBytes) {
        std::unique_lock lock(m_mutex);
        wakeWriter(lock);
    }
}

void BackgroundLineWriter::writeEntry(const Entry& entry, const char* bytes)
{
    if (!entry.make) {
        m_file.writeLine(std::string_view(bytes, entry.size));
        return;
    }
    try {
        m_line.clear();
        entry.make(m_line, bytes, entry.size);
        m_file.writeLine(m_line);
    } catch (const std::exception& e) {
        if (m_error.empty())
            m_error = e.what();
    }
}

void BackgroundLineWriter::run()
{
    // The ring stays where it is while this thread runs; its address is taken once, so
    // that this thread does not read the caller's cache line at every line.
    const char* const ring = m_ring.data();
    std::size_t at = m_written.load(std::memory_order_relaxed);
    const auto handBack = [&] {
        m_written.store(at);
        if (m_callerWaits.load()) {
            std::lock_guard lock(m_mutex);
            m_done.notify_all();
        }
    };
    for (;;) {
        const std::size_t end = m_handed.load(std::memory_order_acquire);
        if (at != end) {
            std::size_t handedBack = at;
            while (at != end) {
                const std::size_t offset = at % RingBytes;
                Entry entry{};
                std::memcpy(&entry, ring + offset, sizeof entry);
                if (entry.wrap != 0) {
                    at += RingBytes - offset;
                    continue;
                }
                writeEntry(entry, ring + offset + sizeof entry);
                at += sizeof entry + aligned(entry.size);
                if (at - handedBack >= WakeBytes) { // room for a caller who waits for it
                    handBack();
                    handedBack = at;
                }
            }
            handBack();
            continue;
        }
        std::unique_lock lock(m_mutex);
        m_writerAsleep.store(true);
        // Lines handed over while it fell asleep wake it at once.
        if (m_handed.load() - at < WakeBytes && !m_stop)
            m_work.wait(lock, [&] { return m_wake || m_stop; });
        m_wake = false;
        m_writerAsleep.store(false);
        if (m_stop && m_handed.load(std::memory_order_acquire) == at)
            return;
    }
}

} // namespace platform
