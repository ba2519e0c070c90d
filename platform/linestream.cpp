/*
 * Reads and writes line-oriented text files through large buffers. LineReader fills a 64 KiB
 * buffer, scans it for CR or LF, and joins lines that cross a refill; m_skipLineFeed carries a CR
 * LF pair across the line and buffer boundary. LineWriter adds CR LF to each line and gathers the
 * lines in GatheredWrites, handing them to the unbuffered stream a block at a time. The first
 * error is remembered and reported by flush() and close().
 */
#include "platform/linestream.h"

#include "platform/scratch_file.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

// Since limit never passes BufferSize and the scan starts below limit, a 16-byte load ends at most
// 15 bytes past limit, which is still inside the extra LookAhead bytes.
constexpr std::size_t BufferSize = 65536;
// Beyond the bytes read, the buffer has room for one whole look of lineEnd.
constexpr std::size_t LookAhead = 16;

// The first CR or LF in [begin, limit), or limit. Sixteen bytes are looked at a time, up
// to LookAhead bytes past `limit` (stale or zero, never counted).
const char* lineEnd(const char* begin, const char* limit)
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (const char* p = begin; p < limit; p += LookAhead) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const auto ends = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf))));
        if (ends != 0) {
            // The lowest set bit of the mask is the first CR or LF. Bytes past limit may match
            // stale data, so the result is clamped.
            const char* at = p + std::countr_zero(ends);
            return at < limit ? at : limit;
        }
    }
    return limit;
#else
    // Without SSE2, the code finds the first LF and then looks for an earlier CR before it.
    const char* stop = static_cast<const char*>(std::memchr(begin, '\n', static_cast<std::size_t>(limit - begin)));
    if (!stop)
        stop = limit;
    if (const void* cr = std::memchr(begin, '\r', static_cast<std::size_t>(stop - begin)))
        stop = static_cast<const char*>(cr);
    return stop;
#endif
}

} // namespace

LineReader::~LineReader()
{
    close();
}

bool LineReader::open(const std::string& path)
{
    close();
    m_file = openRegularFile(path);
    if (!m_file)
        return false;
    m_path = path;
    m_buffer.resize(BufferSize + LookAhead);
    m_pos = m_end = 0;
    m_skipLineFeed = false;
    return true;
}

void LineReader::close()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    m_pos = m_end = 0;
    m_skipLineFeed = false;
}

bool LineReader::fill()
{
    if (!m_file)
        return false;
    m_pos = 0;
    // A short or zero read means end of file or an error, and failed() tells the two apart.
    m_end = std::fread(m_buffer.data(), 1, BufferSize, m_file);
    return m_end > 0;
}

bool LineReader::atEnd()
{
    if (!m_file)
        return true;
    if (m_pos == m_end && !fill())
        return true;
    if (m_skipLineFeed) {
        m_skipLineFeed = false;
        // For "a\r\nb", readLine returns "a" and leaves m_pos at the LF. Here that LF is skipped,
        // and refilling when it was the last buffered byte keeps a trailing CR LF from reading as
        // an extra empty line.
        if (m_buffer[m_pos] == '\n' && ++m_pos == m_end && !fill())
            return true;
    }
    return false;
}

bool LineReader::readLine(std::string& line)
{
    line.clear();
    if (atEnd())
        return false;
    for (;;) {
        const char* begin = m_buffer.data() + m_pos;
        const char* limit = m_buffer.data() + m_end;
        const char* stop = lineEnd(begin, limit); // a line ends at the first CR or LF
        // A line that crosses a refill is appended piece by piece.
        line.append(begin, stop);
        m_pos = static_cast<std::size_t>(stop - m_buffer.data());
        if (stop != limit) {
            ++m_pos;
            m_skipLineFeed = *stop == '\r';
            return true;
        }
        if (!fill())
            return true; // the last line had no end
    }
}

bool LineReader::rewind()
{
    if (!m_file)
        return false;
    m_pos = m_end = 0;
    m_skipLineFeed = false;
    // The buffer is emptied, because its bytes belong to the old position. fseek also clears the
    // end-of-file mark.
    return std::fseek(m_file, 0, SEEK_SET) == 0;
}

LineWriter::~LineWriter()
{
    close();
}

bool LineWriter::adopt(std::FILE* file, const std::string& path)
{
    close();
    m_file = file;
    m_failed = false;
    m_error.clear();
    if (!m_file)
        return false;
    // The buffer is turned off here, before anything is written, as GatheredWrites requires.
    GatheredWrites::unbuffer(m_file);
    m_path = path;
    return true;
}

bool LineWriter::create(const std::string& path)
{
    return adopt(createScratchStream(path), path);
}

bool LineWriter::createNew(const std::string& path)
{
    // O_EXCL with O_NOFOLLOW fails whenever anything has that name, a dangling link included.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    return adopt(fd < 0 ? nullptr : ::fdopen(fd, "wb"), path);
}

bool LineWriter::openAppend(const std::string& path)
{
    // O_NONBLOCK keeps opening a FIFO from blocking. Once the file is known to be regular,
    // blocking is turned back on.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return adopt(nullptr, path);
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return adopt(nullptr, path);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "ab");
    if (!file)
        ::close(fd);
    return adopt(file, path);
}

void LineWriter::fail()
{
    // Only the first failure's text is kept, taken from errno straight after the call that failed.
    if (!m_failed)
        m_error = std::strerror(errno);
    m_failed = true;
}

void LineWriter::writeLine(std::string_view line)
{
    if (!m_file)
        return;
    // The line and its CR LF are reserved as one run. memcpy is skipped for an empty line, whose
    // data() may be null.
    char* at = m_pending.room(line.size() + 2);
    if (!line.empty())
        std::memcpy(at, line.data(), line.size());
    at[line.size()] = '\r';
    at[line.size() + 1] = '\n';
    if (m_pending.full())
        writePending();
}

void LineWriter::writePending()
{
    if (!m_pending.handOver(m_file))
        fail();
}

bool LineWriter::flush()
{
    if (m_file) {
        writePending();
        if (std::fflush(m_file) != 0)
            fail();
    }
    return !m_failed;
}

bool LineWriter::close()
{
    if (!m_file)
        return !m_failed;
    writePending();
    // Pending lines go out before the stream is closed. m_file is cleared even on failure, and
    // m_failed lasts until the next adopt().
    if (std::fclose(m_file) != 0)
        fail();
    m_file = nullptr;
    return !m_failed;
}

} // namespace platform
