/*
 * Encodes each move as a fixed 187-byte little-endian record and streams the records into the
 * motion file. append encodes a record into a gathering buffer, and each full block is pushed to a
 * background queue whose thread calls writeBlock to fwrite it. flush and close first push the
 * partial block still held, then drain or stop the queue before fflush or fclose. A failed write
 * on the writer's thread and a failed fflush or fclose are kept in separate flags and reported
 * together. DecodeMotionRecord reads the fields in the order EncodeMotionRecord writes them.
 */
#include "analyzer/engine/motion_file.h"

#include "platform/scratch_file.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vork {

namespace {

class RecordWriter {
public:
    explicit RecordWriter(std::array<std::uint8_t, MotionRecordSize>& bytes) : m_bytes(bytes) {}
    void u8(std::uint8_t v) { m_bytes[m_at++] = v; }
    void i16(std::int16_t v) { little(static_cast<std::uint16_t>(v)); }
    void f64(double v) { little(std::bit_cast<std::uint64_t>(v)); }
    // The bytes start zeroed: the text's unused characters stay 0.
    void shortString(const std::string& s)
    {
        // Text beyond 80 characters is cut. The length byte plus the 80-byte field always take 81
        // bytes, so a record is 10 bytes of small fields, 96 of twelve doubles and 81 of text:
        // 187.
        const std::size_t n = std::min(s.size(), MotionTextLength);
        u8(static_cast<std::uint8_t>(n));
        std::memcpy(m_bytes.data() + m_at, s.data(), n);
        m_at += MotionTextLength;
    }

private:
    // A run writes a record for every move: on a little-endian machine an integer's
    // bytes are copied as they lie.
    template <typename Unsigned>
    void little(Unsigned u)
    {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(m_bytes.data() + m_at, &u, sizeof u);
            m_at += sizeof u;
        } else {
            // On a big-endian host the lowest byte is written first, one byte at a time, so the
            // file has the same layout on every host.
            for (std::size_t i = 0; i < sizeof u; ++i)
                u8(static_cast<std::uint8_t>(u >> (8 * i)));
        }
    }

    std::array<std::uint8_t, MotionRecordSize>& m_bytes;
    std::size_t m_at = 0;
};

class RecordReader {
public:
    explicit RecordReader(const std::array<std::uint8_t, MotionRecordSize>& bytes) : m_bytes(bytes) {}
    std::uint8_t u8() { return m_bytes[m_at++]; }
    std::int16_t i16()
    {
        // The reader puts the bytes together low byte first whatever the host order, which matches
        // the writer.
        const std::uint16_t lo = u8();
        const std::uint16_t hi = u8();
        return static_cast<std::int16_t>(lo | (hi << 8));
    }
    double f64()
    {
        std::uint64_t u = 0;
        for (int i = 0; i < 8; ++i)
            u |= std::uint64_t{u8()} << (8 * i);
        return std::bit_cast<double>(u);
    }
    std::string shortString()
    {
        // The length byte is clamped to 80, so a damaged byte never reads past the text field.
        const std::size_t n = std::min<std::size_t>(u8(), MotionTextLength);
        std::string s(reinterpret_cast<const char*>(m_bytes.data() + m_at), n);
        m_at += MotionTextLength;
        return s;
    }

private:
    const std::array<std::uint8_t, MotionRecordSize>& m_bytes;
    std::size_t m_at = 0;
};

} // namespace

std::array<std::uint8_t, MotionRecordSize> EncodeMotionRecord(const TMotionRecord& r)
{
    std::array<std::uint8_t, MotionRecordSize> bytes{};
    RecordWriter w(bytes);
    w.u8(r.kind);
    w.i16(r.arcPlane);
    w.i16(r.opnum);
    w.i16(r.spare2);
    w.i16(r.spare3);
    w.u8(r.mode);
    // This order must match the decoder's pointer list exactly.
    for (double v : {r.cx, r.cy, r.radius, r.ex, r.ey, r.ez, r.rplane, r.sx, r.sy, r.sz, r.cz, r.feed})
        w.f64(v);
    w.shortString(r.text);
    return bytes;
}

TMotionRecord DecodeMotionRecord(const std::array<std::uint8_t, MotionRecordSize>& bytes)
{
    RecordReader rd(bytes);
    TMotionRecord r;
    r.kind = rd.u8();
    r.arcPlane = rd.i16();
    r.opnum = rd.i16();
    r.spare2 = rd.i16();
    r.spare3 = rd.i16();
    r.mode = rd.u8();
    for (double* v : {&r.cx, &r.cy, &r.radius, &r.ex, &r.ey, &r.ez, &r.rplane, &r.sx, &r.sy, &r.sz, &r.cz, &r.feed})
        *v = rd.f64();
    r.text = rd.shortString();
    return r;
}

MotionFile::~MotionFile()
{
    close();
}

bool MotionFile::recreate(const std::string& path)
{
    // Closing first hands over any records still pending for the earlier path, before the failure
    // flags are reset.
    close();
    m_path = path;
    m_failed = false;
    m_writeFailed = false;
    // With an empty path the file stays closed, and append does nothing.
    if (path.empty())
        return false;
    m_file = platform::createScratchStream(path);
    if (!m_file)
        return false;
    platform::GatheredWrites::unbuffer(m_file);
    m_writer.start();
    return true;
}

void MotionFile::append(const TMotionRecord& record)
{
    if (!m_file)
        return;
    const auto bytes = EncodeMotionRecord(record);
    m_pending.append(bytes.data(), bytes.size());
    if (m_pending.full())
        writePending();
}

void MotionFile::writePending()
{
    // An empty block is not queued.
    if (!m_pending.held().empty())
        m_writer.push(m_pending.held());
    m_pending.clear();
}

void MotionFile::writeBlock(void* motionFile, const char* bytes, std::size_t size)
{
    auto& file = *static_cast<MotionFile*>(motionFile);
    // Runs on the writer's thread and touches only m_writeFailed.
    if (std::fwrite(bytes, 1, size, file.m_file) != size)
        file.m_writeFailed = true;
}

bool MotionFile::flush()
{
    if (m_file) {
        writePending();
        m_writer.drain();
        if (std::fflush(m_file) != 0)
            m_failed = true;
    }
    return !m_failed && !m_writeFailed;
}

bool MotionFile::close()
{
    if (m_file) {
        writePending();
        m_writer.stop();
        if (std::fclose(m_file) != 0)
            m_failed = true;
    }
    // m_file is cleared even when fclose fails, so the destructor's close never closes it a second
    // time.
    m_file = nullptr;
    return !m_failed && !m_writeFailed;
}

} // namespace vork
