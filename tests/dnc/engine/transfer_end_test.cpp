// How a transfer ends on the line: the peer's own last bytes are taken off, what follows
// them is kept for whoever listens next, and a file that is whole is never reported lost
// because only the session's end went astray.
#include <gtest/gtest.h>

#include "dnc/engine/crc.h"
#include "dnc/engine/kermit.h"
#include "dnc/engine/xmodem.h"
#include "dnc/engine/zmodem.h"

#include "proto_standard_sender.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace dnc;

namespace {

std::string kermitPacket(char type, std::string_view data, int seq)
{
    return KermitFramer().frame(seq, type, data, KermitLink{});
}

// A Kermit sender whose break has just been acknowledged.
void kermitSendUpToTheBreakAnswer(KermitSender& sender)
{
    KermitParameters theirs;
    theirs.checkType = '1';
    sender.start();
    sender.receive(kermitPacket('Y', theirs.encode(), 0));
    for (int seq = 1; seq <= 4; ++seq) // file header, data, end of file, break
        sender.receive(kermitPacket('Y', "", seq));
    sender.takeOutput();
}

// A Kermit receiver that has acknowledged the break.
void kermitReceiveUpToTheBreak(KermitReceiver& receiver)
{
    KermitParameters theirs;
    theirs.checkType = '1';
    receiver.start();
    receiver.receive(kermitPacket('S', theirs.encode(), 0) + kermitPacket('F', "PART.TAP", 1) +
                     kermitPacket('D', "N1", 2) + kermitPacket('Z', "", 3) + kermitPacket('B', "", 4));
    receiver.takeOutput();
}

// What the peer sends after the break is answered, read by read; a time-out after the
// reads when the line then stays quiet.
struct AfterTheEnd {
    std::vector<std::string> reads;
    std::string following; // what the next listener gets
};

const AfterTheEnd kermitEnds[] = {
    {{"\r\n"}, ""},                  // a line end, then a quiet line
    {{"\r\nD\r\r"}, "D\r\r"},        // a command typed at once, in the same read
    {{"\r", "\nDIR O1.TAP)"}, "DIR O1.TAP)"},
    {{"Q\r"}, "Q\r"},                // no line end at all
};

TEST(TransferEnd, KermitSideTakesOnlyThePeersTrailingBytesAfterTheBreak)
{
    for (const AfterTheEnd& c : kermitEnds) {
        SCOPED_TRACE(testing::PrintToString(c.reads));
        KermitSender sender("N1", "PART.TAP");
        kermitSendUpToTheBreakAnswer(sender);
        KermitReceiver receiver;
        kermitReceiveUpToTheBreak(receiver);
        for (TransferEngine* engine : {static_cast<TransferEngine*>(&sender), static_cast<TransferEngine*>(&receiver)}) {
            EXPECT_FALSE(engine->finished());
            for (const std::string& read : c.reads)
                engine->receive(read);
            if (!engine->finished())
                engine->timerExpired(); // the line has been quiet
            EXPECT_EQ(engine->result(), ProtocolOk) << engine->resultText();
            EXPECT_EQ(engine->takeFollowing(), c.following);
        }
    }
}

// ---------------------------------------------------------------- ZMODEM

constexpr int ZFILE = 4, ZSKIP = 5, ZFIN = 8, ZRPOS = 9;

std::string zmodemHexHeader(int type, std::uint32_t position = 0)
{
    std::string body(1, static_cast<char>(type));
    for (int i = 0; i < 4; ++i)
        body.push_back(static_cast<char>((position >> (8 * i)) & 0xFF));
    const std::uint16_t crc = crc16Xmodem(body);
    body.push_back(static_cast<char>(crc >> 8));
    body.push_back(static_cast<char>(crc & 0xFF));
    static const char hex[] = "0123456789abcdef";
    std::string out = "**\x18" "B";
    for (const char b : body) {
        out.push_back(hex[static_cast<unsigned char>(b) >> 4]);
        out.push_back(hex[static_cast<unsigned char>(b) & 15]);
    }
    return out + "\r\x8a" + (type == ZFIN ? "" : "\x11");
}

const std::string zmodemData(3000, 'N');

// A sender's file header for `name`, as it goes on the line (binary, CRC-32).
std::string zmodemFileHeader(const std::string& name)
{
    ZmodemReceiver receiver;
    receiver.start();
    ZmodemSender sender(zmodemData, name);
    sender.start();
    sender.takeOutput();
    sender.receive(receiver.takeOutput());
    return sender.takeOutput();
}

// Our sender plays the far end until its ZFIN; the ZFIN itself is passed to the receiver
// only when `passFin` says so. The receiver then holds the whole file.
void zmodemReceiveUpToTheFin(ZmodemReceiver& receiver, bool passFin)
{
    ZmodemSender sender(zmodemData, "O1.TAP");
    receiver.start();
    sender.start();
    const std::string fin = zmodemHexHeader(ZFIN);
    for (int step = 0; step < 200; ++step) {
        sender.receive(receiver.takeOutput());
        sender.outputDrained();
        std::string out = sender.takeOutput();
        const std::size_t at = out.find(fin);
        if (at != std::string::npos && !passFin)
            out.erase(at);
        receiver.receive(out);
        if (at != std::string::npos)
            return;
    }
    ADD_FAILURE() << "the sender never ended";
}

TEST(TransferEnd, ZmodemReceiverAnswersEveryFinAndEndsOnOverAndOut)
{
    const std::string fin = zmodemHexHeader(ZFIN);
    const struct {
        std::vector<std::string> reads; // after the sender's first ZFIN
        std::vector<std::string> answers;
        bool quietEnd;                  // ended by the timer, not by what came
        std::string following;
    } cases[] = {
        {{}, {}, true, ""},                               // a sender that says nothing more
        {{fin}, {fin}, true, ""},                         // our ZFIN was lost: answered again
        {{fin, fin, "OO"}, {fin, fin, ""}, false, ""},
        {{"OO"}, {""}, false, ""},
        {{"O"}, {""}, true, ""},                          // one O, then a quiet line
        {{"OODIR O1.TAP)"}, {""}, false, "DIR O1.TAP)"},  // a request in the same read
        {{"DIR O1.TAP)"}, {""}, false, "DIR O1.TAP)"},    // a sender without "OO"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.reads));
        ZmodemReceiver receiver;
        zmodemReceiveUpToTheFin(receiver, true);
        EXPECT_EQ(receiver.takeReceivedData(), zmodemData);
        EXPECT_EQ(receiver.takeOutput(), fin);
        EXPECT_FALSE(receiver.finished()) << "the end came before the sender's \"OO\"";
        for (std::size_t i = 0; i < c.reads.size(); ++i) {
            receiver.receive(c.reads[i]);
            EXPECT_EQ(receiver.takeOutput(), c.answers[i]) << "read " << i;
        }
        EXPECT_EQ(receiver.finished(), !c.quietEnd);
        if (c.quietEnd)
            receiver.timerExpired();
        EXPECT_EQ(receiver.result(), ProtocolOk) << receiver.resultText();
        EXPECT_EQ(receiver.takeFollowing(), c.following);
    }
}

// The whole file came and its end was acknowledged, but every ZFIN of the sender was lost:
// the receive ends well after a short wait, not after the session's 200 s.
TEST(TransferEnd, ZmodemFileWholeAtItsEndIsStoredWhenEveryFinIsLost)
{
    ZmodemReceiver receiver;
    zmodemReceiveUpToTheFin(receiver, false);
    EXPECT_EQ(receiver.takeReceivedData(), zmodemData);
    int waitedMs = 0;
    while (!receiver.finished() && waitedMs < 300000) {
        waitedMs += receiver.timerMs();
        receiver.timerExpired();
    }
    EXPECT_EQ(receiver.result(), ProtocolOk) << receiver.resultText();
    EXPECT_LE(waitedMs, 20000);
}

// The sender did not hear our answer to the end of its file and announces the file again:
// the file we hold is asked for from its end, and the session ends well. Another file
// is skipped, and only one file can be received.
TEST(TransferEnd, ZmodemFileAnnouncedAgainAfterItIsWholeIsAnswered)
{
    const struct {
        std::string name;
        std::string answer;
        int result;
    } cases[] = {
        {"O1.TAP", zmodemHexHeader(ZRPOS, 3000), ProtocolOk},
        {"O2.TAP", zmodemHexHeader(ZSKIP), ProtocolOneFileOnly},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZmodemReceiver receiver;
        zmodemReceiveUpToTheFin(receiver, false);
        receiver.takeOutput();
        receiver.receive(zmodemFileHeader(c.name));
        EXPECT_EQ(receiver.takeOutput(), c.answer);
        EXPECT_FALSE(receiver.finished()) << receiver.resultText();
        receiver.receive(zmodemHexHeader(ZFIN));
        receiver.receive("OO");
        EXPECT_EQ(receiver.result(), c.result) << receiver.resultText();
        EXPECT_EQ(receiver.takeReceivedData(), zmodemData);
    }
}

// ---------------------------------------------------------------- YMODEM

TEST(TransferEnd, YmodemBatchThatEndsBeforeAnyFileIsNoSuccess)
{
    XmodemReceiver receiver(XmodemVariant::Ymodem);
    receiver.start();
    receiver.receive(prototest::xmodemFrame(0, ""));
    EXPECT_TRUE(receiver.finished());
    EXPECT_NE(receiver.result(), ProtocolOk);
    EXPECT_EQ(receiver.resultText(), "No file was sent");
}

// The file header goes in a 128-byte block while it fits: some controls take no
// 1024-byte block 0.
TEST(TransferEnd, YmodemFileHeaderBlockIsAsShortAsTheNameAllows)
{
    const struct {
        std::string name;
        char start;
        std::size_t frame;
    } cases[] = {
        {"O1.TAP", '\x01', 133},
        {std::string(130, 'N') + ".TAP", '\x02', 1029},
    };
    for (const auto& c : cases) {
        XmodemSender sender(XmodemVariant::Ymodem, "G0X1\r\n", c.name);
        sender.start();
        sender.takeOutput();
        sender.receive("C");
        const std::string header = sender.takeOutput();
        ASSERT_EQ(header.size(), c.frame) << c.name;
        EXPECT_EQ(header[0], c.start) << c.name;
        EXPECT_EQ(header.substr(3, c.name.size() + 1), c.name + std::string(1, '\0'));
    }
}

} // namespace
