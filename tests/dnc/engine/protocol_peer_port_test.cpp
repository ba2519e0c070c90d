// The block protocols on the terminal's port, driven from the event loop, against
// the standard programs.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "dnc/engine/block_protocol.h"
#include "dnc/engine/comport.h"
#include "dnc/engine/posix_line.h"
#include "proto_peer.h"
#include "support/temp_folder.h"

using namespace dnc;

namespace {

// The files the peer sends must be in place before the rig starts it.
struct PortRig {
    // Members initialise in declaration order, so folder is set before link takes its path and
    // port exists before protocol is bound to it; an empty workFolder makes the peer work in the
    // same folder.
    PortRig(const testsupport::TempFolder& dir, const std::string& workFolder, const std::string& command,
            ProtocolType type, int baud = 4000000)
        : folder(dir), link(folder.path(), workFolder.empty() ? folder.path() : workFolder, command), protocol(type, port)
    {
        PortSettings settings;
        settings.device = folder.file("ttyA");
        settings.line.baud = baud;
        settings.softwareFlow = SoftwareFlow::None;
        std::string error;
        // A failed open is reported but construction goes on, so the test fails later rather than
        // here.
        EXPECT_TRUE(port.open(std::make_unique<PosixLine>(settings.device), settings, error)) << error;
        // log keeps the signals in the order they came, because tests compare the whole sequence;
        // finished, set on protocolFinished, is the condition run() waits for.
        QObject::connect(&protocol, &Protocol::protocolStarted, [this] { log.push_back("start"); });
        QObject::connect(&protocol, &Protocol::protocolError, [this](int code) { log.push_back("error " + std::to_string(code)); });
        QObject::connect(&protocol, &Protocol::protocolFinished, [this](int code) {
            log.push_back("finish " + std::to_string(code));
            finished = true;
        });
        // last holds only the most recent progress report, read after the run.
        QObject::connect(&protocol, &Protocol::protocolProgress, [this](const ProtocolStatus& s) { last = s; });
    }
    // False when the protocol has not finished within the wait limit.
    bool run() { return port.clock().waitFor([this] { return finished; }, 60000, true); }

