// A file with several names, or one whose folder does not let the user replace it, is
// written in place, journalled as a database journals a page write: the old text is kept
// whole on the disk first (the backup beside the file, else a recovery copy in the user's
// state folder) with a note naming the file; the new text goes over it and onto the disk;
// only then does the note go (and the recovery copy, where the user keeps no backup).
#include "platform/file_backup.h"
#include "platform/file_descriptors.h"
#include "platform/file_replace.h"
#include "platform/paths.h"
#include "platform/save_journal.h"
#include "platform/save_test_hooks.h"
#include "platform/temporary_file.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// What the user is told when a write in place is refused for want of a copy of the old text.
std::string noRecoveryCopyText(const std::string& shown, const std::string& why)
{
    return "File [" + shown + "] Was Not Saved: its old text could not be kept while the new text is written over it (" +
           why + "). It can be saved without a copy of its old text.";
}

// A test stands in for a kill part way through the write.
void stopHereWhenTestsSaySo(int fd, std::string_view fresh)
{
    const auto stop = testhooks::killWriteInPlaceAfter();
    if (!stop)
        return;
    const std::size_t n = std::min(*stop, fresh.size());
    if (::pwrite(fd, fresh.data(), n, 0) >= 0)
        ::raise(SIGKILL);
}

} // namespace

ReplaceResult FileReplacement::writeInPlace(const Temporary& file, const ReplaceOptions& options)
{
    ReplaceResult result;
    std::string fresh;
    if (!file.contents(fresh, result.error))
        return result;
    const Descriptor target(::open(m_target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    const int fd = target.fd;
    if (fd < 0) {
        result.error = systemError("Cannot write", m_path);
        return result;
    }
    struct stat now{};
    if (::fstat(fd, &now) != 0 || now.st_dev != m_old.st_dev || now.st_ino != m_old.st_ino) {
        result.error = "Cannot write " + m_path + ": another program replaced it while it was being saved";
        return result;
    }
    std::string old;
    if (!readAll(fd, old)) {
        result.error = systemError("Cannot read", m_path) + " (its old text is kept before it is written over)";
        return result;
    }

    // A file whose last write in place did not finish may be torn: its journal's copy is
    // the old text, and stays; the torn text is kept nowhere.
    const auto unfinished = readJournalNote(m_old);
    std::optional<JournalNote> journal = unfinished;
    if (unfinished) {
        result.notice = unfinishedSaveText({m_path, unfinished->recoveryCopy});
        journal->dropCopy = false;
    } else {
        std::string backupName =
            options.backupExtension.empty() ? std::string() : changeFileExtension(m_target, options.backupExtension);
        if (backupName == m_target)
            backupName.clear();
        std::string backupError, why;
        JournalNote note{m_path, backupName, false};
        const bool backedUp =
            !backupName.empty() && makeBackupCopy(m_target, m_old, old, backupName, options.durable, backupError);
        bool kept = backedUp;
        if (!backedUp) {
            note.dropCopy = backupName.empty();
            kept = keepRecoveryCopy(m_path, m_target, old, options.durable, note.recoveryCopy, why);
        }
        if (kept && writeJournalNote(m_old, note, options.durable, why)) {
            journal = note;
            if (!backedUp && !backupName.empty())
                result.notice = keptElsewhereText(m_path, backupError, note.recoveryCopy);
        } else {
            // A copy in the state folder without its note would be nobody's.
            if (kept && !backedUp)
                ::unlink(note.recoveryCopy.c_str());
            if (!options.withoutRecoveryCopy)
                return {ReplaceResult::Status::NoRecoveryCopy, noRecoveryCopyText(m_path, why)};
            if (!backedUp && !backupName.empty())
                result.notice = "File [" + m_path + "] Was Saved Without a Backup: " + backupError;
        }
    }
    const auto finished = [&] {
        if (journal)
            dropJournalNote(m_old, *journal);
    };

    // Room for the new text first, where the file system can say so, so that a full disk
    // leaves the old text untouched.
    if (fresh.size() > old.size() &&
        ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(fresh.size())) != 0 &&
        (errno == ENOSPC || errno == EDQUOT)) {
        result.error = systemError("Cannot write", m_path);
        if (!unfinished)
            finished();
        return {ReplaceResult::Status::Failed, result.error};
    }
    stopHereWhenTestsSaySo(fd, fresh);
    if (writeWhole(fd, fresh, options.durable)) {
        finished();
        result.status = ReplaceResult::Status::Replaced;
        return result;
    }
    result.error = systemError("Cannot write", m_path);
    result.notice.clear();
    if (writeWhole(fd, old, true)) {
        result.error += ". Its old text was put back.";
        if (!unfinished)
            finished();
    } else if (journal) {
        result.error += ". Its old text could not be put back; it is kept in " + journal->recoveryCopy + ".";
    } else {
        result.error += ". Its old text could not be put back.";
    }
    return result;
}

} // namespace platform
