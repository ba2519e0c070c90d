/*
 * Keeps what is needed to undo a write in place that did not finish. Each note sits in the
 * recovery folder under the file's device and inode, and records the file's name, where its old
 * text is, and whether that copy goes with the note. writeJournalNote stores the note through
 * writePrivateFile (write to ".new", then rename), readJournalNote parses it, and dropJournalNote
 * removes it along with any copy it marks. keepRecoveryCopy writes the old text there too.
 * unfinishedSave and restoreUnfinishedSave find the note by a stat of the path; readers never
 * create the folder, so a missing folder means no note.
 */
#include "platform/save_journal.h"

#include "platform/file_descriptors.h"
#include "platform/file_replace.h"
#include "platform/folders.h"
#include "platform/temporary_name.h"
#include "platform/textfile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// An unset variable and one set to nothing both give an empty string.
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// $XDG_STATE_HOME/marrowin/recovery (~/.local/state/marrowin/recovery), the user's own:
// created when first needed (`create`), refused when it is not a folder of this user.
bool recoveryFolder(std::string& folder, std::string& error, bool create = true)
{
    std::string state = environment("XDG_STATE_HOME");
    // An empty or relative XDG_STATE_HOME is not used; the HOME fallback applies instead.
    if (state.empty() || state.front() != '/')
        state = environment("HOME") + "/.local/state";
    // Trailing slashes go, but a lone "/" stays, so exactly one separator precedes the subfolders.
    while (state.size() > 1 && state.back() == '/')
        state.pop_back();
    folder = state + "/marrowin/recovery/";
    if (create)
        makeFolders(folder);
    struct stat st{};
    // lstat rather than stat, so a symbolic link under the folder's name is refused below instead
    // of followed.
    if (::lstat(folder.c_str(), &st) != 0) {
        error = systemError("Cannot create", folder);
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        error = "Cannot use " + folder + ": it is not a folder of this user";
        return false;
    }
    ::chmod(folder.c_str(), 0700);
    return true;
}

std::string fileKey(const struct stat& st)
{
    // Device and inode name the file itself, not a path to it, so every name of one file leads to
    // the same note.
    return std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino);
}