    const testsupport::TempFolder& folder;
    prototest::PeerLink link;
    ComPort port;
    BlockProtocol protocol;
    std::vector<std::string> log;
    ProtocolStatus last;
    bool finished = false;
};

TEST(BlockProtocolOnPort, ReceivesIntoTheChosenFile)
{
    struct Case { ProtocolType type; const char* sender; };
    for (const Case& c : {Case{ProtocolType::Zmodem, "sz -b in.bin"}, Case{ProtocolType::Ymodem, "sb -b in.bin"},
                          Case{ProtocolType::XmodemCrc, "sx -b in.bin"}, Case{ProtocolType::Kermit, "gkermit -q -i -P -s in.bin"}}) {
        SCOPED_TRACE(c.sender);
        testsupport::TempFolder dir;
        // The same data is both written for the peer to send and compared against the received
        // file.
        const std::string data = prototest::allByteValues(300000);
        dir.write("in.bin", data);
        PortRig rig(dir, "", c.sender, c.type);
        ASSERT_TRUE(rig.protocol.startReceive(rig.folder.file("PART.TAP")));
        ASSERT_TRUE(rig.run());
        EXPECT_EQ(rig.log, (std::vector<std::string>{"start", "finish 0"}));
        EXPECT_TRUE(rig.folder.read("PART.TAP") == data);
        // The last progress report must count every byte, and at least one block.
        EXPECT_EQ(rig.last.bytesTransferred, static_cast<std::int64_t>(data.size()));
        EXPECT_GT(rig.last.blocks, 0);
        // The peer program must exit with status 0, not merely stop.
        EXPECT_EQ(rig.link.waitExit(10000), 0);
        // The sender's last words were taken with the transfer: nothing of it is left
        // to head what the line carries next.
        rig.port.clock().wait(100, true);
        // Reading everything the port says is waiting must give an empty string.
        EXPECT_EQ(rig.port.getBlock(rig.port.inCount()), "");
    }
}

TEST(BlockProtocolOnPort, SendsAFile)
{
    struct Case { ProtocolType type; const char* receiver; const char* arrives; };
    // The receivers work in rx, so the file arrives there under the name our sender gives it, and
    // the source PART.TAP in the parent folder stays apart.
    for (const Case& c : {Case{ProtocolType::Zmodem, "rz -b -y", "rx/PART.TAP"}, Case{ProtocolType::Ymodem, "rb -b -y", "rx/PART.TAP"},
                          Case{ProtocolType::Kermit, "gkermit -q -i -P -w -r", "rx/PART.TAP"}}) {
        SCOPED_TRACE(c.receiver);
        testsupport::TempFolder work;
        ::mkdir(work.file("rx").c_str(), 0755);
        const std::string data = prototest::allByteValues(200000);
        work.write("PART.TAP", data);
        PortRig rig(work, work.file("rx"), c.receiver, c.type);
        ASSERT_TRUE(rig.protocol.startTransmit(rig.folder.file("PART.TAP")));
        ASSERT_TRUE(rig.run());
        EXPECT_EQ(rig.log, (std::vector<std::string>{"start", "finish 0"}));
        EXPECT_EQ(rig.link.waitExit(10000), 0);
        // The file is polled for, since the peer may still be writing it after our side has
        // finished.
        EXPECT_TRUE(prototest::waitForFile(work.file(c.arrives), data)) << work.read(c.arrives).size() << " bytes arrived";
    }
}

TEST(BlockProtocolOnPort, CancelByTheOperatorEndsWithItsCode)
{
    testsupport::TempFolder dir;
    // A peer that only sleeps never answers, so the cancel lands while the receive is still
    // waiting to begin.
    PortRig rig(dir, "", "sleep 3", ProtocolType::Zmodem);
    ASSERT_TRUE(rig.protocol.startReceive(rig.folder.file("PART.TAP")));
    rig.port.clock().wait(200, true);
    rig.protocol.cancel();
    ASSERT_TRUE(rig.run());
    // Cancel gives no error signal, only finish with -6005, and the chosen file stays empty.
    EXPECT_EQ(rig.log, (std::vector<std::string>{"start", "finish -6005"}));
    EXPECT_EQ(rig.folder.read("PART.TAP"), "");
}

// The operator cancels (or the program is ended) in the middle of a send: the block on
// its way goes whole and the protocol's own cancel follows, so the standard receiver
// stops at once instead of waiting for the rest of a block that never comes.
TEST(BlockProtocolOnPort, CancelledSendStopsTheStandardReceiverAtOnce)
{
    struct Case { ProtocolType type; const char* receiver; };
    for (const Case& c : {Case{ProtocolType::XmodemCrc, "rx -b -c PART.TAP"}, Case{ProtocolType::Ymodem, "rb -b -y"},
                          Case{ProtocolType::Zmodem, "rz -b -y"}, Case{ProtocolType::Kermit, "gkermit -q -i -P -w -r"}}) {
        SCOPED_TRACE(c.receiver);
        testsupport::TempFolder work;
        ::mkdir(work.file("rx").c_str(), 0755);
        work.write("PART.TAP", prototest::allByteValues(400000));
        // At 115200 baud the 400000 bytes take long enough that the cancel falls mid-send.
        PortRig rig(work, work.file("rx"), c.receiver, c.type, 115200);
        ASSERT_TRUE(rig.protocol.startTransmit(rig.folder.file("PART.TAP")));
        // The send may end before 20000 bytes are counted, so finishing also stops the wait.
        ASSERT_TRUE(rig.port.clock().waitFor([&] { return rig.last.bytesTransferred > 20000 || rig.finished; }, 30000, true));
        rig.protocol.cancel();
        ASSERT_TRUE(rig.run());
        EXPECT_EQ(rig.log, (std::vector<std::string>{"start", "finish -6005"}));
        // The cancel bytes must have left the port before the receiver's exit is awaited.
        EXPECT_TRUE(rig.port.drainOutput(5000, true));
        // A result of -1 from waitExit is taken as the receiver still running.
        EXPECT_NE(rig.link.waitExit(15000), -1) << "the receiver still waits";
    }
}

TEST(BlockProtocolOnPort, MissingFileToSendIsAFileError)
{
    testsupport::TempFolder dir;
    PortRig rig(dir, "", "sleep 1", ProtocolType::XmodemCrc);
    ASSERT_TRUE(rig.protocol.startTransmit(rig.folder.file("NONE.TAP")));
    ASSERT_TRUE(rig.run());
    // A missing file brings protocolError before protocolFinished, both with -6006, after start
    // has already been signalled.
    EXPECT_EQ(rig.log, (std::vector<std::string>{"start", "error -6006", "finish -6006"}));
}

}  // namespace
