/*
 * Carries one file over the line with the Kermit protocol: the Send-Init parameters and their
 * agreement, packet framing and checking, a sender and a receiver. KermitSender sends 'S' with our
 * parameters and, once acknowledged, uses the agreed link for the 'F' header, the 'D' packets, 'Z'
 * and 'B', then takes the peer's trailing bytes until the line goes quiet. KermitReceiver waits
 * for 'S', answers it with our parameters, then acknowledges each packet with the expected
 * sequence number and passes decoded data on through deliver. Both feed incoming bytes one at a
 * time into their KermitFramer and rely on the engine's timer for repeats, NAKs and timeouts.
 * Sequence numbers run modulo 64.
 */
#include "dnc/engine/kermit.h"

#include <algorithm>

#include "dnc/engine/crc.h"

namespace dnc {
namespace {

// Every packet starts with this byte; feed drops any partial packet on seeing it.
constexpr unsigned char MARK = 0x01;
// Upper bound on a long packet's length, used both in agreeing the data limit and in feed's sanity
// check (plus 16 for header and check).
constexpr int MAX_LONG = 9024;
constexpr int MIN_DATA = 80;     // the shortest data field a noisy line brings packets down to
constexpr int START_DATA = 1000; // first data field; doubles after every four good packets
// The break packet goes this often at most: a receiver that has acknowledged the end of
// the file holds it whole, and one that has ended answers nothing more.
constexpr int BREAK_TRIES = 3;
constexpr int BREAK_WAIT_MS = 3000;
// After the break is acknowledged each side takes the other's trailing bytes until the
// line has been quiet this long, and at most this many: a peer's trailing line end then
// never heads what the line carries next (a command typed at once, a request).
constexpr int CLOSE_QUIET_MS = 300;
constexpr int CLOSE_MAX_BYTES = 4096;

// Kermit's printable encoding adds 32: a length of 3 goes as '#', 94 as '~'; ctl flips bit 6, so
// CR 0Dh becomes 'M'.
char tochar(int x) { return static_cast<char>(x + 32); }
int unchar(char c) { return static_cast<unsigned char>(c) - 32; }
char ctl(char c) { return static_cast<char>(c ^ 64); }

// Check type 2 takes two characters, 3 (the CRC) three, any other value one.
int checkLength(int type) { return type == 2 ? 2 : type == 3 ? 3 : 1; }

std::string blockCheck(std::string_view bytes, int type)
{
    // The 16-bit CRC goes as three printable characters of 4, 6 and 6 bits.
    if (type == 3) {
        std::uint16_t crc = crc16Kermit(bytes);
        return {tochar((crc >> 12) & 0x0F), tochar((crc >> 6) & 0x3F), tochar(crc & 0x3F)};
    }
    unsigned sum = 0;
    for (char c : bytes)
        sum += static_cast<unsigned char>(c);
    if (type == 2)
        return {tochar(static_cast<int>((sum >> 6) & 0x3F)), tochar(static_cast<int>(sum & 0x3F))};
    // Type 1 folds bits 6 and 7 of the sum into the low six: a sum of 499 adds 3, giving 502 & 63
    // = 54, sent as 'V'.
    return {tochar(static_cast<int>((sum + ((sum & 192) >> 6)) & 63))};
}

// The Send-Init exchange itself always goes with the one-character check.
int checkTypeFor(char packetType, int linkCheck) { return packetType == 'S' || packetType == 'I' ? 1 : linkCheck; }

// Only these printable ranges may serve as quote or repeat prefixes; anything else disables that
// prefix in agree and decode.
bool isPrefixChar(char c) { return (c >= 33 && c <= 62) || (c >= 96 && c <= 126); }

// The timeout goes to the peer in whole seconds: 2500 ms gives 2, and 500 ms gives 0, clamped to
// 1.
KermitParameters ourParameters(const TransferOptions& options)
{
    KermitParameters p;
    p.timeoutSeconds = std::clamp(options.blockWaitMs / 1000, 1, 94);
    if (options.sevenBitLine)
        p.eighthBitQuote = '&';  // bytes above 7Fh cannot cross the line as they are
    return p;
}

// A check type is used only when both sides asked for the same one in 1 to 3, otherwise type 1.
// For eighth-bit quoting a 'Y' on one side accepts the other side's prefix character, and the
// repeat prefix needs the same valid character on both sides.
KermitLink agree(const KermitParameters& ours, const KermitParameters& theirs)
{
    KermitLink link;
    link.checkType = ours.checkType == theirs.checkType && theirs.checkType >= '1' && theirs.checkType <= '3'
                         ? theirs.checkType - '0'
                         : 1;
    if (isPrefixChar(theirs.eighthBitQuote) && (ours.eighthBitQuote == 'Y' || ours.eighthBitQuote == theirs.eighthBitQuote))
        link.eighthBitQuote = theirs.eighthBitQuote;
    else if (isPrefixChar(ours.eighthBitQuote) && theirs.eighthBitQuote == 'Y')
        link.eighthBitQuote = ours.eighthBitQuote;
    if (theirs.repeatPrefix == ours.repeatPrefix && isPrefixChar(ours.repeatPrefix))
        link.repeatPrefix = ours.repeatPrefix;
    link.controlQuote = theirs.controlQuote;
    // Long packets need both sides' consent; otherwise the peer's short limit holds.
    int limit = ours.longPackets && theirs.longPackets ? std::min(theirs.maxLongLength, MAX_LONG) : theirs.maxLength;
    // Overhead is the sequence, type and check, plus the extended header when long: a short limit
    // of 80 with check 1 leaves 77 data characters, a long 9024 with check 3 leaves 9014.
    int overhead = (limit > 94 ? 7 : 2) + checkLength(link.checkType);
    link.sendDataLimit = std::max(10, std::min(limit, MAX_LONG) - overhead);
    link.padCount = theirs.padCount;
    link.padChar = theirs.padChar;
    link.eol = theirs.eol;
    return link;
}

// Quotes the file bytes from `offset` into at most `limit` packet characters.
std::string encodeData(std::string_view bytes, std::size_t& offset, int limit, const KermitLink& link)
{
    std::string out;
    while (offset < bytes.size()) {
        std::string unit;
        unsigned char b = static_cast<unsigned char>(bytes[offset]);
        std::size_t run = 1;
        if (link.repeatPrefix) {
            while (offset + run < bytes.size() && run < 94 && static_cast<unsigned char>(bytes[offset + run]) == b)
                ++run;
            // A run of fewer than three bytes is not worth the two prefix characters and is sent
            // byte by byte.
            if (run < 3)
                run = 1;
            else {
                // Five 'A's with repeat prefix '~' become "~%A", the count 5 going as '%'.
                unit.push_back(link.repeatPrefix);
                unit.push_back(tochar(static_cast<int>(run)));
            }
        }
        if (link.eighthBitQuote && (b & 0x80)) {
            unit.push_back(link.eighthBitQuote);
            b &= 0x7F;
        }
        unsigned char low = b & 0x7F;
        // Control bytes and DEL go as the quote plus the byte with bit 6 flipped: CR becomes "#M".
        if (low < 32 || low == 127) {
            unit.push_back(link.controlQuote);
            b ^= 64;
        } else if (low == static_cast<unsigned char>(link.controlQuote) ||
                   (link.eighthBitQuote && low == static_cast<unsigned char>(link.eighthBitQuote)) ||
                   (link.repeatPrefix && low == static_cast<unsigned char>(link.repeatPrefix))) {
            // A literal prefix character is quoted too, so the receiver does not take it as a
            // prefix.
            unit.push_back(link.controlQuote);
        }
        unit.push_back(static_cast<char>(b));
        if (static_cast<int>(out.size() + unit.size()) > limit)
            break;
        out += unit;
        offset += run;
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------- parameters

std::string KermitParameters::encode() const
{
    std::string s;
    s.push_back(tochar(std::min(maxLength, 94)));
    s.push_back(tochar(timeoutSeconds));
    s.push_back(tochar(padCount));
    s.push_back(ctl(padChar));
    s.push_back(tochar(eol));
    s.push_back(controlQuote);
    s.push_back(eighthBitQuote);
    s.push_back(checkType);
    s.push_back(repeatPrefix);
    s.push_back(tochar(longPackets ? 0x02 : 0));
    s.push_back(tochar(1));  // window size: no sliding windows
    s.push_back(tochar(maxLongLength / 95));
    s.push_back(tochar(maxLongLength % 95));
    return s;
}

// A field missing from the end of the data or sent as a space keeps the default set here.
KermitParameters KermitParameters::decode(std::string_view d)
{
    // Fields left out take the protocol's defaults.
    KermitParameters p;
    p.maxLength = 80;
    p.timeoutSeconds = 5;
    p.eighthBitQuote = 'N';
    p.checkType = '1';
    p.repeatPrefix = ' ';
    p.longPackets = false;
    p.maxLongLength = 500;
    auto at = [&](std::size_t i) { return i < d.size() && d[i] != ' ' ? std::optional<char>(d[i]) : std::nullopt; };
    if (auto c = at(0)) p.maxLength = unchar(*c);
    if (auto c = at(1)) p.timeoutSeconds = unchar(*c);
    if (auto c = at(2)) p.padCount = unchar(*c);
    if (auto c = at(3)) p.padChar = ctl(*c);
    if (auto c = at(4)) p.eol = static_cast<char>(unchar(*c));
    if (auto c = at(5)) p.controlQuote = *c;
    if (auto c = at(6)) p.eighthBitQuote = *c;
    if (auto c = at(7)) p.checkType = *c;
    if (auto c = at(8)) p.repeatPrefix = *c;
    // Capability bytes continue while bit 0 is set; after the last comes the window size, then the
    // two base-95 digits of the long length.
    std::size_t i = 9;
    if (i < d.size()) {
        int caps = unchar(d[i]);
        p.longPackets = (caps & 0x02) != 0;
        while (i < d.size() && (unchar(d[i]) & 1))
            ++i;  // further capability bytes
        ++i;
        ++i;  // window size
        if (i + 1 < d.size())
            p.maxLongLength = unchar(d[i]) * 95 + unchar(d[i + 1]);
    }
    // A value we cannot use takes the default, as if the field were not there.
    if (p.maxLength < 10 || p.maxLength > 94)
        p.maxLength = 80;
    if (p.timeoutSeconds < 0 || p.timeoutSeconds > 94)
        p.timeoutSeconds = 5;
    if (p.padCount < 0 || p.padCount > 94)
        p.padCount = 0;
    if (p.maxLongLength < 10)
        p.maxLongLength = 500;
    if (p.eol < 1 || p.eol > 31)
        p.eol = '\r';
    if (!isPrefixChar(p.controlQuote))
        p.controlQuote = '#';
    return p;
}

// ---------------------------------------------------------------- framing

std::string KermitFramer::frame(int seq, char type, std::string_view data, const KermitLink& link) const
{
    // The Send-Init exchange is framed with check type 1, whatever the link agreed.
    int check = checkTypeFor(type, link.checkType);
    std::string body;
    int n = static_cast<int>(data.size()) + checkLength(check);
    // The length character counts the sequence, type, data and check; when that exceeds 94 an
    // extended header goes instead: a length of zero, the count in two base-95 digits and its own
    // type-1 check over the five header characters.
    if (n + 2 <= 94) {
        body.push_back(tochar(n + 2));
        body.push_back(tochar(seq));
        body.push_back(type);
    } else {
        body.push_back(tochar(0));
        body.push_back(tochar(seq));
        body.push_back(type);
        body.push_back(tochar(n / 95));
        body.push_back(tochar(n % 95));
        // For 1000 data characters with check 3 the count is 1003, sent as 10 and 53.
        body += blockCheck(body, 1);
    }
    body.append(data);
    body += blockCheck(body, check);
    // The peer's pad characters go before the mark and its line end after the check.
    std::string packet(static_cast<std::size_t>(link.padCount), link.padChar);
    packet.push_back(static_cast<char>(MARK));
    packet += body;
    packet.push_back(link.eol);
    return packet;
}

// Gathers the bytes after a mark into a packet, returning it when its check matches; a bad header,
// length or check ends the packet and sets the damaged flag for takeDamaged.
std::optional<KermitPacket> KermitFramer::feed(unsigned char byte, int checkType)
{
    if (byte == MARK) {
        // A mark inside a packet means the earlier one was cut short.
        if (inPacket_ && !buffer_.empty())
            damaged_ = true;  // a new packet began inside the last one
        inPacket_ = true;
        buffer_.clear();
        return std::nullopt;
    }
    if (!inPacket_)
        return std::nullopt;
    buffer_.push_back(static_cast<char>(byte));
    // The type at index 2 must be known first, since 'S' and 'I' always use the one-character
    // check.
    if (buffer_.size() < 3)
        return std::nullopt;
    int check = checkLength(checkTypeFor(buffer_[2], checkType));
    std::size_t total;
    std::size_t dataStart;
    int len = unchar(buffer_[0]);
    // A length of zero announces the extended header, whose own check is verified before its count
    // is trusted.
    if (len == 0) {
        if (buffer_.size() < 6)
            return std::nullopt;
        if (blockCheck(std::string_view(buffer_).substr(0, 5), 1)[0] != buffer_[5]) {
            inPacket_ = false;
            damaged_ = true;
            return std::nullopt;
        }
        total = 6 + static_cast<std::size_t>(unchar(buffer_[3]) * 95 + unchar(buffer_[4]));
        dataStart = 6;
    } else {
        // A short packet's length counts the bytes after the length character: "#" (3) makes a
        // packet of four with no data under check 1.
        total = 1 + static_cast<std::size_t>(len);
        dataStart = 3;
    }
    // Lengths too short for the header and check, or beyond any long packet, are treated as damage
    // rather than waited for.
    if (len < 0 || total < dataStart + static_cast<std::size_t>(check) || total > MAX_LONG + 16) {
        inPacket_ = false;
        damaged_ = true;
        return std::nullopt;
    }
    if (buffer_.size() < total)
        return std::nullopt;
    inPacket_ = false;
    std::string_view all(buffer_);
    if (blockCheck(all.substr(0, total - check), checkTypeFor(buffer_[2], checkType)) != all.substr(total - check, check)) {
        damaged_ = true;
        return std::nullopt;
    }
    KermitPacket p;
    p.seq = unchar(buffer_[1]);
    p.type = buffer_[2];
    p.data.assign(all.substr(dataStart, total - check - dataStart));
    // A sequence number outside 0 to 63 cannot come from a valid packet.
    if (p.seq < 0 || p.seq > 63) {
        damaged_ = true;
        return std::nullopt;
    }
    return p;
}

// While closing, a byte inside a packet, a mark or a line end still counts as the peer's trailing
// noise; any other byte ends the closing.
bool KermitFramer::trailing(unsigned char byte) const
{
    return inPacket_ || byte == MARK || byte == '\r' || byte == '\n';
}

// Reads and clears the flag, so each damaged packet is reported once.
bool KermitFramer::takeDamaged()
{
    bool d = damaged_;
    damaged_ = false;
    return d;
}

// ---------------------------------------------------------------- sender

KermitSender::KermitSender(std::string data, std::string announcedName, TransferOptions timings)
    : TransferEngine(timings), data_(std::move(data)), announcedName_(std::move(announcedName))
{
    status_.protocolName = "Kermit";
    status_.sending = true;
    status_.fileName = announcedName_;
    status_.fileSize = static_cast<std::int64_t>(data_.size());
    ours_ = ourParameters(options_);
}

// The error packet goes with the current sequence number and agreed link.
std::string KermitSender::cancelSequence() const
{
    return framer_.frame(seq_, 'E', "Transfer cancelled", link_);
}

void KermitSender::start()
{
    state_ = State::SendInit;
    seq_ = 0;
    sendPacket('S', ours_.encode());
}

// The framed packet is kept in current_ so a timeout or NAK sends exactly the same bytes again.
void KermitSender::sendPacket(char type, std::string data)
{
    current_ = framer_.frame(seq_, type, data, link_);
    resend();
}

void KermitSender::resend()
{
    send(current_);
    outputMoved();
}

// Each time output moves the wait for an answer starts again; closing keeps its own quiet timer.
void KermitSender::outputMoved()
{
    if (!finished() && state_ != State::Closing)
        setTimer(answerWaitMs());
}

int KermitSender::answerWaitMs() const
{
    switch (state_) {
    // The handshake may wait less than a block, and the break at most three seconds, since its
    // answer may never come.
    case State::SendInit: return std::min(options_.blockWaitMs, options_.handshakeWaitMs);
    case State::Break: return std::min(options_.blockWaitMs, BREAK_WAIT_MS);
    default: return options_.blockWaitMs;
    }
}

void KermitSender::receive(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // In closing, a non-trailing byte or too many trailing ones ends the transfer, and that
        // byte with the rest is handed back through leave for the next reader.
        if (state_ == State::Closing && (!framer_.trailing(c) || ++closingBytes_ > CLOSE_MAX_BYTES))
            finish(ProtocolOk);
        if (finished()) {
            leave(bytes.substr(i));
            return;
        }
        auto packet = framer_.feed(c, link_.checkType);
        // In closing, bytes go through the framer only to follow packet boundaries, and each one
        // restarts the quiet timer.
        if (state_ == State::Closing) {
            framer_.takeDamaged();
            setTimer(CLOSE_QUIET_MS);
            continue;
        }
        if (packet)
            onPacket(*packet);
        // A damaged answer is dropped; the timer repeats the packet.
        framer_.takeDamaged();  // a damaged answer: wait for the timer to repeat
    }
}

void KermitSender::onPacket(const KermitPacket& p)
{
    if (p.type == 'E') {
        finish(ProtocolRemoteError, "The other side reported an error: " + p.data);
        return;
    }
    bool ack = p.type == 'Y' && p.seq == seq_;
    // In the data phase a NAK for the following packet implies this one arrived; during Send-Init
    // it does not.
    if (p.type == 'N' && p.seq == (seq_ + 1) % 64 && state_ != State::SendInit)
        ack = true;  // a NAK for the next packet acknowledges this one
    if (ack) {
        if (state_ == State::SendInit) {
            // The acknowledgement of 'S' carries the peer's parameters, from which the link is
            // agreed; data packets start at no more than 1000 characters.
            link_ = agree(ours_, KermitParameters::decode(p.data));
            dataLimit_ = std::min(link_.sendDataLimit, START_DATA);
        } else if (state_ == State::Data && ++goodInRow_ >= 4 && dataLimit_ < link_.sendDataLimit) {
            dataLimit_ = std::min(link_.sendDataLimit, dataLimit_ * 2);
            goodInRow_ = 0;
        } else if (state_ == State::Data && p.type == 'Y' && !p.data.empty() && (p.data[0] == 'X' || p.data[0] == 'Z')) {
            finish(ProtocolCancelledByRemote);
            return;
        }
        advance();
    } else if (p.type == 'N' && p.seq == seq_) {
        if (countError()) {
            send(cancelSequence());
            finish(ProtocolTooManyErrors);
            return;
        }
        shortenPackets();
        resend();
    }
}

void KermitSender::advance()
{
    // The acknowledged packet is counted before the sequence number moves on.
    blockDone();
    seq_ = (seq_ + 1) % 64;
    switch (state_) {
    case State::SendInit: {
        state_ = State::FileHeader;
        std::size_t at = 0;
        // The name is cut to what fits one packet of the agreed limit.
        sendPacket('F', encodeData(announcedName_, at, link_.sendDataLimit, link_));
        return;
    }
    case State::FileHeader:
    case State::Data:
        // The data sent in the last packet counts only now that it is acknowledged; an empty file
        // goes from the header straight to 'Z'.
        offset_ = pendingOffset_;
        status_.bytesTransferred = static_cast<std::int64_t>(offset_);
        if (offset_ < data_.size()) {
            state_ = State::Data;
            sendDataPacket();
        } else {
            state_ = State::EndOfFile;
            sendPacket('Z', {});
        }
        return;
    case State::EndOfFile:
        state_ = State::Break;
        sendPacket('B', {});
        return;
    case State::Break:
        state_ = State::Closing;
        setTimer(CLOSE_QUIET_MS);
        return;
    case State::Closing:
        return;
    }
}

void KermitSender::sendDataPacket()
{
    // pendingOffset_ starts where the acknowledged data ends and encodeData moves it past what
    // this packet holds.
    pendingOffset_ = offset_;
    status_.blockSize = dataLimit_;
    sendPacket('D', encodeData(data_, pendingOffset_, dataLimit_, link_));
}

// After an error the packets that follow are shorter, and grow again while they
// get through.  A packet already sent keeps its contents: a late NAK may stand for
// a packet the receiver has taken meanwhile.
void KermitSender::shortenPackets()
{
    goodInRow_ = 0;
    // The limit halves but not below 80, or the agreed limit if smaller: 1000 gives 500, 100 gives
    // 80.
    dataLimit_ = std::max(std::min(MIN_DATA, link_.sendDataLimit), dataLimit_ / 2);
}

void KermitSender::timerExpired()
{
    if (finished())
        return;
    if (state_ == State::Closing) {
        finish(ProtocolOk);
        return;
    }
    // The break goes out once and is repeated twice before the end is given up as unconfirmed.
    if (state_ == State::Break && ++endTries_ >= BREAK_TRIES) {
        // The file was acknowledged to its end; only the answer to the break is missing.
        finish(ProtocolEndNotConfirmed);
        return;
    }
    if (countError()) {
        send(cancelSequence());
        // A failure during Send-Init is reported as a timeout, since no peer answered; later it is
        // too many errors.
        finish(state_ == State::SendInit ? ProtocolTimeout : ProtocolTooManyErrors);
        return;
    }
    shortenPackets();
    resend();
}

// ---------------------------------------------------------------- receiver

KermitReceiver::KermitReceiver(TransferOptions timings) : TransferEngine(timings)
{
    status_.protocolName = "Kermit";
    ours_ = ourParameters(options_);
}

std::string KermitReceiver::cancelSequence() const
{
    // The error packet carries the sequence number of the packet awaited.
    return framer_.frame(expected_, 'E', "Transfer cancelled", link_);
}

void KermitReceiver::start()
{
    // Waits for 'S' in steps of at most one block wait; timerExpired adds them up against the
    // handshake wait.
    setTimer(std::min(options_.blockWaitMs, options_.handshakeWaitMs));
}

void KermitReceiver::receive(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // As in the sender: a non-trailing byte or too many ends the closing, and the rest goes
        // back through leave.
        if (closing_ && (!framer_.trailing(c) || ++closingBytes_ > CLOSE_MAX_BYTES))
            finish(ProtocolOk);
        if (finished()) {
            leave(bytes.substr(i));
            return;
        }
        if (closing_) {
            auto packet = framer_.feed(c, link_.checkType);
            framer_.takeDamaged();
            // A repeated break means our acknowledgement was lost, so the kept acknowledgement is
            // sent again.
            if (packet && packet->type == 'B')
                send(lastAck_);  // our answer to the break was lost
            setTimer(CLOSE_QUIET_MS);
            continue;
        }
        auto packet = framer_.feed(c, link_.checkType);
        if (packet)
            onPacket(*packet);
        else if (framer_.takeDamaged())
            nak();
    }
}

void KermitReceiver::acknowledge(int seq, std::string data)
{
    // The last acknowledgement is kept so a repeated packet can be answered with the same bytes.
    lastAck_ = framer_.frame(seq, 'Y', data, link_);
    send(lastAck_);
    setTimer(options_.blockWaitMs);
}

void KermitReceiver::nak()
{
    // Each NAK counts as an error; over the limit the transfer fails with an error packet instead.
    if (countError()) {
        fail(ProtocolTooManyErrors, {});
        return;
    }
    send(framer_.frame(expected_, 'N', {}, link_));
    setTimer(options_.blockWaitMs);
}

void KermitReceiver::fail(int code, const std::string& why)
{
    send(framer_.frame(expected_, 'E', why.empty() ? protocolResultText(code) : why, link_));
    finish(code, why);
}

// Undoes encodeData: "~%A" gives five 'A's, "#M" a CR. Returns false when a prefix ends the data.
bool KermitReceiver::decodeData(std::string_view d, std::string& out) const
{
    for (std::size_t i = 0; i < d.size();) {
        int repeat = 1;
        if (link_.repeatPrefix && d[i] == link_.repeatPrefix) {
            if (i + 1 >= d.size())
                return false;
            repeat = unchar(d[i + 1]);
            i += 2;
        }
        unsigned char high = 0;
        if (link_.eighthBitQuote && i < d.size() && d[i] == link_.eighthBitQuote) {
            high = 0x80;
            ++i;
        }
        if (i < d.size() && d[i] == link_.controlQuote) {
            ++i;
            if (i >= d.size())
                return false;
            unsigned char c = static_cast<unsigned char>(d[i]);
            unsigned char low = c & 0x7F;
            // Only characters 3Fh and 40h to 5Fh (with or without bit 7) were flipped by the
            // sender; any other quoted character is a literal prefix, so "##" gives '#'.
            if ((low >= 0x40 && low <= 0x5F) || low == 0x3F)
                c ^= 64;
            // A count that decodes below zero adds nothing.
            out.append(static_cast<std::size_t>(std::max(repeat, 0)), static_cast<char>(c | high));
        } else if (i < d.size()) {
            out.append(static_cast<std::size_t>(std::max(repeat, 0)), static_cast<char>(static_cast<unsigned char>(d[i]) | high));
        } else {
            return false;
        }
        ++i;
    }
    return true;
}

void KermitReceiver::onPacket(const KermitPacket& p)
{
    if (p.type == 'E') {
        finish(ProtocolRemoteError, "The other side reported an error: " + p.data);
        return;
    }
    if (p.type == 'S') {
        // After the handshake only a repeat of the 'S' just acknowledged is answered again, as our
        // acknowledgement was lost.
        if (initialised_ && p.seq != (expected_ + 63) % 64)
            return;
        // (Re)negotiate: the ACK carries our parameters and still has the short check.
        KermitParameters theirs = KermitParameters::decode(p.data);
        // The acknowledgement goes out before the agreed link takes over, with a default link
        // carrying only the peer's line end and padding, so the sender can read it before
        // agreeing.
        link_ = KermitLink{};
        link_.eol = theirs.eol;
        link_.padCount = theirs.padCount;
        link_.padChar = theirs.padChar;
        acknowledge(p.seq, ours_.encode());
        link_ = agree(ours_, theirs);
        status_.blockSize = link_.sendDataLimit;
        initialised_ = true;
        expected_ = (p.seq + 1) % 64;
        return;
    }
    // Nothing but 'S' is taken before the handshake.
    if (!initialised_)
        return;
    // A repeat of the previous packet means our acknowledgement was lost.
    if (p.seq == (expected_ + 63) % 64) {
        send(lastAck_);  // our ACK was lost
        setTimer(options_.blockWaitMs);
        return;
    }
    if (p.seq != expected_) {
        nak();
        return;
    }
    switch (p.type) {
    case 'F': {
        // Only one file per transfer; a second header fails it.
        if (fileDone_) {
            fail(ProtocolOneFileOnly, {});
            return;
        }
        std::string name;
        decodeData(p.data, name);
        status_.fileName = name;
        fileOpen_ = true;
        break;
    }
    case 'A':
        break;
    case 'D': {
        // Data before a file header, or data that cannot be decoded, is refused with a NAK.
        if (!fileOpen_)
            return nak();
        std::string bytes;
        if (!decodeData(p.data, bytes))
            return nak();
        deliver(bytes);
        break;
    }
    case 'Z':
        // 'D' in an end-of-file packet means the sender discarded the file.
        if (!p.data.empty() && p.data[0] == 'D') {
            acknowledge(p.seq);
            finish(ProtocolCancelledByRemote);
            return;
        }
        fileOpen_ = false;
        fileDone_ = true;
        break;
    case 'B':
        acknowledge(p.seq);
        // A break without a completed file is acknowledged but counts as an error.
        if (!fileDone_) {
            finish(ProtocolRemoteError, "No file was sent");
            return;
        }
        closing_ = true;
        setTimer(CLOSE_QUIET_MS);
        return;
    default:
        fail(ProtocolRemoteError, std::string("Unexpected packet type ") + p.type);
        return;
    }
    // The packet is counted and acknowledged, then the next sequence number is awaited.
    blockDone();
    acknowledge(p.seq);
    expected_ = (expected_ + 1) % 64;
}

void KermitReceiver::timerExpired()
{
    if (finished())
        return;
    if (closing_) {
        finish(ProtocolOk);
        return;
    }
    if (!initialised_) {
        // With a 5000 ms block wait and a 20000 ms handshake wait, NAKs for packet 0 go at 5, 10
        // and 15 seconds and the timeout comes at 20.
        handshakeElapsedMs_ += std::min(options_.blockWaitMs, options_.handshakeWaitMs);
        if (handshakeElapsedMs_ >= options_.handshakeWaitMs) {
            finish(ProtocolTimeout);
            return;
        }
        send(framer_.frame(0, 'N', {}, link_));
        setTimer(std::min(options_.blockWaitMs, options_.handshakeWaitMs));
        return;
    }
    nak();
}

}  // namespace dnc
