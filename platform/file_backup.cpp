#include "platform/file_backup.h"

#include "platform/file_descriptors.h"
#include "platform/save_test_hooks.h"
#include "platform/temporary_file.h"
#include "platform/temporary_name.h"
#include "platform/textfile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

namespace {

// The second link, under a temporary name, is the old file itself: it is held locked
// (shared, so that saves of the same file may overlap) from before the link exists, so
// that a sweep of leftovers leaves it alone. Empty when no link can be made.
std::string linkLocked(const std::string& target, const Descriptor& held)
{
    if (held.fd < 0 || ::flock(held.fd, LOCK_SH | LOCK_NB) != 0)
        return {};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string linkName = temporaryPath(target, randomPart());
        if (::link(target.c_str(), linkName.c_str()) == 0) {
            testhooks::temporaryNameAppeared(linkName);
            return linkName;
        }
        if (errno != EEXIST)
            break;
    }
    return {};
}

} // namespace

bool makeBackup(const std::string& target, const struct stat& old, const std::string& backupName, bool durable,
                std::string& error)
{
    const Descriptor held(::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    const std::string linkName = linkLocked(target, held);
    if (!linkName.empty()) {
        const bool renamed = ::rename(linkName.c_str(), backupName.c_str()) == 0;
        if (!renamed)
            error = systemError("Cannot replace", backupName);
        // A backup that is already this very file (a save cut off before its last rename)
        // leaves the link where it was.
        ::unlink(linkName.c_str());
        if (renamed && durable)
            syncFolderOf(backupName);
        return renamed;
    }
    const auto bytes = readFileBytes(target);
    if (!bytes) {
        error = systemError("Cannot read", target);
        return false;
    }
    return makeBackupCopy(target, old, *bytes, backupName, durable, error);
}

bool makeBackupCopy(const std::string& target, const struct stat& old, std::string_view bytes,
                    const std::string& backupName, bool durable, std::string& error)
{
    TemporaryFile copy(backupName);
    if (!(copy.create(target, &old, error) && copy.write(bytes, durable, error) && copy.renameTo(backupName, error)))
        return false;
    if (durable)
        syncFolderOf(backupName);
    return true;
}

bool mayRenameOver(const std::string& folder, const struct stat& old)
{
    struct stat st{};
    if (::euidaccess(folder.c_str(), W_OK | X_OK) != 0 || ::stat(folder.c_str(), &st) != 0)
        return false;
    const uid_t user = ::geteuid();
    return (st.st_mode & S_ISVTX) == 0 || user == 0 || old.st_uid == user || st.st_uid == user;
}

} // namespace platform
