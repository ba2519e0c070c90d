/*
 * Opens a serial device node as a raw, non-blocking, exclusively locked file descriptor and drives
 * it through termios and ioctl calls. open() must come before configure(), which writes speed,
 * character size, parity, stop bits and RTS/CTS and then reads them back through deviceSettings()
 * to find what the device refused. A QSocketNotifier on the descriptor raises readyRead when input
 * arrives. read() and write() return 0 rather than failing on EAGAIN or EINTR, and a real error
 * disables the notifier and emits deviceError. An m_fd of -1 marks a closed line: reads and writes
 * then return -1, and queries return defaults.
 */
#include "dnc/engine/posix_line.h"

#include "dnc/engine/line_clock.h"
#include "workspace/engine/port_devices.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace dnc {

namespace {

// Pairs each supported baud rate with its termios speed constant. Both lookups scan it linearly,
// so a rate missing here cannot be set and reads back as 0.
constexpr std::array<std::pair<int, speed_t>, 29> Speeds{{
    {50, B50}, {75, B75}, {110, B110}, {134, B134}, {150, B150}, {200, B200}, {300, B300},
    {600, B600}, {1200, B1200}, {1800, B1800}, {2400, B2400}, {4800, B4800}, {9600, B9600},
    {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
    {460800, B460800}, {500000, B500000}, {576000, B576000}, {921600, B921600},
    {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000},
    {2500000, B2500000}, {3000000, B3000000}, {4000000, B4000000},
}};

// Leaves `code` untouched and returns false for a rate outside the table, such as 14400, which
// configure() reports as unsupported.
bool speedCode(int baud, speed_t& code)
{
    for (const auto& [rate, value] : Speeds) {
        if (rate == baud) {
            code = value;
            return true;
        }
    }
    return false;
}

// A speed the kernel reports that is not in the table yields 0, which never equals a requested
// rate, so configure() then reports the settings as refused.
int speedRate(speed_t code)
{
    for (const auto& [rate, value] : Speeds) {
        if (value == code)
            return rate;
    }
    return 0;
}

// Any other count falls to 8 bits. A request for 9 therefore sets CS8, reads back as 8, and is
// reported as "9 data bits are not supported".
tcflag_t sizeFlag(int dataBits)
{
    switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
    }
}

const char* parityName(Parity parity)
{
    switch (parity) {
    case Parity::None: return "no";
    case Parity::Odd: return "odd";
    case Parity::Even: return "even";
    case Parity::Mark: return "mark";
    case Parity::Space: return "space";
    }
    return "";
}

} // namespace

PosixLine::PosixLine(std::string path, QObject* parent) : SerialLine(parent), m_path(std::move(path)) {}

PosixLine::~PosixLine() { close(); }

LineClock& PosixLine::clock() { return SystemClock::instance(); }

// Reopening first releases the previous descriptor, lock and notifier. O_NONBLOCK keeps read and
// write from stalling the event loop, and O_NOCTTY keeps the device from becoming the controlling
// terminal.
bool PosixLine::open(std::string& error)
{
    close();
    const int fd = ::open(m_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = mrw::portOpenFailure(m_path, errno);
        return false;
    }
    // One program at a time on a port, as on the original system.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // LOCK_NB makes a lock held elsewhere fail at once instead of waiting; the descriptor is
        // closed before returning.
        error = m_path + ": already in use";
        ::close(fd);
        return false;
    }
    // The current attributes are read first, so cfmakeraw edits the device's settings rather than
    // an all-zero structure.
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        error = m_path + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    // Raw bytes both ways; flow control is the port's business, not the kernel's.
    ::cfmakeraw(&tio);
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cflag |= CLOCAL | CREAD;
    // With VMIN and VTIME both 0, read() returns at once with whatever is buffered, possibly
    // nothing.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &tio);
    // Output is never thrown away here: a reopened port may still hold the tail of what
    // was written before it closed (on a pty, the peer may not have read it yet), and the
    // control must get it whole. Stale input is the port's to drop (ComPort::open).
    m_fd = fd;
    // The notifier is the only source of readyRead; it lives exactly as long as the descriptor.
    m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &SerialLine::readyRead);
    return true;
}

void PosixLine::close()
{
    // Does nothing when already closed, so the destructor and open() can call it unconditionally.
    // The notifier goes before the descriptor is closed.
    if (m_fd < 0)
        return;
    m_notifier.reset();
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}

void PosixLine::fail(const std::string& reason)
{
    // Stops further readyRead from a failing device; the descriptor stays open until close().
    if (m_notifier)
        m_notifier->setEnabled(false);
    emit deviceError(QString::fromStdString(m_path + ": " + reason));
}

