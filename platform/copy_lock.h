#pragma once
// Lock files in a folder that several users share: a file each program locks (an advisory
// lock, freed by the system when the program ends, however it ends) and never removes.
#include <string>

namespace platform {

// How opening a shared lock file went.
struct LockFileOpening {
    int fd = -1;          // open for locking; -1 when it could not be opened
    int error = 0;        // why not (errno)
    bool creating = false; // the error came from making the file
    std::string inTheWay; // what stands under the name instead of a lock file, when that is why
};

// Opens the lock file `path`, making it when missing. Nothing is ever reached through a
// link: a link under the name is removed (the link, never what it points at) and the
// file made afresh, readable by every user so that each user's program can lock it.
LockFileOpening openSharedLockFile(const std::string& path);

// A lock that one copy of a program holds on a file of its program folder while it runs,
// so that a second copy can tell.
class CopyLock {
public:
    explicit CopyLock(const std::string& path);
    ~CopyLock();
    CopyLock(const CopyLock&) = delete;
    CopyLock& operator=(const CopyLock&) = delete;

    // Another copy held the lock when this one started. False also when the lock file
    // could not be made (a folder the program may not write): then nobody can tell.
    bool heldByAnother() const { return m_heldByAnother; }
    // This copy holds the lock.
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
    bool m_heldByAnother = false;
};

} // namespace platform
