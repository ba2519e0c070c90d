#include "platform/file_replace.h"

#include "platform/file_backup.h"
#include "platform/file_descriptors.h"
#include "platform/paths.h"
#include "platform/save_journal.h"
#include "platform/scratch_file.h"
#include "platform/temporary_file.h"
#include "platform/textfile.h"

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace platform {

namespace {
constexpr int MaxLinkHops = 40; // as the system allows in one path
} // namespace

std::string replacementTarget(const std::string& path)
{
    std::string current = path;
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, error)))
            return current;
        const std::filesystem::path link = std::filesystem::read_symlink(current, error);
        if (error)
            return current;
        current = link.is_absolute() ? link.string() : (std::filesystem::path(folderOf(current)) / link).string();
    }
    return current;
}

bool writeProtected(const std::string& path)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    // The owner's write bit decides even for a user (root) whom the system lets write anyway.
    return (st.st_mode & S_IWUSR) == 0 || ::euidaccess(path.c_str(), W_OK) != 0;
}

std::string writeProtectedText(const std::string& path)
{
    return "File [" + path + "] Is Write-Protected and Was Not Replaced";
}

FileReplacement::FileReplacement() = default;
FileReplacement::~FileReplacement() = default;

ReplaceResult FileReplacement::begin(const std::string& path)
{
    ReplaceResult result;
    m_file.reset();
    m_path = path;
    m_target = replacementTarget(path);
    // Leftovers first: one may be a second name of the file (a backup link of a save cut
    // off), which would make the file look as if it had several names.
    const std::string folder = folderOf(m_target);
    removeStaleTemporaryFiles(folder, nameOf(m_target));
    struct stat old{};
    m_exists = ::stat(m_target.c_str(), &old) == 0;
    if (m_exists && !S_ISREG(old.st_mode)) {
        result.error = notRegularFileText(path);
        return result;
    }
    if (m_exists && writeProtected(m_target)) {
        result.status = ReplaceResult::Status::WriteProtected;
        result.error = writeProtectedText(path);
        return result;
    }
    m_file = std::make_unique<Temporary>(path);
    m_file->inPlace = m_exists && (old.st_nlink > 1 || !mayRenameOver(folder, old));
    if (!(m_file->inPlace ? m_file->createInMemory(result.error)
                          : m_file->create(m_target, m_exists ? &old : nullptr, result.error))) {
        m_file.reset();
        return result;
    }
    m_old = old;
    result.status = ReplaceResult::Status::Replaced;
    return result;
}

int FileReplacement::descriptor() const { return m_file ? m_file->descriptor() : -1; }

std::FILE* FileReplacement::openStream() const
{
    const int fd = m_file ? ::fcntl(m_file->descriptor(), F_DUPFD_CLOEXEC, 0) : -1;
    if (fd < 0)
        return nullptr;
    std::FILE* stream = ::fdopen(fd, "wb");
    if (!stream)
        ::close(fd);
    return stream;
}

const std::string& FileReplacement::temporaryPath() const
{
    static const std::string none;
    return m_file ? m_file->name() : none;
}

bool FileReplacement::append(std::string_view bytes, std::string& error)
{
    return m_file && m_file->append(bytes, error);
}

ReplaceResult FileReplacement::commit(const ReplaceOptions& options)
{
    if (!m_file)
        return {ReplaceResult::Status::Failed, "Cannot replace " + m_path};
    const std::unique_ptr<Temporary> file = std::move(m_file);
    return file->inPlace ? writeInPlace(*file, options) : renameIntoPlace(*file, options);
}

// The backup is the old file itself, under the backup name; one that cannot be made
// beside the file leaves the old text in the user's state folder instead. A file whose
// last write in place did not finish may be torn: it never becomes a backup, and the old
// text its journal kept stays.
ReplaceResult FileReplacement::renameIntoPlace(Temporary& file, const ReplaceOptions& options)
{
    ReplaceResult result;
    if (!file.finish(options.durable, result.error))
        return result;
    const auto unfinished = m_exists ? readJournalNote(m_old) : std::nullopt;
    const std::string backupName =
        options.backupExtension.empty() ? std::string() : changeFileExtension(m_target, options.backupExtension);
    if (m_exists && !unfinished && !backupName.empty() && backupName != m_target &&
        !makeBackup(m_target, m_old, backupName, options.durable, result.error)) {
        const auto old = readFileBytes(m_target);
        std::string copy, why;
        if (!old || !keepRecoveryCopy(m_path, m_target, *old, options.durable, copy, why))
            return result;
        result.notice = keptElsewhereText(m_path, result.error, copy);
        result.error.clear();
    }
    if (!file.renameTo(m_target, result.error)) {
        result.notice.clear();
        return result;
    }
    if (unfinished) {
        result.notice = unfinishedSaveText({m_path, unfinished->recoveryCopy});
        dropJournalNote(m_old, {unfinished->file, unfinished->recoveryCopy, false});
    }
    result.status = ReplaceResult::Status::Replaced;
    return result;
}

ReplaceResult replaceFile(const std::string& path, std::string_view bytes, const ReplaceOptions& options)
{
    FileReplacement replacement;
    ReplaceResult result = replacement.begin(path);
    if (!result)
        return result;
    if (!replacement.append(bytes, result.error)) {
        result.status = ReplaceResult::Status::Failed;
        return result;
    }
    return replacement.commit(options);
}

} // namespace platform
