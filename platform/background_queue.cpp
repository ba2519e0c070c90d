#include "platform/background_queue.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

// Each piece stands in the ring behind its size, on these boundaries, so that what is
// left at the ring's end always holds the mark that says to go on at its start.
constexpr std::size_t PieceAlign = 16;
constexpr std::size_t HeaderBytes = PieceAlign;
constexpr std::uint64_t GoOnAtStart = ~std::uint64_t{0};

std::size_t aligned(std::size_t bytes) { return (bytes + PieceAlign - 1) & ~(PieceAlign - 1); }

} // namespace

void BackgroundQueue::start()
{
    stop();
    m_ring.resize(RingBytes);
    m_filled = 0;
    m_handed.store(0);
    m_taken.store(0);
    m_takenSeen = 0;
    m_stop = false;
    m_wake = false;
    try {
        m_thread = std::thread(&BackgroundQueue::run, this);
    } catch (const std::system_error&) {
        // No thread to be had: the pieces are taken as they come.
    }
}

void BackgroundQueue::stop()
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

// Under m_mutex.
void BackgroundQueue::wake()
{
    m_wake = true;
    m_work.notify_one();
}

void BackgroundQueue::drain()
{
    if (!m_thread.joinable())
        return;
    publish();
    const std::size_t end = m_filled;
    if (m_taken.load() != end) {
        std::unique_lock lock(m_mutex);
        m_callerWaits.store(true);
        wake();
        m_done.wait(lock, [&] { return m_taken.load() == end; });
        m_callerWaits.store(false);
    }
    m_takenSeen = end;
}

void BackgroundQueue::waitForRoom(std::size_t end)
{
    if (end - m_takenSeen <= RingBytes)
        return;
    m_takenSeen = m_taken.load(std::memory_order_acquire);
    if (end - m_takenSeen <= RingBytes)
        return;
    publish();
    std::unique_lock lock(m_mutex);
    m_callerWaits.store(true);
    wake();
    m_done.wait(lock, [&] {
        m_takenSeen = m_taken.load();
        return end - m_takenSeen <= RingBytes;
    });
    m_callerWaits.store(false);
}

void BackgroundQueue::push(std::string_view a, std::string_view b, std::string_view c)
{
    const std::size_t size = a.size() + b.size() + c.size();
    const std::size_t bytes = HeaderBytes + aligned(size);
    if (!m_thread.joinable() || bytes > RingBytes / 4) {
        drain();
        std::string joined;
        joined.reserve(size);
        joined.append(a).append(b).append(c);
        m_take(m_context, joined.data(), joined.size());
        return;
    }
    const std::size_t at = m_filled;
    const std::size_t offset = at % RingBytes;
    const bool wraps = offset + bytes > RingBytes;
    const std::size_t end = at + bytes + (wraps ? RingBytes - offset : 0);
    waitForRoom(end);
    char* piece = m_ring.data() + offset;
    if (wraps) {
        std::memcpy(piece, &GoOnAtStart, sizeof GoOnAtStart);
        piece = m_ring.data();
    }
    if (bytes <= StreamedBytes) {
        // Made here, then streamed into the ring past the caches: the ring's lines were
        // last read on the queue's thread, and fetching them back for writing would cost
        // the caller more than the piece itself.
        alignas(PieceAlign) char made[StreamedBytes];
        std::memset(made + bytes - PieceAlign, 0, PieceAlign);
        fill(made, size, a, b, c);
        streamPiece(piece, made, bytes);
    } else {
        fill(piece, size, a, b, c);
    }
    m_filled = end;
    if (end - m_handed.load(std::memory_order_relaxed) >= PublishBytes)
        publish();
}

