#include "platform/temporary_file.h"

#include "platform/file_descriptors.h"
#include "platform/save_test_hooks.h"
#include "platform/temporary_name.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

TemporaryFile::~TemporaryFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_name.empty())
        ::unlink(m_name.c_str());
    if (m_lock >= 0)
        ::close(m_lock);
}

// A sweep may find the new name between its creation and its lock: once locked, the file
// must still be the one under the name, else it was swept and another name is tried.
bool TemporaryFile::createLocked(const std::string& target)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = temporaryPath(target, "XXXXXX");
        const int fd = ::mkostemps(name.data(), static_cast<int>(name.size() - name.rfind("XXXXXX") - 6), O_CLOEXEC);
        if (fd < 0)
            return false;
        testhooks::temporaryNameAppeared(name);
        struct stat opened{}, named{};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
            ::lstat(name.c_str(), &named) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
            m_fd = fd;
            m_name = name;
            // The lock lasts until the file has its name: it goes with the last descriptor.
            m_lock = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
            return true;
        }
        ::close(fd);
    }
    errno = EEXIST;
    return false;
}

bool TemporaryFile::create(const std::string& target, const struct stat* like, std::string& error)
{
    if (!createLocked(target)) {
        error = systemError("Cannot create", m_shown);
        return false;
    }
    if (like) {
        ::fchmod(m_fd, modeKeeping(*like));
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(m_fd, 0666 & ~mask);
    }
    return true;
}

bool TemporaryFile::createInMemory(std::string& error)
{
    m_fd = ::memfd_create("new text", MFD_CLOEXEC);
    if (m_fd < 0)
        error = systemError("Cannot write", m_shown);
    return m_fd >= 0;
}

bool TemporaryFile::contents(std::string& bytes, std::string& error) const
{
    if (readAll(m_fd, bytes))
        return true;
    error = systemError("Cannot write", m_shown);
    return false;
}

bool TemporaryFile::append(std::string_view bytes, std::string& error)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = systemError("Cannot write", m_shown);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool TemporaryFile::finish(bool durable, std::string& error)
{
    if (durable && !syncDescriptor(m_fd)) {
        error = systemError("Cannot write", m_shown);
        return false;
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        error = systemError("Cannot write", m_shown);
        return false;
    }
    return true;
}

bool TemporaryFile::write(std::string_view bytes, bool durable, std::string& error)
{
    return append(bytes, error) && finish(durable, error);
}

bool TemporaryFile::renameTo(const std::string& name, std::string& error)
{
    if (::rename(m_name.c_str(), name.c_str()) != 0) {
        error = systemError("Cannot replace", name);
        return false;
    }
    m_name.clear();
    return true;
}

// The owner only where we may give it (root); the group where we belong to it. Where the
// group cannot be kept, the new file has ours, and ours gets no more than every other
// user has: the file never opens to a group that could not read it before.
mode_t TemporaryFile::modeKeeping(const struct stat& like)
{
    mode_t mode = like.st_mode & 07777;
    if (::fchown(m_fd, like.st_uid, like.st_gid) == 0 || ::fchown(m_fd, static_cast<uid_t>(-1), like.st_gid) == 0)
        return mode;
    struct stat st{};
    if (::fstat(m_fd, &st) != 0 || st.st_gid != like.st_gid)
        mode &= ~(S_IRWXG & ~((mode & S_IRWXO) << 3));
    return mode;
}

} // namespace platform
