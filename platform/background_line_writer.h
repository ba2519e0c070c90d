#pragma once
// A line file written on a thread of its own. The caller hands over lines, or the values
// a line is made of, and goes on at once; the writer's thread makes and writes them in
// the order handed over. Everything else (opening, flushing, closing, asking why a write
// failed) first waits until every line handed over is written, so that the file and the
// answers are what a LineWriter given the same lines would leave.
#include "platform/linestream.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace platform {

class BackgroundLineWriter {
public:
    // Appends to `out` the line (without its CR LF) made of the `size` bytes at `data`.
    using LineMaker = void (*)(std::string& out, const char* data, std::size_t size);

    BackgroundLineWriter() = default;
    ~BackgroundLineWriter();
    BackgroundLineWriter(const BackgroundLineWriter&) = delete;
    BackgroundLineWriter& operator=(const BackgroundLineWriter&) = delete;

    // As LineWriter's: what stood under the name gives way / appended to, never through
    // a link.
    bool create(const std::string& path);
    bool openAppend(const std::string& path);
    bool isOpen() const { return m_open; }

    // The line and CR LF, written later.
    void writeLine(std::string_view line);
    // The line `make` makes of `head` and `tail` side by side (both copied now), and CR LF.
    void writeMade(LineMaker make, std::string_view head, std::string_view tail = {});
    // Every line handed over is written and pushed to the file.
    bool flush();
    // Every line handed over is written; closes the file. True when every line reached it.
    bool close();
    const std::string& errorText();

private:
    // A piece handed over, as it stands in the ring, followed by its bytes.
    struct Entry {
        LineMaker make;     // nullptr: the bytes are the line
        std::uint32_t size; // the bytes that follow
        std::uint32_t wrap; // not 0: the rest of the ring is unused, go on at its start
    };
    static constexpr std::size_t RingBytes = std::size_t{1} << 20;
    // The writer's thread, once asleep, is woken when this much waits for it (or when
    // the caller waits for it): one wake-up for many lines.
    static constexpr std::size_t WakeBytes = 64 * 1024;

    bool open(bool (LineWriter::*how)(const std::string&), const std::string& path);
    void start();
    void stop();
    // Until every line handed over is written.
    void drain();
    void push(LineMaker make, std::string_view head, std::string_view tail);
    void waitForRoom(std::size_t bytes);
    void wakeWriter(std::unique_lock<std::mutex>& lock);
    void run();
    void writeEntry(const Entry& entry, const char* bytes);

    // Each side's own fields lie on cache lines of their own, so that neither side's
    // writes take the other's lines away from it at every line.
    // The caller's:
    std::vector<char> m_ring;
    std::thread m_thread;
    bool m_open = false;
    std::atomic<std::size_t> m_handed{0}; // bytes handed over since the start
    std::size_t m_writtenSeen = 0;        // the caller's last look at m_written
    // The writer's thread's, and the caller's once it has waited for all to be written:
    alignas(64) LineWriter m_file;
    std::string m_line;
    std::string m_error; // why a line could not be made
    alignas(64) std::atomic<std::size_t> m_written{0}; // bytes written since the start
    // Changed now and then, looked at often:
    alignas(64) std::atomic<bool> m_writerAsleep{false};
    std::atomic<bool> m_callerWaits{false};
    // Waking and waiting:
    alignas(64) std::mutex m_mutex;
    std::condition_variable m_work; // for the writer: lines to write, or the end
    std::condition_variable m_done; // for the caller: room in the ring, or all written
    bool m_wake = false;            // under m_mutex
    bool m_stop = false;            // under m_mutex
};

} // namespace platform