// A short name for the place of `path` (FNV-1a of its absolute path, in hex).
std::string placeKey(const std::string& path)
{
    std::uint64_t hash = 14695981039346656037ull;
    // The absolute path is normalised lexically, so "a/./b" and "a/b" hash alike; links are not
    // resolved.
    for (const char c : std::filesystem::absolute(path).lexically_normal().string()) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char text[17];
    // The 64-bit hash as 16 zero-padded hex digits; the buffer holds them and the terminator.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string notePath(const std::string& folder, const struct stat& st)
{
    return folder + fileKey(st) + ".note";
}

// `bytes` under `path` in the private folder, whole or not at all.
bool writePrivateFile(const std::string& path, std::string_view bytes, bool durable, std::string& error)
{
    const std::string fresh = path + ".new";
    {
        // O_NOFOLLOW refuses a link at the ".new" name, O_TRUNC drops a leftover from a failed
        // try, and 0600 keeps it private; the descriptor closes at the end of the block, before
        // the rename.
        const Descriptor file(::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (file.fd < 0 || !writeWhole(file.fd, bytes, durable)) {
            error = systemError("Cannot write", path);
            ::unlink(fresh.c_str());
            return false;
        }
    }
    // The rename replaces any earlier file at `path` whole, so a reader sees the old note or the
    // new one, never a part.
    if (::rename(fresh.c_str(), path.c_str()) != 0) {
        error = systemError("Cannot write", path);
        ::unlink(fresh.c_str());
        return false;
    }
    // Syncing the folder makes the rename itself last.
    if (durable)
        syncFolderOf(path);
    return true;
}

} // namespace

std::optional<JournalNote> readJournalNote(const struct stat& st)
{
    std::string folder, error;
    if (!recoveryFolder(folder, error, false))
        return std::nullopt;
    const auto text = readFileBytes(notePath(folder, st));
    if (!text)
        return std::nullopt;
    // The text is file, NUL, copy, NUL, flag: "a\0/r/a~k\01" gives file "a", copy "/r/a~k" and
    // dropCopy true. Fewer than two NULs gives no note, and any flag but "1" reads as false.
    const std::size_t first = text->find('\0');
    const std::size_t second = first == std::string::npos ? first : text->find('\0', first + 1);
    if (second == std::string::npos)
        return std::nullopt;
    return JournalNote{text->substr(0, first), text->substr(first + 1, second - first - 1),
                       text->substr(second + 1) == "1"};
}

bool writeJournalNote(const struct stat& st, const JournalNote& note, bool durable, std::string& error)
{
    std::string folder;
    // Unlike the readers, the writer creates the folder when it is missing.
    if (!recoveryFolder(folder, error))
        return false;
    std::string text = note.file;
    text += '\0';
    text += note.recoveryCopy;
    text += '\0';
    text += note.dropCopy ? "1" : "0";
    return writePrivateFile(notePath(folder, st), text, durable, error);
}

void dropJournalNote(const struct stat& st, const JournalNote& note)
{
    std::string folder, error;
    if (!recoveryFolder(folder, error, false))
        return;
    // The copy goes before the note; failures of either unlink are ignored.
    if (note.dropCopy)
        ::unlink(note.recoveryCopy.c_str());
    ::unlink(notePath(folder, st).c_str());
}

bool keepRecoveryCopy(const std::string& shown, const std::string& target, std::string_view bytes, bool durable,
                      std::string& copy, std::string& error)
{
    std::string folder;
    if (!recoveryFolder(folder, error))
        return false;
    // Named after the file, so the user knows it, and after where it lies, so that two
    // files of one name do not meet and each save of a file replaces its last copy; a
    // ".new" of ours must still fit.
    const std::string key = "~" + placeKey(target);
    const std::size_t limit = longestName(folder);
    // Room for the shown name after the key and the 4 bytes of ".new": with a limit of 255 and a
    // 17-byte key, 234. A limit too small leaves 0, and the name is the key alone.
    const std::size_t room = limit > key.size() + 4 ? limit - key.size() - 4 : 0;
    copy = folder + shortenedName(nameOf(shown), room) + key;
    return writePrivateFile(copy, bytes, durable, error);
}

std::string keptElsewhereText(const std::string& shown, const std::string& why, const std::string& copy)
{
    return "File [" + shown + "] Was Saved Without a Backup Beside It: " + why + ". Its old text is kept in " + copy +
           ".";
}

std::optional<UnfinishedSave> unfinishedSave(const std::string& path)
{
    struct stat st{};
    // stat follows links, so the note found is that of the file the path leads to.
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    const auto note = readJournalNote(st);
    if (!note)
        return std::nullopt;
    return UnfinishedSave{path, note->recoveryCopy};
}

std::string unfinishedSaveText(const UnfinishedSave& save)
{
    return "The Last Save of File [" + save.file + "] Did Not Finish: Its Old Text Is Kept in [" +
           save.recoveryCopy + "]";
}

ReplaceResult restoreUnfinishedSave(const std::string& path)
{
    ReplaceResult result;
    struct stat st{};
    // A path that cannot be looked at counts as having no unfinished save.
    const auto note = ::stat(path.c_str(), &st) == 0 ? readJournalNote(st) : std::nullopt;
    if (!note) {
        result.error = "Cannot restore " + path + ": no save of it is unfinished";
        return result;
    }
    const auto old = readFileBytes(note->recoveryCopy);
    if (!old) {
        result.error = systemError("Cannot read", note->recoveryCopy);
        return result;
    }
    result = replaceFile(path, *old);
    // The file holds the copy's text again: a copy that was only the journal's goes.
    if (result && note->dropCopy)
        ::unlink(note->recoveryCopy.c_str());
    return result;
}

} // namespace platform
