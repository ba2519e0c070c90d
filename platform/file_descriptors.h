#pragma once
// Small pieces the file replacement is built of: an owned descriptor, whole reads and
// writes by position, and the messages that name the file the user saves.
#include <string>
#include <string_view>

namespace platform {

struct Descriptor {
    explicit Descriptor(int opened) : fd(opened) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor();
    const int fd;
};

// "<what> <path>: <the system's reason>", from errno.
std::string systemError(const std::string& what, const std::string& path);

// The folder of `path` ("." for a bare name).
std::string folderOf(const std::string& path);
// The name of `path` without its folder.
std::string nameOf(const std::string& path);

// The whole of the file open as `fd`, from its start.
bool readAll(int fd, std::string& bytes);

// `bytes` as the whole of the file open as `fd`, on the disk when `durable`.
bool writeWhole(int fd, std::string_view bytes, bool durable);

// Waits until the data of `fd`, or the names in the folder of `path`, are on the disk
// (a file system that cannot say is taken at its word).
bool syncDescriptor(int fd);
void syncFolderOf(const std::string& path);

} // namespace platform