void BackgroundQueue::fill(char* piece, std::size_t size, std::string_view a, std::string_view b, std::string_view c)
{
    const std::uint64_t header[HeaderBytes / sizeof(std::uint64_t)] = {size};
    std::memcpy(piece, header, sizeof header);
    char* to = piece + HeaderBytes;
    for (const std::string_view part : {a, b, c}) {
        if (!part.empty())
            std::memcpy(to, part.data(), part.size());
        to += part.size();
    }
}

void BackgroundQueue::streamPiece(char* to, const char* from, std::size_t bytes)
{
#if defined(__SSE2__)
    for (std::size_t at = 0; at < bytes; at += PieceAlign)
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + at), _mm_load_si128(reinterpret_cast<const __m128i*>(from + at)));
#else
    std::memcpy(to, from, bytes);
#endif
}

// Makes what was filled in seen by the queue's thread, and wakes it when enough waits.
void BackgroundQueue::publish()
{
#if defined(__SSE2__)
    _mm_sfence(); // the streamed bytes before the count that hands them over
#endif
    m_handed.store(m_filled, std::memory_order_release);
    if (m_asleep.load(std::memory_order_acquire) && m_filled - m_taken.load(std::memory_order_acquire) >= wakeBytes()) {
        std::lock_guard lock(m_mutex);
        wake();
    }
}

// Whether more is handed over within a few tens of microseconds, a caller's time for a
// few blocks of a program.
bool BackgroundQueue::waitAwhile(std::size_t at) const
{
    constexpr int Looks = 2000;
    for (int look = 0; look < Looks; ++look) {
        if (m_handed.load(std::memory_order_acquire) != at)
            return true;
#if defined(__SSE2__)
        _mm_pause();
#endif
    }
    return false;
}

void BackgroundQueue::run()
{
    // What it needs of the caller's cache line is read once, so that this thread does
    // not take that line away from the caller at every piece.
    const char* const ring = m_ring.data();
    const Taker take = m_take;
    void* const context = m_context;
    std::size_t at = m_taken.load(std::memory_order_relaxed);
    const auto handBack = [&] {
        m_taken.store(at);
        if (m_callerWaits.load()) {
            std::lock_guard lock(m_mutex);
            m_done.notify_all();
        }
    };
    int naps = 0; // naps in a row with nothing handed over
    for (;;) {
        const std::size_t end = m_handed.load(std::memory_order_acquire);
        if (at != end) {
            naps = 0;
            std::size_t handedBack = at;
            while (at != end) {
                const std::size_t offset = at % RingBytes;
                std::uint64_t size = 0;
                std::memcpy(&size, ring + offset, sizeof size);
                if (size == GoOnAtStart) {
                    at += RingBytes - offset;
                    continue;
                }
                take(context, ring + offset + HeaderBytes, static_cast<std::size_t>(size));
                at += HeaderBytes + aligned(static_cast<std::size_t>(size));
                if (at - handedBack >= WakeBytes) { // room for a caller who waits for it
                    handBack();
                    handedBack = at;
                }
            }
            handBack();
            continue;
        }
        if (m_stayAwake && waitAwhile(at))
            continue;
        std::unique_lock lock(m_mutex);
        if (!m_stayAwake && naps < NapsBeforeSleep) {
            // While pieces keep coming, it looks again after a nap of its own, and the
            // caller need not wake it (a wake-up costs the caller a system call). One
            // that stays awake is rather woken early: its caller waits for it often.
            if (!m_work.wait_for(lock, NapLength, [&] { return m_wake || m_stop; }))
                naps = m_handed.load(std::memory_order_acquire) == at ? naps + 1 : 0;
        } else {
            m_asleep.store(true);
            // Pieces handed over while it fell asleep wake it at once.
            if (m_handed.load() - at < wakeBytes() && !m_stop)
                m_work.wait(lock, [&] { return m_wake || m_stop; });
            m_asleep.store(false);
            naps = 0;
        }
        m_wake = false;
        if (m_stop && m_handed.load(std::memory_order_acquire) == at)
            return;
    }
}

} // namespace platform
