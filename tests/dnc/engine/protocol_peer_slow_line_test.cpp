// The block protocols on the port at a real line speed (virtual time): waits for an
// answer count from the last byte on the wire, so a slow line is not taken for a
// silent one.
#include <gtest/gtest.h>

#include <functional>

#include "dnc/engine/block_protocol.h"
#include "dnc/engine/comport.h"
#include "dnc/engine/fake_line.h"
#include "dnc/engine/transfer_protocols.h"
#include "engine_peer.h"
#include "proto_peer.h"
#include "support/temp_folder.h"

using namespace dnc;

namespace {

using testrig::EnginePeer;

TEST(BlockProtocolSlowLine, SendsAtNineThousandSixHundredBaud)
{
    for (ProtocolType type : {ProtocolType::Zmodem, ProtocolType::Ymodem, ProtocolType::Kermit}) {
        SCOPED_TRACE(static_cast<int>(type));
        testsupport::TempFolder folder;
        const std::string data = prototest::allByteValues(60000);
        folder.write("PART.TAP", data);
        auto device = std::make_shared<FakeDevice>();
        ComPort port;
        PortSettings settings;
        settings.line.baud = 9600;
        std::string error;
        ASSERT_TRUE(port.open(std::make_unique<FakeLine>(device), settings, error)) << error;
        EnginePeer peer(device, makeReceiveEngine(type));
        BlockProtocol protocol(type, port);
        int result = 1;
        bool finished = false;
        QObject::connect(&protocol, &Protocol::protocolFinished, [&](int code) {
            result = code;
            finished = true;
        });
        ASSERT_TRUE(protocol.startTransmit(folder.file("PART.TAP")));
        ASSERT_TRUE(device->clock.waitFor([&] { return finished; }, 600000, true));
        EXPECT_EQ(result, ProtocolOk);
        EXPECT_EQ(peer.engine().result(), ProtocolOk);
        EXPECT_TRUE(peer.received() == data);
        EXPECT_EQ(protocol.status().totalErrors, 0);
        EXPECT_GT(device->clock.nowMs(), 60000);  // about a second per thousand bytes: the line set the pace
    }
}

}  // namespace
