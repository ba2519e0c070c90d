#include "platform/copy_lock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

LockFileOpening openSharedLockFile(const std::string& path)
{
    // Not handed to programs this one starts: a lock ends with its program.
    constexpr int Flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    LockFileOpening result;
    // A few rounds: another program may make or remove the name between two steps.
    for (int round = 0; round < 4; ++round) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | Flags, 0666);
        if (fd >= 0) {
            // Made just now: every user who shares the folder must be able to open it.
            struct stat st{};
            if (::fstat(fd, &st) == 0 && (st.st_mode & 0444) != 0444)
                ::fchmod(fd, (st.st_mode & 07777) | 0444);
            result.fd = fd;
            return result;
        }
        if (errno != EEXIST) {
            result.error = errno;
            result.creating = true;
            return result;
        }
        fd = ::open(path.c_str(), O_RDWR | Flags);
        if (fd < 0 && errno == EACCES) // another user's lock file: reading is enough to lock it
            fd = ::open(path.c_str(), O_RDONLY | Flags);
        if (fd >= 0) {
            struct stat st{};
            if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
                result.fd = fd;
                return result;
            }
            ::close(fd);
            result.error = EINVAL;
            result.inTheWay = "it is not a file";
            return result;
        }
        result.error = errno;
        if (result.error == ENOENT)
            continue;
        struct stat st{};
        if (result.error == ELOOP && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            if (::unlink(path.c_str()) == 0 || errno == ENOENT)
                continue;
            result.error = errno;
            result.inTheWay = "a link that cannot be removed";
        }
        return result;
    }
    result.error = EAGAIN;
    result.inTheWay = "it keeps changing";
    return result;
}

CopyLock::CopyLock(const std::string& path)
{
    m_fd = openSharedLockFile(path).fd;
    if (m_fd < 0)
        return;
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
        return;
    m_heldByAnother = errno == EWOULDBLOCK;
    ::close(m_fd);
    m_fd = -1;
}

CopyLock::~CopyLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace platform
