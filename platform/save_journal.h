#pragma once
// The journal of writes in place. Before a file is written over, its old text is kept
// whole and on the disk (the backup beside it, or a recovery copy in the user's own state
// folder), and a note naming the file and that copy is put in the state folder; the note
// goes only once the new text is on the disk. A note that remains says that the file may
// be torn and where its old text is.
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace platform {

struct JournalNote {
    std::string file;         // the file written in place, as the save named it
    std::string recoveryCopy; // its old text, whole
    bool dropCopy = false;    // the copy goes with the note (the user keeps no backup)
};

// The note of a write in place of the file `st` that did not finish.
std::optional<JournalNote> readJournalNote(const struct stat& st);
bool writeJournalNote(const struct stat& st, const JournalNote& note, bool durable, std::string& error);
// The note goes, and with it the copy where the note says so.
void dropJournalNote(const struct stat& st, const JournalNote& note);

// Keeps `bytes`, the old text of `target` (the file the user knows as `shown`), in the
// user's state folder; `copy` is where. One copy a file: the next one replaces it.
bool keepRecoveryCopy(const std::string& shown, const std::string& target, std::string_view bytes, bool durable,
                      std::string& copy, std::string& error);

// What the user is told when the backup of `shown` could not be made beside it (`why`)
// and its old text was kept in `copy` instead.
std::string keptElsewhereText(const std::string& shown, const std::string& why, const std::string& copy);

} // namespace platform
