#include "analyzer/engine/nc_input.h"

#include "analyzer/engine/run_services.h"
#include "analyzer/engine/run_state.h"
#include "platform/file_replace.h"
#include "platform/paths.h"
#include "platform/scratch_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The run's work copy of its program (DV.TMP): every block read goes into it, and where the
// run edited the program, the copy replaces it at the end.

namespace vork {

namespace {

constexpr int MaxWorkCopies = 100;

// The name of the n-th work copy of a folder: DV.TMP, DV1.TMP .. DV99.TMP.
std::string workCopyName(int n)
{
    return (n == 0 ? std::string("DV") : "DV" + std::to_string(n)) + ".TMP";
}

bool isWorkCopyName(std::string_view name)
{
    for (int n = 0; n < MaxWorkCopies; ++n)
        if (name == workCopyName(n))
            return true;
    return false;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Creates a work copy under `name` only when nothing of that name exists, not even a link;
// nullptr with `error` (EEXIST: the name is taken) otherwise. The run holds a lock on its
// copy while it runs: the system lets go of it when the run ends, however it ends, and
// a copy nobody holds is left over from a run that no longer runs.
std::FILE* createWorkCopyFile(const std::string& name, int& error)
{
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    struct stat made{}, named{};
    // A sweep of another run may have taken the copy before it was locked: the name is
    // then free again, or another run's.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &made) != 0 || ::lstat(name.c_str(), &named) != 0 ||
        !sameFile(made, named)) {
        ::close(fd);
        error = EEXIST;
        return nullptr;
    }
    platform::noteScratchFile(name, fd); // read back only as written
    std::FILE* stream = ::fdopen(fd, "wb");
    if (!stream) {
        error = errno;
        ::close(fd);
        ::unlink(name.c_str());
    }
    return stream;
}

// Gives a work copy kept for the user a name of its own beside it, after the program
// (P.TAP.EDITED, P.TAP.EDITED1, ..), which no sweep takes for a left-over copy. The
// copy's name when none can be given.
std::string keepWorkCopy(const std::string& copy, const std::string& program)
{
    const std::string base = platform::joinPath(platform::folderPart(copy), platform::fileNamePart(program)) + ".EDITED";
    for (int n = 0; n < MaxWorkCopies; ++n) {
        const std::string kept = n == 0 ? base : base + std::to_string(n);
        if (::link(copy.c_str(), kept.c_str()) == 0) {
            ::unlink(copy.c_str());
            return kept;
        }
        if (errno != EEXIST)
            break;
    }
    return copy;
}

} // namespace

// The work copy is DV.TMP beside the NC file. When that name is taken (another run in
// the same folder, or the copy a broken-off run left), the next free DV<n>.TMP is used,
// so that no run ever writes into another run's copy. A folder that cannot be written
// (a shop's released programs) leaves the copy to the program's folders (WorkCopyFolders),
// so that an edit made during the run is kept somewhere. Copies that killed runs left in a
// folder go before it is used.
bool NCInput::createWorkCopy()
{
    TRunState& s = m_state;
    s.WorkCopyError.clear();
    std::vector<std::string> folders = {platform::folderPart(s.NCFileName)}; // "": the current folder
    for (const std::string& folder : s.WorkCopyFolders)
        if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    for (const std::string& folder : folders) {
        platform::removeUnheldLeftovers(folder, isWorkCopyName); // copies of killed runs
        int error = EEXIST;
        std::string name;
        for (int n = 0; n < MaxWorkCopies && error == EEXIST; ++n) {
            name = platform::joinPath(folder, workCopyName(n));
            if (std::FILE* stream = createWorkCopyFile(name, error)) {
                s.WorkCopyName = name;
                s.WorkCopyError.clear(); // a folder tried before is of no concern now
                return s.WorkCopy.adopt(stream, name);
            }
        }
        if (s.WorkCopyError.empty())
            s.WorkCopyError = "[" + name + "]: " + std::strerror(error);
    }
    return false;
}

void NCInput::writeWorkCopyLine(const std::string& line)
{
    TRunState& s = m_state;
    if (!s.WorkCopy.isOpen())
        return;
    s.WorkCopy.writeLine(line);
    if (s.TypedEntry && ++s.TypedSinceReopen >= 2) {
        s.TypedSinceReopen = 0;
        s.WorkCopy.flush(); // typed lines reach the disk
    }
}

// ---- Closing ---------------------------------------------------------------------

void NCInput::discardWorkCopy()
{
    TRunState& s = m_state;
    const bool ours = s.WorkCopy.isOpen(); // a copy that failed to open may be another run's
    s.WorkCopy.close();
    if (ours)
        std::remove(s.WorkCopyName.c_str());
}

namespace {

// The system's reason in a message of the file replacement ("Cannot create <file>: <why>"),
// whose file is a temporary one the user never sees.
std::string reasonOf(const std::string& error)
{
    const std::size_t colon = error.rfind(": ");
    return colon == std::string::npos ? error : error.substr(colon + 2);
}

} // namespace

// The NC file takes the text of the work copy, keeping its mode; a program the user may
// not write keeps its text, and the edits stay in the work copy, which the user is told of.
bool NCInput::replaceNCFileByWorkCopy()
{
    TRunState& s = m_state;
    // The copy stays open, and so held, until it is gone or kept under a name of its own:
    // a run starting meanwhile would take a copy nobody holds for a left-over.
    if (!s.WorkCopy.flush() && s.WorkCopyError.empty())
        s.WorkCopyError = "[" + s.WorkCopyName + "]: " + s.WorkCopy.errorText();
    // Only the copy this run wrote: another user may have swapped the name meanwhile.
    std::string unread;
    const auto bytes = s.WorkCopyFailed || !s.WorkCopyError.empty()
                           ? std::nullopt
                           : platform::readScratchFile(s.WorkCopyName, &unread);
    if (!bytes) {
        if (s.WorkCopyError.empty() && unread != platform::changedScratchFileText(s.WorkCopyName))
            s.WorkCopyError = "[" + s.WorkCopyName + "]: " + std::strerror(errno);
        const std::string why = s.WorkCopyError.empty() ? unread : "Error Writing Temp File " + s.WorkCopyError;
        s.WorkCopy.close();
        if (m_services.prompter)
            m_services.prompter->message("Warning", why + "\nNC File Left Unchanged", platform::MessageKind::Warning,
                                         platform::Buttons::Ok);
        return false;
    }
    const platform::ReplaceResult result = platform::replaceFile(s.NCFileName, *bytes);
    if (!result) {
        // A refusal says itself why; a failure names the program, not the temporary file.
        const bool refused = result.status == platform::ReplaceResult::Status::WriteProtected ||
                             result.status == platform::ReplaceResult::Status::NoRecoveryCopy;
        const std::string why = refused
                                    ? result.error
                                    : "Cannot Write [" + s.NCFileName + "]: " + reasonOf(result.error);
        s.WorkCopyName = keepWorkCopy(s.WorkCopyName, s.NCFileName);
        s.WorkCopy.close();
        showError(why + "\nThe Program Is Kept In [" + s.WorkCopyName + "]");
        return false;
    }
    std::remove(s.WorkCopyName.c_str());
    s.WorkCopy.close();
    return true;
}

bool NCInput::CloseNCFile()
{
    TRunState& s = m_state;
    if (!s.WorkCopyOpen)
        return false; // nothing was begun: the program stays as it is
    // A program nobody edited stays as it is, byte for byte, mode and all.
    const bool replace = s.TypedEntry || s.ProgramEdited;
    if (replace) {
        if (!s.EndOfProgram && s.SubLevel == 0 && !s.PrevBlock.empty() && s.PrevBlock != " ")
            writeWorkCopyLine(s.PrevBlock);
        if (!s.TypedEntry && !s.EndOfProgram) {
            std::string line;
            while (s.NCFile.readLine(line))
                writeWorkCopyLine(line);
        }
        if (s.NCFile.failed()) { // the copy does not hold the whole program
            s.WorkCopyFailed = true;
            s.WorkCopyError = "[" + s.NCFileName + "]: the program could not be read to its end";
        }
    }
    s.NCFile.close();
    for (int level = 1; level <= MaxSubLevel; ++level)
        s.SubFile[static_cast<std::size_t>(level)].close();
    s.SubLevel = 0;
    bool closed = true;
    if (replace)
        closed = replaceNCFileByWorkCopy();
    else
        discardWorkCopy();
    s.TypedEntry = false;
    s.WorkCopyOpen = false;
    return closed;
}

} // namespace vork
