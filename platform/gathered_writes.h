#pragma once
// Bytes bound for a stream, gathered into blocks and handed to it a block at a time: a
// file written in small pieces (a line, a record) costs one system write a block, not a
// library call a piece. The stream's own buffer is turned off, since it would split each
// block into two writes.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace platform {

class GatheredWrites {
public:
    // What is gathered before it is handed over.
    static constexpr std::size_t BlockBytes = 64 * 1024;

    // Turns off the stream's own buffer: a newly opened stream, before anything is written.
    static void unbuffer(std::FILE* file);

    // Room for `size` more bytes after those held, to be filled at once. A piece larger
    // than a block is held whole.
    char* room(std::size_t size)
    {
        const std::size_t held = m_held + size;
        if (m_bytes.size() < held)
            grow(held);
        char* at = m_bytes.data() + m_held;
        m_held = held;
        return at;
    }
    void append(const void* bytes, std::size_t size)
    {
        if (size > 0)
            std::memcpy(room(size), bytes, size);
    }
    // A block is held: time to hand it over.
    bool full() const { return m_held >= BlockBytes; }
    // What is held, to be handed over elsewhere; valid until the next room().
    std::string_view held() const { return {m_bytes.data(), m_held}; }
    void clear() { m_held = 0; }
    // Hands what is held to `file` in one write; false when it took less (errno says
    // why). Nothing is held afterwards either way.
    bool handOver(std::FILE* file);

private:
    void grow(std::size_t held);

    std::vector<char> m_bytes; // the first m_held are held
    std::size_t m_held = 0;
};

} // namespace platform