bool PosixLine::configure(const LineSettings& settings, std::string& error)
{
    // Stored even when configuration fails, because deviceSettings() starts from this copy.
    m_requested = settings;
    if (m_fd < 0) {
        error = m_path + ": not open";
        return false;
    }
    speed_t speed{};
    if (!speedCode(settings.baud, speed)) {
        error = m_path + ": " + std::to_string(settings.baud) + " baud is not supported";
        return false;
    }
    termios tio{};
    ::tcgetattr(m_fd, &tio);
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    // Clears every bit this function sets, so no size, parity, stop-bit or flow-control bit from
    // an earlier configuration survives.
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    tio.c_cflag |= sizeFlag(settings.dataBits);
    switch (settings.parity) {
    case Parity::None: break;
    case Parity::Odd: tio.c_cflag |= PARENB | PARODD; break;
    case Parity::Even: tio.c_cflag |= PARENB; break;
    // With CMSPAR set, PARODD selects a parity bit that is always 1 (mark), and leaving it clear
    // gives a bit that is always 0 (space).
    case Parity::Mark: tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case Parity::Space: tio.c_cflag |= PARENB | CMSPAR; break;
    }
    // Two stop bits; with 5-bit characters the UART makes one and a half of them.
    if (settings.stopBits != 1)
        tio.c_cflag |= CSTOPB;
    if (settings.rtsCts)
        tio.c_cflag |= CRTSCTS;
    // The device may keep other values than asked for, with or without saying so: read
    // back and name the setting it refused.
    const bool applied = ::tcsetattr(m_fd, TCSANOW, &tio) == 0;
    const std::string reason = std::strerror(errno);
    const LineSettings held = deviceSettings();
    // A data-size or parity mismatch gets its own message. For example, asking for 7 bits on a
    // device that keeps 8 reports "7 data bits are not supported".
    if (held.dataBits != settings.dataBits) {
        error = m_path + ": " + std::to_string(settings.dataBits) + " data bits are not supported";
        return false;
    }
    if (held.parity != settings.parity) {
        error = m_path + ": " + parityName(settings.parity) + " parity is not supported";
        return false;
    }
    // Any requested stop-bit count other than 1 is expected to read back as 2, the only other
    // value deviceSettings() produces.
    if (!applied || held.baud != settings.baud || held.stopBits != (settings.stopBits == 1 ? 1 : 2)) {
        error = m_path + ": the device refused the settings" + (applied ? "" : " (" + reason + ")");
        return false;
    }
    return true;
}

LineSettings PosixLine::deviceSettings() const
{
    // Fields termios does not hold keep their requested values. A closed line, or one whose
    // attributes cannot be read, returns the request unchanged.
    LineSettings held = m_requested;
    termios tio{};
    if (m_fd < 0 || ::tcgetattr(m_fd, &tio) != 0)
        return held;
    held.baud = speedRate(::cfgetospeed(&tio));
    switch (tio.c_cflag & CSIZE) {
    case CS5: held.dataBits = 5; break;
    case CS6: held.dataBits = 6; break;
    case CS7: held.dataBits = 7; break;
    default: held.dataBits = 8; break;
    }
    if (!(tio.c_cflag & PARENB))
        held.parity = Parity::None;
    else if (tio.c_cflag & CMSPAR)
        held.parity = (tio.c_cflag & PARODD) ? Parity::Mark : Parity::Space;
    else
        held.parity = (tio.c_cflag & PARODD) ? Parity::Odd : Parity::Even;
    held.stopBits = (tio.c_cflag & CSTOPB) ? 2 : 1;
    held.rtsCts = (tio.c_cflag & CRTSCTS) != 0;
    return held;
}

// Returns the count the kernel accepted, possibly fewer than `size`. It returns 0 when the device
// cannot take more yet and -1 on a closed or failed line.
std::int64_t PosixLine::write(const char* data, std::int64_t size)
{
    if (m_fd < 0)
        return -1;
    const ssize_t n = ::write(m_fd, data, static_cast<size_t>(size));
    if (n >= 0)
        return n;
    if (errno == EAGAIN || errno == EINTR)
        return 0;
    fail(std::strerror(errno));
    return -1;
}

// Returns 0 both when no input is waiting and when the read was interrupted.
std::int64_t PosixLine::read(char* data, std::int64_t maxSize)
{
    if (m_fd < 0)
        return -1;
    const ssize_t n = ::read(m_fd, data, static_cast<size_t>(maxSize));
    if (n >= 0)
        return n;
    if (errno == EAGAIN || errno == EINTR)
        return 0;
    fail(std::strerror(errno));
    return -1;
}

std::int64_t PosixLine::pendingOutput() const
{
    int queued = 0;
    // TIOCOUTQ gives the bytes written but not yet sent; a closed line or a device without it
    // reports 0.
    if (m_fd < 0 || ::ioctl(m_fd, TIOCOUTQ, &queued) != 0)
        return 0;
    return queued;
}

void PosixLine::discardInput()
{
    if (m_fd >= 0)
        ::tcflush(m_fd, TCIFLUSH);
}

void PosixLine::discardOutput()
{
    if (m_fd >= 0)
        ::tcflush(m_fd, TCOFLUSH);
}

void PosixLine::setReadNotification(bool on)
{
    if (m_notifier)
        m_notifier->setEnabled(on);
}

bool PosixLine::setModemBit(int bit, bool on)
{
    // TIOCMBIS raises the given line and TIOCMBIC lowers it.
    return m_fd >= 0 && ::ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &bit) == 0;
}

bool PosixLine::setDtr(bool on) { return setModemBit(TIOCM_DTR, on); }

bool PosixLine::setRts(bool on) { return setModemBit(TIOCM_RTS, on); }

ModemStatus PosixLine::modemStatus() const
{
    int bits = 0;
    if (m_fd < 0)
        return {};
    // A device without modem lines (a pty) is always ready.
    if (::ioctl(m_fd, TIOCMGET, &bits) != 0)
        return {true, true, true, false};
    // Fields in order: CTS, DSR, carrier detect, ring.
    return {(bits & TIOCM_CTS) != 0, (bits & TIOCM_DSR) != 0, (bits & TIOCM_CAR) != 0, (bits & TIOCM_RNG) != 0};
}

} // namespace dnc
