#pragma once
// The backup a save keeps beside the file it replaces (the old file under the name with
// the backup extension). An older backup goes only once the new one is whole.
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace platform {

// Puts the old file `target` under `backupName` while it keeps its own name: a second
// link to it, or, where the file system has no links, a copy.
bool makeBackup(const std::string& target, const struct stat& old, const std::string& backupName, bool durable,
                std::string& error);

// Puts `bytes`, the old text of `target`, under `backupName` as a file of its own with
// the old file's mode.
bool makeBackupCopy(const std::string& target, const struct stat& old, std::string_view bytes,
                    const std::string& backupName, bool durable, std::string& error);

// True when a new file may take the place of `old` in `folder`: the user may write the
// folder, and a sticky folder lets the user remove the old name.
bool mayRenameOver(const std::string& folder, const struct stat& old);

} // namespace platform
