#include "platform/temporary_name.h"

#include "platform/file_descriptors.h"
#include "platform/file_replace.h"
#include "platform/save_test_hooks.h"
#include "platform/scratch_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <random>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::string_view TemporaryTag = ".mrwtmp";

std::string tagOf(pid_t pid, std::string_view random)
{
    return ".~" + std::to_string(pid) + "-" + std::string(random) + std::string(TemporaryTag);
}

// `fileName` as the start of a temporary name whose tag is `tagLength` bytes long.
std::string baseFor(std::string_view fileName, std::size_t tagLength, std::size_t limit)
{
    return fileName.size() + tagLength <= limit ? std::string(fileName)
                                                : shortenedName(fileName, limit > tagLength ? limit - tagLength : 0);
}

bool allDigits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

bool isRandomPart(std::string_view text)
{
    return text.size() == TemporaryRandomLength &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// A process number says a save still runs only where it is seen from the same set of
// processes; a save from another machine or container is known by its lock alone.
bool processRuns(pid_t pid)
{
    if (testhooks::everyProcessTakenForEnded())
        return false;
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

} // namespace

std::size_t longestName(const std::string& folder)
{
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
}

std::string shortenedName(std::string_view name, std::size_t limit)
{
    if (name.size() <= limit)
        return std::string(name);
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(name.substr(0, cut));
}

std::string temporaryPath(const std::string& target, std::string_view random)
{
    const std::string name = nameOf(target);
    const std::string tag = tagOf(::getpid(), random);
    return target.substr(0, target.size() - name.size()) + baseFor(name, tag.size(), longestName(folderOf(target))) +
           tag;
}

pid_t temporaryFileOwner(std::string_view name, std::string_view fileName, std::size_t limit)
{
    std::string_view rest = name;
    if (!rest.ends_with(TemporaryTag))
        return 0;
    rest.remove_suffix(TemporaryTag.size());
    if (rest.size() < TemporaryRandomLength + 1 || !isRandomPart(rest.substr(rest.size() - TemporaryRandomLength)))
        return 0;
    rest.remove_suffix(TemporaryRandomLength);
    if (!rest.ends_with('-'))
        return 0;
    rest.remove_suffix(1);
    const std::size_t mark = rest.rfind(".~");
    if (mark == std::string_view::npos || mark == 0)
        return 0;
    const std::string_view pid = rest.substr(mark + 2);
    if (!allDigits(pid) || pid.size() > 9 || pid.front() == '0')
        return 0;
    // The file's own name, or that name cut exactly as a save cuts it.
    if (rest.substr(0, mark) != baseFor(fileName, name.size() - mark, limit))
        return 0;
    return static_cast<pid_t>(std::stol(std::string(pid)));
}

std::string randomPart()
{
    static constexpr std::string_view Letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, Letters.size() - 1);
    std::string part;
    for (std::size_t i = 0; i < TemporaryRandomLength; ++i)
        part += Letters[pick(random)];
    return part;
}

void removeStaleTemporaryFiles(const std::string& folder, const std::string& fileName)
{
    if (fileName.empty())
        return;
    const std::size_t limit = longestName(folder.empty() ? "." : folder);
    // A save, here or on another machine that shares the folder, holds its file locked
    // from before its name can be seen: the lock decides. A process number that still
    // runs here only spares the look.
    removeUnheldLeftovers(folder, [&](std::string_view name) {
        const pid_t owner = temporaryFileOwner(name, fileName, limit);
        return owner > 0 && !processRuns(owner);
    });
}

} // namespace platform
