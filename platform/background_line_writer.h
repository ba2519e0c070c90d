#pragma once
// A line file written on a thread of its own. The caller hands over lines, or the values
// a line is made of, and goes on at once; the writer's thread makes and writes them in
// the order handed over. Everything else (opening, flushing, closing, asking why a write
// failed) first waits until every line handed over is written, so that the file and the
// answers are what a LineWriter given the same lines would leave.
#include "platform/background_queue.h"
#include "platform/linestream.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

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
    // Writes to a stream opened elsewhere, closed by this writer; false for nullptr.
    bool adopt(std::FILE* file, const std::string& path);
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
    // Opens the file as `open` does, and starts the writer's thread for it.
    template <typename Open>
    bool started(Open open)
    {
        close();
        m_error.clear();
        m_open = open();
        if (m_open)
            m_queue.start();
        return m_open;
    }
    // On the writer's thread: a line handed over, behind the maker that makes it (none
    // for a line given whole).
    static void take(void* writer, const char* bytes, std::size_t size);

    bool m_open = false;
    BackgroundQueue m_queue{take, this};
    // The writer's thread's, and the caller's once every line is written:
    alignas(64) LineWriter m_file;
    std::string m_line;
    std::string m_error; // why a line could not be made
};

} // namespace platform
