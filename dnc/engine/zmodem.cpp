/*
 * Implements ZMODEM for one file over a byte stream: a shared frame decoder, a sender and a
 * receiver. Outgoing headers and subpackets are built by free helpers that escape bytes through an
 * Escaper table and append a CRC-16 or CRC-32. Incoming bytes go one at a time through
 * ZmodemDecoder::feed, which returns events (header, data, bad input, cancel) that each engine's
 * onHeader and onData act on. Each engine keeps a State, and timerExpired drives its retries; the
 * sender's outputDrained pumps file data as the line takes it. After the closing ZFIN and "OO"
 * exchange, any bytes that follow are handed on through leave.
 */
#include "dnc/engine/zmodem.h"

#include <algorithm>

#include "dnc/engine/crc.h"

namespace dnc {
namespace {

// Every header starts with ZPAD, then ZDLE, then a format byte (ZHEX, ZBIN or ZBIN32); hex headers
// put two pads in front.
constexpr unsigned char ZPAD = '*';
constexpr unsigned char ZDLE = 0x18;
constexpr unsigned char ZBIN = 'A';
constexpr unsigned char ZHEX = 'B';
constexpr unsigned char ZBIN32 = 'C';
constexpr unsigned char ZCRCE = 'h';  // end of frame, header follows
constexpr unsigned char ZCRCG = 'i';  // frame goes on, no answer
constexpr unsigned char ZCRCQ = 'j';  // frame goes on, ZACK wanted
constexpr unsigned char ZCRCW = 'k';  // end of frame, ZACK wanted
// After a ZDLE, these two stand for 0x7F and 0xFF, as feed decodes them.
constexpr unsigned char ZRUB0 = 'l';
constexpr unsigned char ZRUB1 = 'm';
constexpr char XON = 0x11;

// The values are the header type byte, the first of the five header bytes.
enum FrameType {
    ZRQINIT = 0, ZRINIT = 1, ZSINIT = 2, ZACK = 3, ZFILE = 4, ZSKIP = 5, ZNAK = 6, ZABORT = 7,
    ZFIN = 8, ZRPOS = 9, ZDATA = 10, ZEOF = 11, ZFERR = 12, ZCRC = 13, ZCHALLENGE = 14,
    ZCOMPL = 15, ZCAN = 16, ZFREECNT = 17, ZCOMMAND = 18,
};

// ZRINIT capability flags (ZF0).
constexpr unsigned char CANFDX = 0x01;
constexpr unsigned char CANOVIO = 0x02;
constexpr unsigned char CANFC32 = 0x20;
constexpr unsigned char ESCCTL = 0x40;
constexpr unsigned char ZCBIN = 1;  // ZFILE ZF0: binary file

// SUBPACKET is the sender's starting subpacket size; each new error position halves it, down to
// MIN_SUBPACKET. MAX_SUBPACKET caps the data the decoder accepts in one subpacket.
constexpr std::size_t SUBPACKET = 1024;
constexpr std::size_t MIN_SUBPACKET = 64;
constexpr std::size_t MAX_SUBPACKET = 8192;
constexpr std::size_t QUEUE_AHEAD = 16384;  // stream queued per drained output
// How long the receiver waits for the sender's "OO" after its ZFIN: the sender answers
// at once; one that says nothing costs this much.
constexpr int OVER_AND_OUT_MS = 2000;
// How long the sender waits, after its "OO", for the line end that trails the receiver's
// ZFIN (it comes with the header; only a receiver without one costs this wait).
constexpr int HEADER_TAIL_MS = 1000;
// A file whole at its end of file is stored when the session's end does not come in this
// long (the sender's ZFIN lost every time, or a sender that just stops).
constexpr int FILE_DONE_WAIT_MS = 10000;

// Interval between handshake and control retries, at least 100 ms. Example: blockWaitMs 10000 and
// handshakeWaitMs 30000 give min(10000, 3000) = 3000 ms.
int retryMs(const TransferOptions& t) { return std::max(100, std::min(t.blockWaitMs, t.handshakeWaitMs / 10)); }

using Header = std::array<unsigned char, 4>;

// Little-endian: pos 0x12345678 becomes {0x78, 0x56, 0x34, 0x12}, the order
// ZmodemDecoder::position reads back.
Header positionHeader(std::uint32_t pos)
{
    return {static_cast<unsigned char>(pos), static_cast<unsigned char>(pos >> 8),
            static_cast<unsigned char>(pos >> 16), static_cast<unsigned char>(pos >> 24)};
}

// The flag byte goes last, in the fourth header byte.
Header flagsHeader(unsigned char zf0) { return {0, 0, 0, zf0}; }

// Bytes that never go raw: ZDLE, the flow-control characters in both parities,
// and CR (a Telenet escape follows "@" CR).  With escapeControls every control character.
class Escaper {
public:
    // The table is filled once, so each byte costs one lookup; masking with 0x7F also catches the
    // high-bit forms, e.g. 0x91 is escaped like 0x11.
    explicit Escaper(bool escapeControls)
    {
        for (int c = 0; c < 256; ++c) {
            int low = c & 0x7F;
            needs_[c] = c == ZDLE || low == 0x10 || low == 0x11 || low == 0x13 || low == 0x0D ||
                        (escapeControls && low < 0x20);
        }
    }
    // Escapes by sending ZDLE and then the byte XOR 0x40, e.g. 0x11 becomes ZDLE 0x51; the decoder
    // undoes the XOR.
    void append(std::string& out, unsigned char c) const
    {
        if (needs_[c]) {
            out.push_back(static_cast<char>(ZDLE));
            out.push_back(static_cast<char>(c ^ 0x40));
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    void append(std::string& out, std::string_view bytes) const
    {
        // At most two bytes for each: write straight into room made once.
        const std::size_t start = out.size();
        // The worst case is every byte escaped, so twice the input always fits.
        out.resize(start + 2 * bytes.size());
        char* p = out.data() + start;
        for (char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            if (needs_[b]) {
                *p++ = static_cast<char>(ZDLE);
                *p++ = static_cast<char>(b ^ 0x40);
            } else {
                *p++ = c;
            }
        }
        // Trims the unused room; p counts how many bytes were actually written.
        out.resize(static_cast<std::size_t>(p - out.data()));
    }

private:
    // Indexed by byte value; true means the byte must go out escaped.
    std::array<bool, 256> needs_{};
};

const char hexDigits[] = "0123456789abcdef";

// Hex header: the type, four header bytes and a CRC-16 (high byte first), each byte written as two
// lower-case hex digits, 14 digits in all.
std::string hexHeader(int type, const Header& h)
{
    std::string body;
    body.push_back(static_cast<char>(type));
    for (unsigned char b : h)
        body.push_back(static_cast<char>(b));
    std::uint16_t crc = crc16Xmodem(body);
    body.push_back(static_cast<char>(crc >> 8));
    body.push_back(static_cast<char>(crc & 0xFF));
    // Two pads, where binary headers use one.
    std::string out = {static_cast<char>(ZPAD), static_cast<char>(ZPAD), static_cast<char>(ZDLE), static_cast<char>(ZHEX)};
    for (char b : body) {
        out.push_back(hexDigits[(static_cast<unsigned char>(b) >> 4) & 0xF]);
        out.push_back(hexDigits[static_cast<unsigned char>(b) & 0xF]);
    }
    // The line end trails every hex header; the receiver's closing code expects it after a ZFIN.
    out += "\r\x8A";
    // ZFIN and ZACK get no trailing XON; every other hex header does.
    if (type != ZFIN && type != ZACK)
        out.push_back(XON);
    return out;
}

// Binary header: the same five bytes as the hex form, but escaped, with a CRC-32 when crc32 is set
// (low byte first) and a CRC-16 otherwise (high byte first).
std::string binaryHeader(int type, const Header& h, bool crc32, const Escaper& esc)
{
    std::string body;
    body.push_back(static_cast<char>(type));
    for (unsigned char b : h)
        body.push_back(static_cast<char>(b));
    // The format byte tells the receiver which CRC follows, and the decoder sets its own CRC width
    // for later data from it.
    std::string out = {static_cast<char>(ZPAD), static_cast<char>(ZDLE), static_cast<char>(crc32 ? ZBIN32 : ZBIN)};
    esc.append(out, body);
    if (crc32) {
        // The CRC-32 is sent complemented, and finishHeader checks it the same way.
        std::uint32_t crc = ~crc32Update(body);
        for (int i = 0; i < 4; ++i)
            esc.append(out, static_cast<unsigned char>(crc >> (8 * i)));
    } else {
        std::uint16_t crc = crc16Xmodem(body);
        esc.append(out, static_cast<unsigned char>(crc >> 8));
        esc.append(out, static_cast<unsigned char>(crc & 0xFF));
    }
    return out;
}

// Data subpacket: escaped data, ZDLE with the frame end byte, then the CRC over the data and the
// frame end byte (not the ZDLE), escaped like the data.
void appendSubpacket(std::string& out, std::string_view data, unsigned char frameEnd, bool crc32, const Escaper& esc)
{
    esc.append(out, data);
    out.push_back(static_cast<char>(ZDLE));
    out.push_back(static_cast<char>(frameEnd));
    if (crc32) {
        // Feeding frameEnd into the CRC after the data means a frame end byte changed on the line
        // fails the check.
        std::uint32_t crc = ~crc32UpdateByte(frameEnd, crc32Update(data));
        for (int i = 0; i < 4; ++i)
            esc.append(out, static_cast<unsigned char>(crc >> (8 * i)));
    } else {
        std::uint16_t crc = crc16XmodemByte(frameEnd, crc16Xmodem(data));
        esc.append(out, static_cast<unsigned char>(crc >> 8));
        esc.append(out, static_cast<unsigned char>(crc & 0xFF));
    }
    // ZCRCW waits for an answer, so an XON follows to free a receiver that may have stopped the
    // line.
    if (frameEnd == ZCRCW)
        out.push_back(XON);
}

// Accepts both letter cases, though hexHeader writes only lower case; -1 marks a non-hex byte.
int hexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// XON (0x11) and XOFF (0x13), with or without the high bit.
bool isFlowControl(unsigned char c) { return (c & 0x7F) == 0x11 || (c & 0x7F) == 0x13; }

}  // namespace

// ---------------------------------------------------------------- decoder

std::uint32_t ZmodemDecoder::position() const
{
    // The four bytes after the type byte, read little-endian as positionHeader writes them.
    return static_cast<std::uint32_t>(header_[1]) | static_cast<std::uint32_t>(header_[2]) << 8 |
           static_cast<std::uint32_t>(header_[3]) << 16 | static_cast<std::uint32_t>(header_[4]) << 24;
}

// A state machine fed one byte at a time: it looks for ZPAD, ZDLE and the format byte, collects a
// hex or escaped binary header, then (after expectData) escaped subpackets and their CRCs. It
// returns an event only when something is complete, bad or cancelled.
ZmodemDecoder::Event ZmodemDecoder::feed(unsigned char c)
{
    // Five ZDLEs in a row cancel in any mode, even mid-frame. The count starts again on any other
    // byte, so ZDLE pairs inside data do not add up.
    if (c == ZDLE) {
        if (++cancels_ >= 5) {
            cancels_ = 0;
            mode_ = Mode::SeekPad;
            escaped_ = false;
            return Event::Cancelled;
        }
    } else {
        cancels_ = 0;
    }

    switch (mode_) {
    // Bytes outside a frame are ignored until a pad comes.
    case Mode::SeekPad:
        if (c == ZPAD)
            mode_ = Mode::SeekZdle;
        return Event::None;
    // Repeated pads are allowed, so the two pads of a hex header pass here.
    case Mode::SeekZdle:
        if (c == ZDLE)
            mode_ = Mode::Format;
        else if (c != ZPAD)
            mode_ = Mode::SeekPad;
        return Event::None;
    // An unknown format byte drops back to looking for a pad, with no event.
    case Mode::Format:
        raw_.clear();
        escaped_ = false;
        format_ = static_cast<char>(c);
        if (c == ZHEX)
            mode_ = Mode::HexHeader;
        else if (c == ZBIN || c == ZBIN32)
            mode_ = Mode::BinaryHeader;
        else
            mode_ = Mode::SeekPad;
        return Event::None;
    // XON and XOFF inserted by the line are skipped, and any other non-hex byte aborts the header.
    case Mode::HexHeader:
        if (isFlowControl(c))
            return Event::None;
        if (hexValue(c) < 0) {
            mode_ = Mode::SeekPad;
            return Event::BadHeader;
        }
        raw_.push_back(static_cast<char>(c));
        // 14 hex digits decode to the type, four header bytes and a two-byte CRC.
        return raw_.size() == 14 ? finishHeader() : Event::None;
    default:
        break;
    }

    // Escaped binary parts: headers, data and their CRCs.
    if (!escaped_) {
        // A bare flow-control byte is line noise and is dropped; an escaped one (ZDLE, then the
        // byte XOR 0x40) arrives here as its escaped form and is kept.
        if (c == ZDLE) {
            escaped_ = true;
            return Event::None;
        }
        if (isFlowControl(c))
            return Event::None;
    } else {
        escaped_ = false;
        if (c == ZDLE)
            return Event::None;  // counted as a cancel above
        // A frame end byte is allowed only inside data. In a header it means the header was cut
        // short, so it counts as bad input.
        if (c >= ZCRCE && c <= ZCRCW) {
            if (mode_ != Mode::Data) {
                Event bad = mode_ == Mode::BinaryHeader ? Event::BadHeader : Event::BadData;
                mode_ = Mode::SeekPad;
                return bad;
            }
            frameEnd_ = c;
            mode_ = Mode::DataCrc;
            return Event::None;
        }
        // Example: ZDLE followed by 'X' (0x58) gives 0x18, a literal ZDLE. Any escaped byte
        // without bit 6 set, and not bit 5, is rejected.
        if (c == ZRUB0)
            c = 0x7F;
        else if (c == ZRUB1)
            c = 0xFF;
        else if ((c & 0x60) == 0x40)
            c ^= 0x40;
        else {
            Event bad = mode_ == Mode::BinaryHeader ? Event::BadHeader : Event::BadData;
            mode_ = Mode::SeekPad;
            return bad;
        }
    }

    switch (mode_) {
    case Mode::BinaryHeader:
        raw_.push_back(static_cast<char>(c));
        // A binary header is seven bytes with a CRC-16 and nine with a CRC-32.
        return raw_.size() == (format_ == ZBIN32 ? 9u : 7u) ? finishHeader() : Event::None;
    case Mode::Data:
        // Data longer than MAX_SUBPACKET without a frame end is treated as garbage.
        if (data_.size() >= MAX_SUBPACKET) {
            mode_ = Mode::SeekPad;
            return Event::BadData;
        }
        data_.push_back(static_cast<char>(c));
        return Event::None;
    case Mode::DataCrc:
        crcBytes_.push_back(static_cast<char>(c));
        // The CRC width comes from the last binary header, set in finishHeader.
        return crcBytes_.size() == (crc32_ ? 4u : 2u) ? finishData() : Event::None;
    default:
        return Event::None;
    }
}

// Turns the collected header into bytes, checks its CRC, and stores the five header bytes only if
// it is good. A bad header leaves the previous header bytes in place and still goes back to
// looking for a pad.
ZmodemDecoder::Event ZmodemDecoder::finishHeader()
{
    mode_ = Mode::SeekPad;
    std::string bytes;
    // Each pair of hex digits becomes one byte; feed already rejected any non-hex digit.
    if (format_ == ZHEX) {
        for (std::size_t i = 0; i < raw_.size(); i += 2)
            bytes.push_back(static_cast<char>(hexValue(static_cast<unsigned char>(raw_[i])) << 4 |
                                              hexValue(static_cast<unsigned char>(raw_[i + 1]))));
    } else {
        bytes = raw_;
    }
    // The CRC covers the type and the four header bytes.
    std::string_view body(bytes.data(), 5);
    bool good;
    if (format_ == ZBIN32) {
        std::uint32_t crc = ~crc32Update(body);
        good = true;
        for (int i = 0; i < 4; ++i)
            good = good && static_cast<unsigned char>(bytes[5 + i]) == static_cast<unsigned char>(crc >> (8 * i));
    } else {
        std::uint16_t crc = crc16Xmodem(body);
        good = static_cast<unsigned char>(bytes[5]) == (crc >> 8) && static_cast<unsigned char>(bytes[6]) == (crc & 0xFF);
    }
    if (!good)
        return Event::BadHeader;
    // A hex header always carries a CRC-16, so only binary headers decide the CRC width of the
    // data that follows.
    if (format_ != ZHEX)
        crc32_ = format_ == ZBIN32;
    for (int i = 0; i < 5; ++i)
        header_[i] = static_cast<unsigned char>(bytes[i]);
    return Event::Header;
}

// Checks a finished subpacket's CRC the way appendSubpacket built it. After ZCRCG or ZCRCQ the
// decoder stays in data mode for the next subpacket of the same frame; after ZCRCE or ZCRCW it
// looks for a header.
ZmodemDecoder::Event ZmodemDecoder::finishData()
{
    bool good;
    if (crc32_) {
        std::uint32_t crc = ~crc32UpdateByte(frameEnd_, crc32Update(data_));
        good = true;
        for (int i = 0; i < 4; ++i)
            good = good && static_cast<unsigned char>(crcBytes_[i]) == static_cast<unsigned char>(crc >> (8 * i));
    } else {
        std::uint16_t crc = crc16XmodemByte(frameEnd_, crc16Xmodem(data_));
        good = static_cast<unsigned char>(crcBytes_[0]) == (crc >> 8) &&
               static_cast<unsigned char>(crcBytes_[1]) == (crc & 0xFF);
    }
    if (!good) {
        mode_ = Mode::SeekPad;
        return Event::BadData;
    }
    // The caller reads data() now; the next subpacket starts empty.
    mode_ = (frameEnd_ == ZCRCG || frameEnd_ == ZCRCQ) ? Mode::Data : Mode::SeekPad;
    // Cleared so that the next subpacket's CRC bytes are counted from zero.
    crcBytes_.clear();
    return Event::Data;
}

// ---------------------------------------------------------------- sender

ZmodemSender::ZmodemSender(std::string data, std::string announcedName, TransferOptions timings, std::int64_t modified)
    : TransferEngine(timings), data_(std::move(data)), announcedName_(std::move(announcedName)), modified_(modified)
{
    // The status starts with the whole buffer as the file and the starting subpacket size.
    status_.protocolName = "ZMODEM";
    status_.sending = true;
    status_.fileName = announcedName_;
    status_.fileSize = static_cast<std::int64_t>(data_.size());
    status_.blockSize = static_cast<int>(subpacket_);
}

std::string ZmodemSender::cancelSequence() const { return cancelBurst(); }

void ZmodemSender::start()
{
    // The "rz" line comes before the first ZRQINIT, and the timer repeats the ZRQINIT until a
    // ZRINIT comes.
    send("rz\r");
    send(hexHeader(ZRQINIT, flagsHeader(0)));
    setTimer(retryMs(options_));
}

// Feeds the decoder until the transfer ends; the bytes after the end are handed back through
// leave, not eaten.
void ZmodemSender::receive(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (finished()) {
            leave(bytes.substr(i));
            return;
        }
        // After our "OO" only the CR and LF that trail the receiver's ZFIN are taken. A CR passes
        // without ending the session; any other byte ends it with success. An LF is still
        // consumed, and anything else is left in the stream.
        if (state_ == State::Closing) {
            const int low = static_cast<unsigned char>(bytes[i]) & 0x7F;
            if (low != '\r')
                finish(ProtocolOk);
            if (low == '\r' || low == '\n')
                continue;
            leave(bytes.substr(i));
            return;
        }
        switch (decoder_.feed(static_cast<unsigned char>(bytes[i]))) {
        case ZmodemDecoder::Event::Header: onHeader(); break;
        case ZmodemDecoder::Event::Cancelled: finish(ProtocolCancelledByRemote); break;
        default: break;
        }
    }
}

// Acts on each good header according to the state. Headers that do not fit the state are ignored,
// and the timers take care of repeats.
void ZmodemSender::onHeader()
{
    switch (decoder_.headerType()) {
    case ZRINIT:
        // In WaitFilePosition a repeated ZRINIT crossed our ZFILE: the timer repeats it if need be.
        if (state_ == State::WaitReceiverInit) {
            unsigned char flags = decoder_.flag(0);
            crc32_ = (flags & CANFC32) != 0;
            escapeControls_ = (flags & ESCCTL) != 0;
            // The receiver's buffer size is in the two low position bytes; zero lets the sender
            // stream the whole file without waiting for a ZACK.
            receiverBuffer_ = decoder_.position() & 0xFFFF;
            // A receiver that cannot take data while writing to disk gets a window: its own buffer
            // size, or SUBPACKET if it gave none.
            if (!(flags & CANFDX) || !(flags & CANOVIO))
                receiverBuffer_ = receiverBuffer_ ? receiverBuffer_ : static_cast<std::uint32_t>(SUBPACKET);
            sendFileHeader();
        } else if (state_ == State::WaitEofAnswer) {
            blockDone();
            state_ = State::WaitFin;
            send(hexHeader(ZFIN, flagsHeader(0)));
            setTimer(retryMs(options_));
        }
        break;
    // ZRPOS asks for data from a byte position; it is ignored before the file is announced and
    // after the end of file has been answered.
    case ZRPOS: {
        if (state_ == State::WaitReceiverInit || state_ == State::WaitFin)
            break;
        std::uint32_t pos = decoder_.position();
        // A position past the end cannot be met, so the transfer is cancelled.
        if (pos > data_.size()) {
            send(cancelSequence());
            finish(ProtocolRemoteError);
            break;
        }
        // The first ZRPOS after ZFILE is the normal start and not an error.
        if (state_ != State::WaitFilePosition) {
            // The receiver lost data: count it once for each place it asks from.
            if (pos == lastErrorPosition_) {
                if (retryOrFail())
                    break;
            } else {
                ++status_.totalErrors;
                status_.blockErrors = 1;
            }
            lastErrorPosition_ = pos;
            // A noisy line lets short subpackets through.
            subpacket_ = std::max(MIN_SUBPACKET, subpacket_ / 2);
            status_.blockSize = static_cast<int>(subpacket_);
        }
        startData(pos);
        break;
    }
    case ZACK:
        // Only a ZACK for the end of the current window opens the next window; stale ZACKs are
        // ignored.
        if (state_ == State::WaitAck && decoder_.position() == offset_) {
            blockDone();
            startData(static_cast<std::uint32_t>(offset_));
        }
        break;
    // ZNAK repeats whatever control message the state is waiting on.
    case ZNAK:
        if (state_ == State::WaitFilePosition)
            sendFileHeader();
        else if (state_ == State::WaitEofAnswer)
            sendEof();
        else if (state_ == State::WaitFin)
            send(hexHeader(ZFIN, flagsHeader(0)));
        break;
    // Only one file is offered, so a refused file ends the session.
    case ZSKIP:
        send(hexHeader(ZFIN, flagsHeader(0)));
        finish(ProtocolRemoteError, "The other side refused the file");
        break;
    case ZFIN:
        // The receiver's ZFIN answers ours, and "OO" closes the session. Bytes after it are sorted
        // out in receive's Closing branch, or by the HEADER_TAIL_MS timer if nothing comes.
        if (state_ == State::WaitFin) {
            send("OO");
            // The line end that trails the receiver's header is its own too.
            state_ = State::Closing;
            setTimer(HEADER_TAIL_MS);
        }
        break;
    case ZABORT:
    case ZFERR:
    case ZCAN:
        finish(ProtocolCancelledByRemote);
        break;
    default:
        break;
    }
}

// Announces the file: a binary ZFILE header marked binary, then one ZCRCW subpacket with the name
// and file info, each ended by a NUL. The receiver answers with ZRPOS.
void ZmodemSender::sendFileHeader()
{
    state_ = State::WaitFilePosition;
    Escaper esc(escapeControls_);
    // Both ends go by this name: the receiver compares it when the file is announced again.
    std::string info = announcedName_;
    info.push_back('\0');
    info += announcedFileInfo(data_.size(), modified_);
    info.push_back('\0');
    send(binaryHeader(ZFILE, flagsHeader(ZCBIN), crc32_, esc));
    std::string packet;
    appendSubpacket(packet, info, ZCRCW, crc32_, esc);
    send(packet);
    setTimer(retryMs(options_));
}

// Sends a ZDATA header for position and moves to Streaming; the data itself is queued by
// outputDrained. At or past the end it sends ZEOF instead.
void ZmodemSender::startData(std::uint32_t position)
{
    offset_ = position;
    status_.bytesTransferred = static_cast<std::int64_t>(offset_);
    if (offset_ >= data_.size()) {
        sendEof();
        return;
    }
    Escaper esc(escapeControls_);
    // When the stream is going, an empty ZCRCE subpacket ends the current frame first; a frame
    // that ended with ZCRCW needs no such close.
    if (state_ == State::Streaming) {
        // Close the frame on a subpacket boundary, so that the receiver reads the new
        // header as a header and not as data gone bad.
        std::string close;
        appendSubpacket(close, {}, ZCRCE, crc32_, esc);
        send(close);
    }
    send(binaryHeader(ZDATA, positionHeader(position), crc32_, esc));
    // Example: receiverBuffer_ 4096, offset 0, file 10000 gives windowEnd_ 4096, so four 1024-byte
    // subpackets go out, the last one ending in ZCRCW.
    windowEnd_ = receiverBuffer_ ? std::min(data_.size(), offset_ + receiverBuffer_) : data_.size();
    state_ = State::Streaming;
    setTimer(options_.blockWaitMs);
}

// Queues encoded subpackets until about QUEUE_AHEAD bytes are waiting (the last subpacket may go
// past it) or the stream stops at the end of a window or of the file.
void ZmodemSender::outputDrained()
{
    if (state_ != State::Streaming || finished())
        return;
    Escaper esc(escapeControls_);
    std::string out;
    while (out.size() < QUEUE_AHEAD && state_ == State::Streaming) {
        // Never reads past the window end, so the last subpacket of a window may be short.
        std::size_t length = std::min(subpacket_, windowEnd_ - offset_);
        std::string_view piece = std::string_view(data_).substr(offset_, length);
        offset_ += length;
        // ZCRCG streams on; the file's last subpacket closes the frame with ZCRCE, and a window's
        // last one asks for a ZACK with ZCRCW.
        unsigned char end = ZCRCG;
        if (offset_ >= data_.size())
            end = ZCRCE;
        else if (offset_ >= windowEnd_)
            end = ZCRCW;
        appendSubpacket(out, piece, end, crc32_, esc);
        ++status_.blocks;
        // The data goes out before ZEOF; sendEof changes the state, which ends the loop, so the
        // send after it gets an empty string.
        if (end == ZCRCE) {
            send(out);
            out.clear();
            sendEof();
        } else if (end == ZCRCW) {
            state_ = State::WaitAck;
        }
    }
    send(out);
    // In any other state, sendEof has already set the timer.
    if (state_ == State::Streaming || state_ == State::WaitAck)
        setTimer(options_.blockWaitMs);
    status_.bytesTransferred = static_cast<std::int64_t>(offset_);
}

// Output is moving, so the stall count starts again and the current wait is restarted from now.
void ZmodemSender::outputMoved()
{
    stalls_ = 0;
    if (finished())
        return;
    switch (state_) {
    case State::Streaming:
    case State::WaitAck:
        setTimer(options_.blockWaitMs);
        break;
    case State::WaitFilePosition:
    case State::WaitEofAnswer:
    case State::WaitFin:
        setTimer(retryMs(options_));
        break;
    case State::Closing:
        break;
    case State::WaitReceiverInit:
        // Restarting this timer would keep handshakeElapsedMs_ from reaching the handshake limit
        // at the expected pace.
        break;  // the handshake wait runs on its own count
    }
}

// ZEOF carries the file size, which the receiver compares with the position it has reached.
void ZmodemSender::sendEof()
{
    state_ = State::WaitEofAnswer;
    send(binaryHeader(ZEOF, positionHeader(static_cast<std::uint32_t>(data_.size())), crc32_, Escaper(escapeControls_)));
    setTimer(retryMs(options_));
}

// Returns true when the transfer has been ended because of errors; on false the caller repeats its
// step.
bool ZmodemSender::retryOrFail()
{
    if (countError()) {
        send(cancelSequence());
        finish(ProtocolTooManyErrors);
        return true;
    }
    return false;
}

// Each state repeats its own step when its wait runs out, until the limits end the transfer.
void ZmodemSender::timerExpired()
{
    if (finished())
        return;
    switch (state_) {
    case State::WaitReceiverInit:
        // The time counts by retry intervals. Example: handshakeWaitMs 30000 and a 3000 ms
        // interval give ten ZRQINITs in all before the tenth expiry cancels.
        handshakeElapsedMs_ += retryMs(options_);
        if (handshakeElapsedMs_ >= options_.handshakeWaitMs) {
            send(cancelSequence());
            finish(ProtocolTimeout);
            return;
        }
        send(hexHeader(ZRQINIT, flagsHeader(0)));
        setTimer(retryMs(options_));
        break;
    case State::WaitFilePosition:
        if (!retryOrFail())
            sendFileHeader();
        break;
    case State::Streaming:
        // The line took nothing for a whole block wait (held, or gone).
        if (++stalls_ > options_.retries) {
            send(cancelSequence());
            finish(ProtocolTimeout);
        } else {
            setTimer(options_.blockWaitMs);
        }
        break;
    case State::WaitAck:
        if (!retryOrFail())
            startData(static_cast<std::uint32_t>(offset_ - std::min<std::size_t>(offset_, receiverBuffer_)));
        break;
    case State::WaitEofAnswer:
        if (!retryOrFail())
            sendEof();
        break;
    case State::Closing:
        finish(ProtocolOk);
        break;
    case State::WaitFin:
        // The receiver has closed the file: a lost ZFIN costs nothing.
        if (countError())
            finish(ProtocolOk);
        else {
            // Each expiry sends the ZFIN again until countError returns true.
            send(hexHeader(ZFIN, flagsHeader(0)));
            setTimer(retryMs(options_));
        }
        break;
    }
}

// ---------------------------------------------------------------- receiver

ZmodemReceiver::ZmodemReceiver(TransferOptions timings) : TransferEngine(timings)
{
    // The receiver reports the standard subpacket size; the sender chooses its real one.
    status_.protocolName = "ZMODEM";
    status_.blockSize = static_cast<int>(SUBPACKET);
}

std::string ZmodemReceiver::cancelSequence() const { return cancelBurst(); }

void ZmodemReceiver::start()
{
    sendReceiverInit();
}

// Advertises full duplex, overlapped I/O and CRC-32. The zero buffer size in the position bytes
// lets the sender stream without waiting for a ZACK.
void ZmodemReceiver::sendReceiverInit()
{
    send(hexHeader(ZRINIT, flagsHeader(CANFDX | CANOVIO | CANFC32)));
    setTimer(retryMs(options_));
}

// The timer then runs on the block wait, and timerExpired asks again if no data comes.
void ZmodemReceiver::askForPosition()
{
    // Whatever frame was in progress is dropped; only a header is accepted next.
    decoder_.expectHeader();
    state_ = State::WaitData;
    send(hexHeader(ZRPOS, positionHeader(position_)));
    setTimer(options_.blockWaitMs);
}

// Feeds each byte to the decoder and sends the events on. After the session is over, the bytes
// that are left are handed back untouched.
void ZmodemReceiver::receive(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (finished()) {
            leave(bytes.substr(i));
            return;
        }
        const auto c = static_cast<unsigned char>(bytes[i]);
        // While closing, closing() says whether a byte still belongs to ZMODEM; the first byte
        // that does not ends the session and is left in the stream.
        if (state_ == State::Closing) {
            if (!closing(c)) {
                finish(closeResult_);
                leave(bytes.substr(i));
                return;
            }
            continue;
        }
        switch (decoder_.feed(c)) {
        case ZmodemDecoder::Event::Header: onHeader(); break;
        case ZmodemDecoder::Event::Data: onData(); break;
        case ZmodemDecoder::Event::BadHeader:
        case ZmodemDecoder::Event::BadData: onBadInput(); break;
        case ZmodemDecoder::Event::Cancelled: finish(ProtocolCancelledByRemote); break;
        case ZmodemDecoder::Event::None: break;
        }
    }
    // A long subpacket on a slow line takes longer than the wait: silence counts from
    // the last byte that came, not from the start of the subpacket.
    if (!bytes.empty() && !finished() && state_ == State::InData)
        setTimer(options_.blockWaitMs);
}

// Reacts to each good header. A file counts as open between its ZFILE info (fileStarted_) and its
// matching ZEOF (fileDone_).
void ZmodemReceiver::onHeader()
{
    switch (decoder_.headerType()) {
    case ZRQINIT:
        // While a file is being received, ZRQINIT is stale and gets no answer.
        if (!fileStarted_ || fileDone_)
            sendReceiverInit();
        break;
    case ZSINIT:
        state_ = State::WaitInitData;
        decoder_.expectData();
        break;
    case ZFILE:
        // The sender announcing again means it never got our ZRPOS.
        if (fileStarted_ && !fileDone_) {
            askForPosition();  // our ZRPOS was lost
            break;
        }
        state_ = State::WaitFileInfo;
        decoder_.expectData();
        break;
    case ZDATA:
        if (!fileStarted_ || fileDone_)
            break;
        // Data that does not start where we are would leave a gap or overlap, so the position is
        // asked for again, and each time counts as an error.
        if (decoder_.position() != position_) {
            if (countError()) {
                send(cancelSequence());
                finish(ProtocolTooManyErrors);
                return;
            }
            askForPosition();
            break;
        }
        state_ = State::InData;
        decoder_.expectData();
        setTimer(options_.blockWaitMs);
        break;
    case ZEOF:
        // A ZEOF for a file already closed means our ZRINIT was lost, so it is sent again.
        if (!fileStarted_ || fileDone_) {
            if (fileDone_)
                sendReceiverInit();
            break;
        }
        // The end is accepted only when every byte up to the sender's size has arrived; otherwise
        // the missing part is asked for.
        if (decoder_.position() == position_) {
            fileDone_ = true;
            handshakeElapsedMs_ = 0;
            state_ = State::WaitFile;
            sendReceiverInit();
        } else if (state_ != State::WaitData) {
            askForPosition();  // else our ZRPOS is on its way already
        }
        break;
    case ZFIN:
        // Any refused file turns the result into one-file-only.
        closeResult_ = skippedFiles_ ? ProtocolOneFileOnly : ProtocolOk;
        close();
        break;
    case ZFREECNT:
        // Reports zero free space.
        send(hexHeader(ZACK, positionHeader(0)));
        break;
    case ZCOMMAND:
        // The ZCOMPL position bytes carry 1 as the status.
        send(hexHeader(ZCOMPL, positionHeader(1)));  // commands are never run
        break;
    case ZABORT:
    case ZFERR:
    case ZCAN:
        finish(ProtocolCancelledByRemote);
        break;
    default:
        break;
    }
}

// Answers the sender's ZFIN with ours and waits up to OVER_AND_OUT_MS for "OO".
void ZmodemReceiver::close()
{
    state_ = State::Closing;
    // The "O" count starts again for each ZFIN we send.
    overs_ = 0;
    decoder_.expectHeader();
    send(hexHeader(ZFIN, flagsHeader(0)));
    setTimer(OVER_AND_OUT_MS);
}

// After our ZFIN: "OO" ends the session; a ZFIN again means that ours was lost. Only
// those, and the line end and XON that trail a header, are the sender's: the first other
// byte is what the line carries next (false), and it ends the session too.
bool ZmodemReceiver::closing(unsigned char byte)
{
    // The second "O" ends the session. The byte is still taken, so whatever follows is left for
    // the next reader.
    if (byte == 'O') {
        if (++overs_ == 2)
            finish(closeResult_);
        return true;
    }
    const bool trailsHeader = (byte & 0x7F) == '\r' || (byte & 0x7F) == '\n' || (byte & 0x7F) == XON;
    // Outside a header, a byte that can neither start nor trail one is not ZMODEM's.
    if (decoder_.seekingHeader() && byte != ZPAD && !trailsHeader)
        return false;
    overs_ = 0;
    const ZmodemDecoder::Event event = decoder_.feed(byte);
    // The sender repeating its ZFIN means ours was lost, so it is sent again and the wait starts
    // over.
    if (event == ZmodemDecoder::Event::Header && decoder_.headerType() == ZFIN)
        close();
    return true;
}

// Handles a good subpacket according to what the state was waiting for.
void ZmodemReceiver::onData()
{
    switch (state_) {
    // ZSINIT's data is ignored; it only gets a ZACK.
    case State::WaitInitData:
        state_ = State::WaitFile;
        send(hexHeader(ZACK, positionHeader(0)));
        setTimer(retryMs(options_));
        return;
    case State::WaitFileInfo: {
        const std::string& info = decoder_.data();
        std::size_t nameEnd = info.find('\0');
        // Only the name, up to the first NUL, is compared; a name with no NUL is compared whole.
        if (fileDone_) {
            // The file we hold announced again (our answer to its end was lost): it is
            // asked for from its end, and the sender ends it at once. Another is skipped.
            state_ = State::WaitFile;
            decoder_.expectHeader();
            if (info.substr(0, nameEnd) == status_.fileName) {
                send(hexHeader(ZRPOS, positionHeader(position_)));
            } else {
                skippedFiles_ = true;
                send(hexHeader(ZSKIP, positionHeader(0)));
            }
            setTimer(retryMs(options_));
            return;
        }
        status_.fileName = info.substr(0, nameEnd);
        // Without a NUL the name is the whole subpacket and the size stays unknown.
        if (nameEnd != std::string::npos)
            status_.fileSize = announcedFileSize(std::string_view(info).substr(nameEnd + 1));
        fileStarted_ = true;
        position_ = 0;
        askForPosition();
        return;
    }
    case State::InData: {
        const std::string& data = decoder_.data();
        deliver(data);
        // The position moves only by data with a good CRC, so every ZRPOS asks from the first byte
        // not yet delivered.
        position_ += static_cast<std::uint32_t>(data.size());
        blockDone();
        unsigned char end = decoder_.frameEnd();
        // ZCRCQ and ZCRCW ask for a ZACK, which carries the new position.
        if (end == ZCRCQ || end == ZCRCW)
            send(hexHeader(ZACK, positionHeader(position_)));
        // ZCRCG and ZCRCQ keep the frame open; ZCRCE and ZCRCW end it, and a header (ZDATA or
        // ZEOF) comes next.
        if (end == ZCRCG || end == ZCRCQ) {
            decoder_.expectData();
        } else {
            state_ = State::WaitData;
            decoder_.expectHeader();
        }
        setTimer(options_.blockWaitMs);
        return;
    }
    default:
        decoder_.expectHeader();
        return;
    }
}

// Answers a bad header or subpacket: each one counts as an error, and enough of them cancel the
// transfer.
void ZmodemReceiver::onBadInput()
{
    if (state_ == State::WaitData)
        return;  // the rest of what we asked to be sent again
    // In other states the error is only counted, and the timer repeats the right message.
    if (countError()) {
        send(cancelSequence());
        finish(ProtocolTooManyErrors);
        return;
    }
    // Bad data means asking again from the position, and a bad file announcement gets a ZNAK so
    // the sender repeats it.
    if (state_ == State::InData)
        askForPosition();
    else if (state_ == State::WaitFileInfo)
        send(hexHeader(ZNAK, positionHeader(0)));
}

// A wait running out: data states ask for the position again, and the other states repeat ZRINIT
// until the handshake or file-done limit ends the session.
void ZmodemReceiver::timerExpired()
{
    if (finished())
        return;
    if (state_ == State::Closing) {
        finish(closeResult_);  // a sender that does not say "OO"
        return;
    }
    // Each data timeout counts as an error.
    if (state_ == State::InData || state_ == State::WaitData) {
        if (countError()) {
            send(cancelSequence());
            finish(ProtocolTimeout);
            return;
        }
        askForPosition();
        return;
    }
    // Counted per retry interval; reset when the file's ZEOF is accepted, so after a file the wait
    // counts from its end.
    handshakeElapsedMs_ += retryMs(options_);
    // Example: finishWaitMs 30000 gives min(30000, 10000) = 10000 ms after the end of file before
    // the file is kept without a ZFIN.
    if (fileDone_ && handshakeElapsedMs_ >= std::min(options_.finishWaitMs, FILE_DONE_WAIT_MS)) {
        // The file is whole and acknowledged; only the end of the session was lost.
        finish(skippedFiles_ ? ProtocolOneFileOnly : ProtocolOk);
        return;
    }
    // With no file complete, only the handshake wait ends the session, as a timeout.
    if (handshakeElapsedMs_ >= options_.handshakeWaitMs) {
        send(cancelSequence());
        finish(ProtocolTimeout);
        return;
    }
    sendReceiverInit();
}

}  // namespace dnc
