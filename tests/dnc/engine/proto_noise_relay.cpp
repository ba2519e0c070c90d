/*
 * Relays bytes both ways between two pty masters on a background thread, dropping or changing
 * bytes by chance and, when set up for it, cutting one given string out of side A's traffic. The
 * constructors open the ptys and start the relay thread only when every pty they need has opened.
 * The relay polls both masters, damages each chunk it reads and writes it to the other master,
 * counting every loss or change in the atomic damaged_. The destructor sets stop_, joins the
 * thread, and only then closes the descriptors, leaving an outside far end open.
 */
#include "proto_noise_relay.h"

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <string>
#include <unistd.h>

#include "proto_peer.h"

namespace prototest {
namespace {

// Returns true only when both ends opened; a null ptsname leaves slave at -1.
bool openPty(int& master, int& slave)
{
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return false;
    const char* name = ::ptsname(master);
    slave = name ? openRawTty(name) : -1;
    return slave >= 0;
}

// Gives up when stop is set: the reader may have finished for good.
void writeAll(int fd, const std::string& bytes, const std::atomic<bool>& stop)
{
    std::size_t done = 0;
    while (done < bytes.size() && !stop) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EINTR && errno != EAGAIN)
            return;
        else
            ::usleep(1000);
    }
}

}  // namespace

NoisyLink::NoisyLink(double dropRate, double changeRate, std::uint32_t seed)
    : dropRate_(dropRate), changeRate_(changeRate), seed_(seed)
{
    if (openPty(masterA_, slaveA_) && openPty(masterB_, slaveB_))
        thread_ = std::thread([this] { relay(); });
}

// The far end is made non-blocking so the relay's reads never stall the loop and writeAll retries
// on EAGAIN; ownsA_ false keeps the destructor from closing it.
NoisyLink::NoisyLink(int farEnd, double dropRate, double changeRate, std::uint32_t seed)
    : masterA_(farEnd), ownsA_(false), dropRate_(dropRate), changeRate_(changeRate), seed_(seed)
{
    ::fcntl(farEnd, F_SETFL, ::fcntl(farEnd, F_GETFL) | O_NONBLOCK);
    if (openPty(masterB_, slaveB_))
        thread_ = std::thread([this] { relay(); });
}

// With both rates 0, a draw r in [0,1) is never below them, so bytes pass unchanged and only
// removed copies of lost count as damage.
NoisyLink::NoisyLink(int farEnd, std::string lost) : NoisyLink(farEnd, 0, 0, 0)
{
    lost_ = std::move(lost);
}

// stop_ is set before the join so the poll loop (20 ms timeout) and any pending writeAll give up;
// closing after the join keeps the thread off closed descriptors.
NoisyLink::~NoisyLink()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    for (int fd : {slaveA_, slaveB_, masterB_, ownsA_ ? masterA_ : -1})
        if (fd >= 0)
            ::close(fd);
}

// One draw per byte picks its fate: with drop 0.1 and change 0.05, r=0.07 drops it, r=0.12 changes
// it and r=0.3 passes it.
void NoisyLink::relay()
{
    std::mt19937 random(seed_);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::uniform_int_distribution<int> change(1, 255);
    char buffer[4096];
    while (!stop_) {
        pollfd fds[2] = {{masterA_, POLLIN, 0}, {masterB_, POLLIN, 0}};
        if (::poll(fds, 2, 20) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            std::string out;
            out.reserve(static_cast<std::size_t>(n));
            for (ssize_t k = 0; k < n; ++k) {
                double r = chance(random);
                if (r < dropRate_) {
                    ++damaged_;
                    continue;
                }
                char c = buffer[k];
                if (r < dropRate_ + changeRate_) {
                    // The XOR mask is 1..255, never 0, so a changed byte always differs.
                    c = static_cast<char>(c ^ change(random));
                    ++damaged_;
                }
                out.push_back(c);
            }
            // Only A-to-B traffic is cut; after an erase the search restarts at the same index,
            // since later bytes shift into it, so back-to-back copies all go.
            if (i == 0 && !lost_.empty())
                for (std::size_t at = out.find(lost_); at != std::string::npos; at = out.find(lost_, at)) {
                    out.erase(at, lost_.size());
                    ++damaged_;
                }
            writeAll(i == 0 ? masterB_ : masterA_, out, stop_);
        }
    }
}

}  // namespace prototest
