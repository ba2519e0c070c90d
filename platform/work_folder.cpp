/*
 * Finds the folder for kept files and picks a scratch folder: the preferred one while this copy
 * holds its lock, else a fresh folder under the system temporary folder, removed by the
 * destructor.
 */
#include "platform/work_folder.h"

#include "platform/copy_lock.h"
#include "platform/folders.h"
#include "platform/paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>


namespace platform {

namespace {
// The folder with one trailing "/".
std::string withSlash(const std::string& folder)
{
    // Appending an empty element leaves exactly one trailing separator, so "a" and "a/" both give
    // "a/".
    return (std::filesystem::path(folder) / "").string();
}
}

std::string keptFilesFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // An empty XDG_DATA_HOME counts as unset; with HOME unset too, the path is relative.
    const std::string folder = withSlash(data && *data ? std::filesystem::path(data) / "marrowin"
                                                       : std::filesystem::path(home ? home : "") / ".local/share/marrowin");
    makeFolders(folder);
    return folder;
}

WorkFolder::WorkFolder(const std::string& preferred, const std::string& lockName)
{
    const std::string folder = withSlash(toNativeSeparators(preferred));
    m_lock = std::make_unique<CopyLock>(folder + lockName);
    if (m_lock->held()) {
        m_path = folder;
        return;
    }
    m_lock.reset();
    std::error_code ec;
    // mkdtemp replaces the final six X's in place.
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "vork-XXXXXX").string();
    if (ec)
        pattern = "/tmp/vork-XXXXXX";
    if (::mkdtemp(pattern.data())) {
        m_path = withSlash(pattern);
        m_private = true;
    } else {
        // m_private stays false, so the destructor never removes this shared folder.
        m_path = folder; // nowhere else to go: share rather than fail
    }
}

WorkFolder::~WorkFolder()
{
    if (m_private) {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
}

} // namespace platform
