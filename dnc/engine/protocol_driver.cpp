/*
 * Runs a TransferEngine over nonblocking descriptors. run feeds the engine start, input, write
 * progress, drained output, timer expiry and cancels, each inside guarded(). After every step,
 * afterStep collects the engine's output and received data, resets the deadline and reports
 * progress. Once the engine finishes, output still queued gets up to five seconds to leave.
 * ReceivedFile holds the scratch stream that received bytes go to, and readFileToSend loads a
 * scratch file and reports when it was replaced.
 */
#include "dnc/engine/protocol_driver.h"

#include "platform/scratch_file.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace dnc {

ReceivedFile::ReceivedFile(std::string path) : path_(std::move(path)) {}

ReceivedFile::~ReceivedFile() { close(); }

bool ReceivedFile::open()
{
    // Any stream already held is closed first, so opening twice does not leak the earlier FILE.
    close();
    file_ = platform::createScratchStream(path_);
    return file_ != nullptr;
}

bool ReceivedFile::append(const std::string& bytes)
{
    // An empty append succeeds even with no open stream, so a step that brought no data never
    // counts as a file failure.
    if (bytes.empty())
        return true;
    return file_ && std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
}

bool ReceivedFile::close()
{
    if (!file_)
        return true;
    bool ok = std::fclose(file_) == 0;
    // Cleared whatever fclose returned, so a later close, such as the destructor's, returns true.
    file_ = nullptr;
    return ok;
}

bool readFileToSend(const std::string& path, std::string& data, std::string* swapped)
{
    // Only the send image this program wrote, never a file swapped in under its name.
    std::string why;
    std::optional<std::string> bytes = platform::readScratchFile(path, &why);
    if (!bytes) {
        // swapped is set only when the failure text is exactly the one for a changed scratch file;
        // other read failures leave it untouched.
        if (swapped && why == platform::changedScratchFileText(path))
            *swapped = why;
        return false;
    }
    data = std::move(*bytes);
    return true;
}

namespace {

using Clock = std::chrono::steady_clock;

// Writes as much as the descriptor takes now; false on a hard error.
bool writeSome(int fd, std::string& pending)
{
    while (!pending.empty()) {
        ssize_t n = ::write(fd, pending.data(), pending.size());
        if (n > 0) {
            pending.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A zero-byte write or any other errno is a hard error; EAGAIN keeps the unwritten rest in
        // pending for a later poll.
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

}  // namespace

int FdTransferDriver::run(TransferEngine& engine, ReceivedFile* sink)
{
    for (int fd : {readFd_, writeFd_})
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);

    std::string pending;
    unsigned timerSerial = engine.timerSerial();
    Clock::time_point deadline = Clock::time_point::max();
    std::int64_t lastReported = -1;
    bool fileFailed = false;

    auto afterStep = [&] {
        pending += engine.takeOutput();
        // fileFailed makes only the first failed append cancel the engine; later appends still run
        // but cancel nothing more.
        if (sink && !sink->append(engine.takeReceivedData()) && !fileFailed) {
            fileFailed = true;
            engine.guarded([&] { engine.cancel(); });
            pending += engine.takeOutput();
        }
        // A changed serial means the engine set or cleared its timer; a negative timerMs means
        // none, and 3000 puts the deadline three seconds from now.
        if (engine.timerSerial() != timerSerial) {
            timerSerial = engine.timerSerial();
            deadline = engine.timerMs() < 0 ? Clock::time_point::max()
                                            : Clock::now() + std::chrono::milliseconds(engine.timerMs());
        }
        if (progress && engine.status().bytesTransferred != lastReported) {
            lastReported = engine.status().bytesTransferred;
            progress(engine.status());
        }
    };

    engine.guarded([&] { engine.start(); });
    afterStep();
    char buffer[65536];
    while (!engine.finished()) {
        if (cancelRequested && cancelRequested()) {
            engine.guarded([&] { engine.cancel(); });
            afterStep();
            break;
        }
        const std::size_t before = pending.size();
        if (!writeSome(writeFd_, pending)) {
            engine.guarded([&] { engine.cancel(); });
            afterStep();
            pending.clear();
            break;
        }
        // outputMoved is reported only when this write actually shrank pending.
        if (pending.size() < before) {
            engine.guarded([&] { engine.outputMoved(); });
            afterStep();
        }
        if (pending.empty()) {
            engine.guarded([&] { engine.outputDrained(); });
            afterStep();
            // outputDrained may queue more output, which is written before any wait.
            if (!pending.empty())
                continue;
        }
        int waitMs = 200;  // also the pace at which a cancel is noticed
        if (deadline != Clock::time_point::max()) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            // The wait is capped by the time left: 50 ms left gives 50, an overdue deadline gives
            // 0, and 900 ms left gives 200.
            waitMs = static_cast<int>(std::max<long long>(0, std::min<long long>(left, waitMs)));
        }
        pollfd fds[2] = {{readFd_, POLLIN, 0}, {writeFd_, POLLOUT, 0}};
        nfds_t count = 1;
        if (!pending.empty()) {
            // With one descriptor for both directions, POLLOUT joins the read entry instead of
            // listing the fd twice.
            if (readFd_ == writeFd_)
                fds[0].events |= POLLOUT;
            else
                count = 2;
        }
        int ready = ::poll(fds, count, waitMs);
        if (ready < 0 && errno != EINTR)
            break;
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = ::read(readFd_, buffer, sizeof buffer);
            if (n > 0) {
                engine.guarded([&] { engine.receive(std::string_view(buffer, static_cast<std::size_t>(n))); });
                afterStep();
                continue;
            }
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                // The line is gone: whatever the engine waits for will not come.
                ::poll(nullptr, 0, 10);
            }
        }
        if (Clock::now() >= deadline) {
            deadline = Clock::time_point::max();
            engine.guarded([&] { engine.timerExpired(); });
            afterStep();
        }
    }
    // Let the last answer reach the other side.
    auto flushUntil = Clock::now() + std::chrono::seconds(5);
    while (!pending.empty() && Clock::now() < flushUntil) {
        if (!writeSome(writeFd_, pending))
            break;
        if (!pending.empty()) {
            pollfd out{writeFd_, POLLOUT, 0};
            ::poll(&out, 1, 100);
        }
    }
    // A close failure only replaces an OK result, but an earlier append failure turns any result
    // into ProtocolFileError.
    if (sink && !sink->close() && engine.result() == ProtocolOk)
        return ProtocolFileError;
    if (fileFailed)
        return ProtocolFileError;
    return engine.result();
}

}  // namespace dnc
