// A sender and a receiver of ours run against each other over a simulated line
// that drops, repeats and changes bytes and starts with a burst of noise, on a clock
// of its own so that many runs fit in a moment.  Our XMODEM and YMODEM receivers
// also meet a sender that acts as the standard programs do.  Whatever the line does, a transfer
// either ends with both sides successful and the file intact, or with an error; a
// sender never reports success unless the receiver holds the whole file.
//
// A failing run names its seed; MRW_PROTOCOL_SEED=<seed> runs just that one, and
// MRW_PROTOCOL_RUNS=<n> runs n seeds from there (a longer soak).
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <random>

#include "dnc/engine/transfer_protocols.h"
#include "proto_peer.h"
#include "proto_simulated_line.h"
#include "proto_standard_sender.h"

using namespace dnc;

namespace {

using prototest::Damage;
using prototest::SimulatedLine;

// Who sends: our own sender, or (XMODEM and YMODEM) one that acts as the standard programs do.
struct PropertyCase {
    ProtocolType type;
    bool standardSender = false;
};

std::string caseName(const PropertyCase& c)
{
    std::string name;
    switch (c.type) {
    case ProtocolType::XmodemCrc: name = "XMODEM"; break;
    case ProtocolType::Ymodem: name = "YMODEM"; break;
    case ProtocolType::Zmodem: name = "ZMODEM"; break;
    default: name = "Kermit"; break;
    }
    return c.standardSender ? name + "_StandardSender" : name;
}

std::unique_ptr<TransferEngine> makeSender(const PropertyCase& c, const std::string& data, TransferOptions options)
{
    if (c.standardSender)
        return std::make_unique<prototest::StandardSender>(c.type == ProtocolType::Ymodem, data);
    return makeSendEngine(c.type, data, "PART.TAP", options);
}

struct Outcome {
    bool ended = false;
    int sent = 0;
    int received = 0;
    std::string file;
    std::string data;
    std::string line;  // what the line did, for the message
};

// Runs a transfer of `data` over a line with the given damage.
Outcome runTransfer(const PropertyCase& c, std::string data, std::uint32_t seed, const Damage& damage,
                    std::int64_t byteUs, std::int64_t senderStartUs)
{
    Outcome o;
    o.data = std::move(data);
    SimulatedLine line(seed, damage, byteUs, senderStartUs);
    o.line = std::to_string(byteUs) + " us a byte, sender after " + std::to_string(senderStartUs / 1000) +
             " ms, drop " + std::to_string(damage.drop) + " repeat " + std::to_string(damage.repeat) + " flip " +
             std::to_string(damage.flip) + " burst " + std::to_string(damage.burst) + " leading " +
             std::to_string(damage.leading);
    TransferOptions options;
    auto sender = makeSender(c, o.data, options);
    auto receiver = makeReceiveEngine(c.type, options);
    o.ended = line.run(*sender, *receiver, o.file);
    o.sent = sender->result();
    o.received = receiver->result();
    return o;
}

// One seeded run: the file, the line's damage and its speed all come from the seed.
Outcome runSeed(const PropertyCase& c, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    auto upTo = [&](int n) { return std::uniform_int_distribution<int>(0, n)(rng); };
    std::string data(static_cast<std::size_t>(upTo(4) == 0 ? upTo(3) : upTo(5000)), '\0');
    for (char& ch : data)
        ch = static_cast<char>(upTo(255));
    // XMODEM cannot tell 1Ah padding from data at the very end of a file.
    if (c.type == ProtocolType::XmodemCrc && !data.empty() && data.back() == '\x1A')
        data.back() = 'N';
    Damage damage;
    if (seed % 8 != 0) {  // every eighth line is clean
        const double scale = upTo(3) == 0 ? 0.005 : 0.0005;
        damage.drop = scale * upTo(100) / 100;
        damage.repeat = scale * upTo(100) / 100;
        damage.flip = scale * upTo(100) / 100;
        damage.burst = upTo(40);
        // Noise that comes with the line turning round hits the starts of blocks and answers.
        if (upTo(2) == 0)
            damage.leading = upTo(30) / 100.0;
    }
    const std::int64_t byteUs[] = {1000, 4000, 10000};  // about 9600, 2400 and 1200 baud
    const std::int64_t speed = byteUs[upTo(2)];
    return runTransfer(c, std::move(data), seed, damage, speed, upTo(60) * 100'000);
}

std::string describe(const PropertyCase& c, std::uint32_t seed, const Outcome& o)
{
    return caseName(c) + " seed " + std::to_string(seed) + " (" + std::to_string(o.data.size()) +
           " bytes): sender " + std::to_string(o.sent) + ", receiver " + std::to_string(o.received) + ", line " +
           o.line;
}

class ProtocolProperty : public ::testing::TestWithParam<PropertyCase> {};

TEST_P(ProtocolProperty, DamagedLineNeverYieldsADifferentFileReportedAsGood)
{
    std::uint32_t first = 1;
    std::uint32_t count = 150;
    if (const char* one = std::getenv("MRW_PROTOCOL_SEED")) {
        first = static_cast<std::uint32_t>(std::strtoul(one, nullptr, 10));
        count = 1;
    }
    if (const char* runs = std::getenv("MRW_PROTOCOL_RUNS"))
        count = static_cast<std::uint32_t>(std::strtoul(runs, nullptr, 10));
    const PropertyCase& c = GetParam();
    int bothGood = 0;
    for (std::uint32_t seed = first; seed < first + count; ++seed) {
        const Outcome o = runSeed(c, seed);
        const std::string where = describe(c, seed, o);
        ASSERT_TRUE(o.ended) << where << ": still running after hours of line time";
        if (o.received == ProtocolOk) {
            ASSERT_TRUE(o.file == o.data) << where << ": receiver reports success with " << o.file.size() << " bytes";
        }
        // Answers of one byte can be forged by noise; checked packets cannot.
        const bool checkedAnswers = c.type == ProtocolType::Zmodem || c.type == ProtocolType::Kermit;
        if (o.sent == ProtocolOk && checkedAnswers) {
            ASSERT_TRUE(o.file == o.data) << where << ": sender reports success, receiver holds " << o.file.size()
                                          << " bytes";
        }
        if (o.sent == ProtocolEndNotConfirmed) {
            ASSERT_TRUE(o.file == o.data) << where << ": sender reports the data acknowledged, receiver holds "
                                          << o.file.size() << " bytes";
        }
        if (seed % 8 == 0) {
            EXPECT_TRUE(o.sent == ProtocolOk && o.received == ProtocolOk) << where << ": a clean line failed";
        }
        bothGood += o.sent == ProtocolOk && o.received == ProtocolOk;
    }
    // Damage this light is mostly recovered from; a protocol that always fails proves nothing.
    if (count > 1) {
        EXPECT_GT(bothGood, static_cast<int>(count) / 2);
    }
}

INSTANTIATE_TEST_SUITE_P(AllProtocols, ProtocolProperty,
                         ::testing::Values(PropertyCase{ProtocolType::XmodemCrc}, PropertyCase{ProtocolType::Ymodem},
                                           PropertyCase{ProtocolType::Zmodem}, PropertyCase{ProtocolType::Kermit},
                                           PropertyCase{ProtocolType::XmodemCrc, true},
                                           PropertyCase{ProtocolType::Ymodem, true}),
                         [](const auto& info) { return caseName(info.param); });

// Lines whose damage once fooled a receiver, kept as fixed cases.
TEST(ProtocolFixedDamage, TransfersEndWellWithTheWholeFile)
{
    struct Case {
        const char* what;
        PropertyCase protocol;
        std::size_t size;
        std::map<std::size_t, int> sender;  // damage to the sender's bytes
        std::int64_t senderStartUs;
    };
    // XMODEM frames are 133 bytes, so block 4 starts at byte 399; YMODEM's header is
    // 133 bytes and its blocks 1029, so block 4 starts at byte 3220.
    const Case cases[] = {
        // The standard sender finds two start requests waiting and repeats block 1 (or the header).
        {"late start", {ProtocolType::XmodemCrc, true}, 1500, {}, 3'500'000},
        {"late start", {ProtocolType::Ymodem, true}, 5000, {}, 3'500'000},
        {"late start", {ProtocolType::Ymodem, true}, 0, {}, 3'500'000},
        {"late start, last block exactly full", {ProtocolType::Ymodem, true}, 2048, {}, 6'500'000},
        // Block numbers wrap past 255; block 0 is then data, not a header.
        {"numbers wrap", {ProtocolType::Ymodem, true}, 300000, {}, 3'500'000},
        {"numbers wrap", {ProtocolType::Ymodem}, 300000, {}, 3'500'000},
        {"numbers wrap", {ProtocolType::XmodemCrc, true}, 40000, {}, 3'500'000},
        // Block 4's SOH arrives changed, so its number 04h looks like an EOT; the SOH of
        // the repeat is lost, so the first byte after our NAK is 04h again.
        {"block number read as two EOTs", {ProtocolType::XmodemCrc}, 1500, {{399, 0x01}, {532, 0}}, 0},
        {"block number read as two EOTs", {ProtocolType::XmodemCrc, true}, 1500, {{399, 0x01}, {532, 0}}, 0},
        {"block number read as two EOTs", {ProtocolType::Ymodem}, 5000, {{3220, 0x01}, {4249, 0}}, 0},
    };
    for (const Case& c : cases) {
        Damage damage;
        damage.sender = c.sender;
        const Outcome o = runTransfer(c.protocol, prototest::allByteValues(c.size), 1, damage, 1000, c.senderStartUs);
        const std::string where = std::string(c.what) + ": " + describe(c.protocol, 0, o);
        ASSERT_TRUE(o.ended) << where;
        EXPECT_EQ(o.received, ProtocolOk) << where;
        EXPECT_EQ(o.sent, ProtocolOk) << where;
        EXPECT_TRUE(o.file == o.data) << where << ": received " << o.file.size() << " bytes";
    }
}

// The receiver's answer to the end of the session is lost: the Kermit sender, whose
// data and end of file were all acknowledged, stops after a few short tries (seconds of
// the line's time) and says that only the end was not confirmed, long before its error
// count would run out.
TEST(ProtocolFixedDamage, KermitLostFinalAnswerEndsTheSendSoon)
{
    const std::string data = prototest::allByteValues(2048);
    TransferOptions options;
    // A clean run shows where the receiver's last answer starts.
    SimulatedLine clean(1, Damage{}, 1000, 0);
    {
        auto sender = makeSendEngine(ProtocolType::Kermit, data, "PART.TAP", options);
        auto receiver = makeReceiveEngine(ProtocolType::Kermit, options);
        std::string file;
        ASSERT_TRUE(clean.run(*sender, *receiver, file));
        ASSERT_EQ(sender->result(), ProtocolOk);
    }
    Damage damage;
    damage.receiverSilentFrom = clean.receiverSent.rfind('\x01');
    SimulatedLine line(1, damage, 1000, 0);
    auto sender = makeSendEngine(ProtocolType::Kermit, data, "PART.TAP", options);
    auto receiver = makeReceiveEngine(ProtocolType::Kermit, options);
    std::string file;
    ASSERT_TRUE(line.run(*sender, *receiver, file));
    EXPECT_EQ(receiver->result(), ProtocolOk);
    EXPECT_TRUE(file == data);
    EXPECT_EQ(sender->result(), ProtocolEndNotConfirmed) << sender->resultText();
    EXPECT_LT(sender->status().totalErrors, options.retries);
    EXPECT_LT(line.senderFinishedUs - clean.senderFinishedUs, 10'000'000);
    EXPECT_NE(sender->resultText().find("not confirmed"), std::string::npos) << sender->resultText();
}

}  // namespace
