/*
 * Creates a unique folder under the system temporary directory and, on destruction, restores owner
 * rights on every subfolder before deleting the whole tree; a removal that fails is reported as a
 * test failure. `write` and `read` both go through `file()`, which joins a name onto the path, so
 * they always act inside the folder. The free helpers read fixture and example files whole and
 * throw when a file is missing. `examplePath` looks at the top of the examples folder first and
 * then falls back to its NC subfolder.
 */
#include "temp_folder.h"

#include "platform/paths.h"
#include "platform/textfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace testsupport {

namespace {

// Gives the owner full rights on `folder` and every folder below it (not through links), so
// that an ordinary user can empty a folder a test left without the write or search right.
void giveFolderRightsBack(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    // Errors are collected in `ec` instead of thrown, so this also runs safely from a destructor;
    // rights that cannot be added are simply left as they are.
    std::error_code ec;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
    // The loop stops at the first iteration error. Each entry is tested with `symlink_status`, so
    // a link to a folder is never entered and no rights are changed outside the tree.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (fs::is_directory(it->symlink_status()))
            giveFolderRightsBack(it->path());
}

} // namespace

TempFolder::TempFolder()
{
    // `mkdtemp` replaces the trailing XXXXXX in place, so the pattern must be a writable buffer,
    // which `std::string::data()` gives.
    std::string pattern = (std::filesystem::temp_directory_path() / "mrwtest-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    m_path = pattern + "/";
}

TempFolder::~TempFolder()
{
    // Rights come back first because `remove_all` needs write and search rights on each folder to
    // delete what is inside it.
    giveFolderRightsBack(m_path);
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
    // `ADD_FAILURE` marks the running test as failed without aborting, which is all a destructor
    // may do here.
    if (ec)
        ADD_FAILURE() << "the temporary folder " << m_path << " cannot be removed: " << ec.message();
}

void TempFolder::write(const std::string& name, const std::string& bytes) const
{
    std::ofstream out(file(name), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempFolder::read(const std::string& name) const
{
    // An absent file and an empty file both read as "", so callers cannot tell them apart.
    return platform::readFileBytes(file(name)).value_or(std::string());
}

std::string readFixture(const std::string& fixtureFolder, const std::string& name)
{
    auto bytes = platform::readFileBytes(fixtureFolder + "/" + name);
    if (!bytes)
        throw std::runtime_error("missing fixture " + name);
    return *bytes;
}

std::string examplePath(const std::string& name)
{
    const std::string examples = std::string(MRW_SOURCE_DIR) + "/examples/";
    if (platform::fileExists(examples + name))
        return examples + name;
    // The NC path is returned without any check; a missing file surfaces later, in `exampleFile`'s
    // throw.
    return examples + "NC/" + name;
}

std::string exampleFile(const std::string& name)
{
    auto bytes = platform::readFileBytes(examplePath(name));
    if (!bytes)
        throw std::runtime_error("missing example " + name);
    return *bytes;
}

} // namespace testsupport
