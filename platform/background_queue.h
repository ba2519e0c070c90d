#pragma once
// Pieces of bytes handed from one thread to a thread of the queue's own, which takes
// them in the order handed over while the first goes on. The caller hands a piece over
// without waiting, unless the queue is full; it can wait until every piece handed over
// is taken, and must before it touches what the queue's thread works on.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace platform {

class BackgroundQueue {
public:
    // Takes one piece on the queue's thread; `context` is the one given to the queue.
    using Taker = void (*)(void* context, const char* bytes, std::size_t size);

    BackgroundQueue(Taker take, void* context) : m_take(take), m_context(context) {}
    ~BackgroundQueue() { stop(); }
    BackgroundQueue(const BackgroundQueue&) = delete;
    BackgroundQueue& operator=(const BackgroundQueue&) = delete;

    // For a caller that waits for the queue often (a drawing settled whenever the window
    // is looked at): the queue's thread stays awake a little while between pieces and is
    // woken early, so that little is left to wait for at each wait. Before start().
    void stayAwake() { m_stayAwake = true; }
    // Starts the queue's thread. With no thread to be had, each piece is taken on the
    // caller's thread as it is handed over.
    void start();
    // Every piece handed over is taken; the thread ends.
    void stop();
    // Until every piece handed over is taken.
    void drain();
    // Hands over the piece made of the parts side by side, copied now. A piece too large
    // for the queue is taken on the caller's thread, after those before it.
    void push(std::string_view a, std::string_view b = {}, std::string_view c = {});

private:
    static constexpr std::size_t RingBytes = std::size_t{1} << 20;
    // The queue's thread, once asleep, is woken when this much waits for it (or when the
    // caller waits for it): one wake-up for many pieces.
    static constexpr std::size_t WakeBytes = 256 * 1024;

    // Pieces up to this size are made aside and streamed into the ring.
    static constexpr std::size_t StreamedBytes = 512;
    // With nothing to take, the queue's thread naps this long and looks again, up to so
    // many times in a row; then it sleeps until woken.
    static constexpr std::chrono::microseconds NapLength{500};
    static constexpr int NapsBeforeSleep = 20;
    // What the caller fills in is handed over this much at a time, or when it waits.
    static constexpr std::size_t PublishBytes = 4096;

    static void fill(char* piece, std::size_t size, std::string_view a, std::string_view b, std::string_view c);
    static void streamPiece(char* to, const char* from, std::size_t bytes);
    void publish();
    void waitForRoom(std::size_t end);
    bool waitAwhile(std::size_t at) const;
    // What wakes the queue's thread once asleep.
    std::size_t wakeBytes() const { return m_stayAwake ? PublishBytes : WakeBytes; }
    void wake();
    void run();

    const Taker m_take;
    void* const m_context;
    // Each side's own fields lie on cache lines of their own, so that neither side's
    // writes take the other's lines away from it at every piece.
    // The caller's:
    std::vector<char> m_ring;
    std::thread m_thread;
    std::size_t m_filled = 0;    // bytes filled in since the start
    std::size_t m_takenSeen = 0; // the caller's last look at m_taken
    bool m_stayAwake = false;
    // Of those filled in, handed over: looked at by the queue's thread while it waits.
    alignas(64) std::atomic<std::size_t> m_handed{0};
    // The queue thread's:
    alignas(64) std::atomic<std::size_t> m_taken{0}; // bytes taken since the start
    // Changed now and then, looked at often:
    alignas(64) std::atomic<bool> m_asleep{false};
    std::atomic<bool> m_callerWaits{false};
    // Waking and waiting:
    alignas(64) std::mutex m_mutex;
    std::condition_variable m_work; // for the queue's thread: pieces to take, or the end
    std::condition_variable m_done; // for the caller: room in the ring, or all taken
    bool m_wake = false;            // under m_mutex
    bool m_stop = false;            // under m_mutex
};

} // namespace platform
