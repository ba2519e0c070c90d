/*
 * Wraps raw file descriptors for the file replacement code: an owning descriptor, whole-file reads
 * and writes at explicit offsets (so the descriptor's own position never matters), syncs to disk,
 * and error text built from errno. writeWhole relies on syncDescriptor when a durable write is
 * asked for.
 */
#include "platform/file_descriptors.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace platform {

Descriptor::~Descriptor()
{
    if (fd >= 0)
        ::close(fd);
}

std::string systemError(const std::string& what, const std::string& path)
{
    // Reads errno when called, so it must come straight after the failing call.
    return what + " " + path + ": " + std::strerror(errno);
}

std::string folderOf(const std::string& path)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare name such as "notes.txt" has an empty parent path, hence ".".
    return folder.empty() ? "." : folder;
}

std::string nameOf(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

bool readAll(int fd, std::string& bytes)
{
    bytes.clear();
    char buffer[65536];
    // Ends only when pread returns 0; EINTR retries the same offset.
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        bytes.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
}

bool writeWhole(int fd, std::string_view bytes, bool durable)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    // Truncating drops any old tail: 3 bytes written over a 10-byte file leave 3 bytes.
    return ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && (!durable || syncDescriptor(fd));
}

bool syncDescriptor(int fd)
{
    // EINVAL and EROFS mean the file system cannot sync, and count as success.
    return ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
}

void syncFolderOf(const std::string& path)
{
    const Descriptor folder(::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A folder that cannot be opened, or a failed fsync, is silently ignored.
    if (folder.fd >= 0)
        ::fsync(folder.fd);
}

} // namespace platform
