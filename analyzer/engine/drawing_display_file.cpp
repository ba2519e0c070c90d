/*
 * Stores drawing commands as fixed 20-byte little-endian records in a scratch file and reads them
 * back in order. Appended records collect in a gathered-write buffer and reach the file when it
 * fills, or on flush, rewind or close. Reads go through a read-ahead buffer filled in ReadBlock
 * pieces. A process-wide list of writable instances lets openForReading flush any writer of the
 * same path first. Switching from writing to reading needs rewind, which clears m_lastWasWrite,
 * and append seeks to the end once after each create or rewind.
 */
#include "analyzer/engine/drawing_display_file.h"

#include "platform/scratch_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace vork {

namespace {

// Files of this program open for writing, so that a reader of the same file sees
// every record written so far. The drawing runs on the GUI thread only.
std::vector<DisplayFile*>& writers()
{
    // A function-local static is built on first use, so no order of static initialization matters;
    // it holds raw pointers that close removes, and the destructor calls close.
    static std::vector<DisplayFile*> open;
    return open;
}

// Writes the low byte first: 0x01020304 becomes the bytes 04 03 02 01.
void putLittleEndian(unsigned char* out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint32_t getLittleEndian(const unsigned char* in)
{
    std::uint32_t value = 0;
    // Walks from the highest byte down, shifting each one in, so in[0] ends up as the low byte;
    // this is the inverse of putLittleEndian.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | in[i];
    return value;
}

} // namespace

std::array<unsigned char, DisplayRecordSize> EncodeDisplayRecord(const TDisplayRecord& record)
{
    std::array<unsigned char, DisplayRecordSize> bytes{};
    putLittleEndian(&bytes[0], static_cast<std::uint32_t>(record.code));
    // bit_cast keeps the float's bit pattern unchanged, so a decode returns the identical value,
    // -0 included.
    putLittleEndian(&bytes[4], std::bit_cast<std::uint32_t>(record.p1));
    putLittleEndian(&bytes[8], std::bit_cast<std::uint32_t>(record.p2));
    putLittleEndian(&bytes[12], std::bit_cast<std::uint32_t>(record.p3));
    putLittleEndian(&bytes[16], std::bit_cast<std::uint32_t>(record.p4));
    return bytes;
}

TDisplayRecord DecodeDisplayRecord(const unsigned char* bytes)
{
    TDisplayRecord record;
    // The conversion back to signed wraps modulo 2^32, so a code of -1, stored as 0xFFFFFFFF,
    // comes back as -1.
    record.code = static_cast<std::int32_t>(getLittleEndian(bytes));
    record.p1 = std::bit_cast<float>(getLittleEndian(bytes + 4));
    record.p2 = std::bit_cast<float>(getLittleEndian(bytes + 8));
    record.p3 = std::bit_cast<float>(getLittleEndian(bytes + 12));
    record.p4 = std::bit_cast<float>(getLittleEndian(bytes + 16));
    return record;
}

DisplayFile::~DisplayFile() { close(); }

bool DisplayFile::create(const std::string& path)
{
    // Any file already open is closed first, handing over its pending records and leaving the
    // writer list.
    close();
    m_file = platform::createScratchStream(path);
    if (!m_file)
        return false;
    platform::GatheredWrites::unbuffer(m_file); // read back in large pieces too
    m_path = path;
    m_writable = true;
    m_lastWasWrite = false;
    // Registered so that an openForReading of the same path flushes this writer; close removes it
    // again.
    writers().push_back(this);
    return true;
}

bool DisplayFile::openForReading(const std::string& path)
{
    close();
    // A writer matches only by the exact path string; a differently spelled path to the same file
    // is not flushed.
    for (DisplayFile* writer : writers()) {
        if (writer->m_path == path)
            writer->flush();
    }
    m_file = platform::openScratchStream(path);
    if (!m_file)
        return false;
    m_path = path;
    m_writable = false;
    return true;
}

void DisplayFile::close()
{
    if (!m_file)
        return;
    writePending();
    std::fclose(m_file);
    m_file = nullptr;
    dropReadAhead();
    // Only writable instances were registered, so only they are erased.
    if (m_writable)
        std::erase(writers(), this);
    m_writable = false;
}

bool DisplayFile::append(const TDisplayRecord& record)
{
    if (!m_file || !m_writable)
        return false;
    // After create or rewind the position may be anywhere, so the first append seeks to the end;
    // later appends follow on without seeking.
    if (!m_lastWasWrite) {
        if (std::fseek(m_file, 0, SEEK_END) != 0)
            return false;
        m_lastWasWrite = true;
    }
    const auto bytes = EncodeDisplayRecord(record);
    m_pending.append(bytes.data(), bytes.size());
    // The file is written only when the buffer is full; otherwise the call gives true without
    // touching the file.
    return !m_pending.full() || writePending();
}

// A run writes a record or two per move: they are gathered here and handed to the
// file in large pieces rather than one call each.
bool DisplayFile::writePending()
{
    return m_pending.handOver(m_file);
}

bool DisplayFile::flush()
{
    // Short-circuits: no file, a failed hand-over, a failed fflush or a stream error each give
    // false.
    return m_file && writePending() && std::fflush(m_file) == 0 && !std::ferror(m_file);
}

bool DisplayFile::rewind()
{
    if (!m_file)
        return false;
    // Pending writes reach the file before the seek, and read-ahead bytes left from an earlier
    // pass are dropped, so reading starts again at record 0.
    writePending();
    dropReadAhead();
    m_lastWasWrite = false;
    return std::fseek(m_file, 0, SEEK_SET) == 0;
}

bool DisplayFile::readNext(TDisplayRecord& record)
{
    // Reading is refused between an append and the next rewind.
    if (!m_file || m_lastWasWrite)
        return false;
    // Example: with 7 bytes left of the last piece, those 7 move to the front and up to 64 KiB are
    // read after them, which completes the cut record.
    if (m_readAhead.size() - m_readAt < DisplayRecordSize) {
        // The bytes of a record cut by the last piece go first, then the next piece.
        m_readAhead.erase(m_readAhead.begin(), m_readAhead.begin() + static_cast<std::ptrdiff_t>(m_readAt));
        m_readAt = 0;
        const std::size_t kept = m_readAhead.size();
        m_readAhead.resize(kept + ReadBlock);
        // Resized to the bytes fread actually gave, so a short read at the end of the file leaves
        // no stale tail.
        m_readAhead.resize(kept + std::fread(m_readAhead.data() + kept, 1, ReadBlock, m_file));
        // Fewer than 20 bytes in all means the end of the file; a trailing partial record is never
        // decoded.
        if (m_readAhead.size() < DisplayRecordSize)
            return false;
    }
    record = DecodeDisplayRecord(m_readAhead.data() + m_readAt);
    m_readAt += DisplayRecordSize;
    return true;
}

void DisplayFile::dropReadAhead()
{
    m_readAhead.clear();
    m_readAt = 0;
}

} // namespace vork
