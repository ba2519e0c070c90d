// Another user of a shared folder swaps a scratch file of the terminal while it is in use:
// the partial file of a receive, or the send image waiting for the control. What they put
// there never goes into a program nor onto the line.
#include "tests/dnc/engine/dnc_session_rig.h"
#include "tests/dnc/engine/proto_peer.h"

#include "platform/scratch_file.h"
#include "support/user_rights.h"
#include "workspace/engine/machine_record.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace dnc {
namespace {

using testrig::SessionRig;

mode_t modeOf(const std::string& path)
{
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A shared folder that every user may write, with a private file of the terminal's user.
void shareFolder(SessionRig& rig)
{
    ::chmod(rig.folder.path().c_str(), 0777);
    rig.folder.write("notes", "PRIVATE NOTES\r\n");
    ::chmod(rig.folder.file("notes").c_str(), 0600);
}

// The partial file is swapped for a link to the private file while the control sends:
// the program keeps its text and mode, nothing is reported stored, and the private file
// is not read.
TEST(DncScratchFiles, AReceiveWhosePartialFileWasSwappedStoresNothing)
{
    SessionRig rig("[M]\r\nPORT=1\r\nEOFTIME=1\r\nTCODE=2\r\n");
    shareFolder(rig);
    rig.session->begin();
    const std::string file = rig.folder.file("IN.TAP");
    rig.folder.write("IN.TAP", "OLD\r\n");
    ::chmod(file.c_str(), 0640);
    rig.dialogs.receiveFiles = {file};
    rig.prompter.buttons = {platform::Button::Yes, platform::Button::Ok};
    rig.device->clock.startTimer(100, [&] { rig.device->feed("N1\r\n"); });
    rig.device->clock.startTimer(300, [&] { testsupport::swapForLink(file + ".~UP", rig.folder.file("notes")); });

    rig.runner->receive();
    EXPECT_EQ(rig.folder.read("IN.TAP"), "OLD\r\n");
    EXPECT_EQ(modeOf(file), 0640u);
    EXPECT_FALSE(rig.session->receiveStored());
    ASSERT_FALSE(rig.prompter.shown.empty());
    EXPECT_EQ(rig.prompter.shown.back().text, "The File Was Received, but Not Stored:\n" +
                                                  platform::changedScratchFileText(file + ".~UP") + "; [" + file +
                                                  "] is left as it was");
    EXPECT_EQ(rig.folder.read("notes"), "PRIVATE NOTES\r\n");
    EXPECT_EQ(modeOf(rig.folder.file("notes")), 0600u);
}

// The send image is swapped for a link to the private file while the send waits for the
// control's XON: nothing goes onto the line, whatever the protocol.
TEST(DncScratchFiles, ASendImageSwappedBeforeItGoesIsNotSent)
{
    for (const int protocol : {mrw::protocol::Ascii, mrw::protocol::Xmodem}) {
        SCOPED_TRACE(protocol);
        SessionRig rig("[M]\r\nPORT=1\r\nTCODE=2\r\nXONWAIT=1\r\nPROTOCOL=" + std::to_string(protocol) + "\r\n");
        shareFolder(rig);
        rig.session->begin();
        rig.sender->choices.push_back({true, {}, "%\r\nG01X1.\r\n%\r\n"});
        const std::string image = rig.folder.file("MRW0001.TMP");
        rig.device->clearEvents();
        rig.device->clock.startTimer(100, [&] { testsupport::swapForLink(image, rig.folder.file("notes")); });
        rig.device->clock.startTimer(200, [&] { rig.device->feed("\x11"); });
        rig.device->clock.startTimer(500, [&] { rig.device->feed(std::string(3, '\x15')); }); // an XMODEM NAK

        rig.runner->send();
        rig.settle();
        EXPECT_EQ(rig.device->sent().find("PRIVATE"), std::string::npos);
        EXPECT_EQ(rig.device->sent(), "");
        EXPECT_FALSE(rig.session->transferActive());
        EXPECT_EQ(rig.folder.read("notes"), "PRIVATE NOTES\r\n");
    }
}

// The same receive from the standard sender over a pty: the partial file is swapped once it
// holds what arrived, just before the program would take it.
TEST(DncScratchFilesPty, AZmodemReceiveWhosePartialFileWasSwappedStoresNothing)
{
    SessionRig rig("[M]\r\nPORT=1\r\nBAUD=115200\r\nDATABITS=8\r\nPARITY=N\r\nSTOPBITS=1\r\nFLOW=1\r\nLLEN=0\r\n"
                   "TCODE=" + std::to_string(mrw::tapecode::Iso) + "\r\nPROTOCOL=" +
                   std::to_string(mrw::protocol::Zmodem) + "\r\n");
    shareFolder(rig);
    ::mkdir(rig.folder.file("tx").c_str(), 0755);
    rig.folder.write("tx/in.bin", "%\r\nO1\r\nG01X1.\r\nM30\r\n%\r\n");
    prototest::PeerLink peer(rig.folder.path(), rig.folder.file("tx"), "sz -b in.bin");
    ASSERT_TRUE(peer.ok());
    rig.ptyPath = rig.folder.file("ttyA");
    rig.session->setIdleClock(nullptr);
    rig.session->begin();
    ASSERT_TRUE(rig.session->portOpened());
    const std::string file = rig.folder.file("IN.TAP");
    rig.dialogs.receiveFiles = {file};
    rig.prompter.buttons = {platform::Button::Ok};
    bool swapped = false;
    // The last progress report comes as the transfer ends, before what arrived is stored.
    const auto watch = [&](Protocol* protocol) {
        QObject::connect(protocol, &Protocol::protocolProgress, [&](const ProtocolStatus& status) {
            if (!swapped && !status.inProgress && std::filesystem::exists(file + ".~UP")) {
                testsupport::swapForLink(file + ".~UP", rig.folder.file("notes"));
                swapped = true;
            }
        });
    };
    if (rig.session->protocol())
        watch(rig.session->protocol());
    QObject::connect(rig.session.get(), &DncSession::protocolMade, watch);

    rig.runner->receive();
    rig.session->waitForFinish();
    EXPECT_TRUE(swapped);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(rig.session->receiveStored());
    ASSERT_FALSE(rig.prompter.shown.empty());
    EXPECT_NE(rig.prompter.shown.back().text.find(platform::changedScratchFileText(file + ".~UP")), std::string::npos)
        << rig.prompter.shown.back().text;
    EXPECT_EQ(rig.folder.read("notes"), "PRIVATE NOTES\r\n");
    peer.waitExit(10000);
}

} // namespace
} // namespace dnc
