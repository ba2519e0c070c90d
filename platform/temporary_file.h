#pragma once
// A file being written by a save, beside the file it will replace (or, for a text written
// in place at the end, in memory). It is removed unless it was renamed into place. It is
// locked from before anyone can see it until it has its name, so that a sweep of
// leftovers, from this machine or another sharing the folder, leaves it alone. Messages
// name `shown`, the file the user saves: the temporary name means nothing to the user.
#include "platform/file_replace.h"

#include <string>
#include <string_view>
#include <sys/stat.h>

namespace platform {

class TemporaryFile {
public:
    explicit TemporaryFile(std::string shown) : m_shown(std::move(shown)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();

    // Creates the file for `target` with the mode, owner and group of `like` (or the
    // usual mode of a new file).
    bool create(const std::string& target, const struct stat* like, std::string& error);
    // A file of no name, in memory.
    bool createInMemory(std::string& error);

    int descriptor() const { return m_fd; }
    const std::string& name() const { return m_name; }

    // What was written so far.
    bool contents(std::string& bytes, std::string& error) const;
    bool append(std::string_view bytes, std::string& error);
    // Ends the writing: on the disk first when `durable`.
    bool finish(bool durable, std::string& error);
    bool write(std::string_view bytes, bool durable, std::string& error);
    bool renameTo(const std::string& name, std::string& error);

private:
    bool createLocked(const std::string& target);
    mode_t modeKeeping(const struct stat& like);

    std::string m_shown;
    int m_fd = -1;
    int m_lock = -1;
    std::string m_name;
};

// The new text of a FileReplacement, and how it takes the file's place: by a rename, or
// written in place over the old text (a file with several names, or one whose folder does
// not let the user replace it).
struct FileReplacement::Temporary : TemporaryFile {
    using TemporaryFile::TemporaryFile;
    bool inPlace = false;
};

} // namespace platform
