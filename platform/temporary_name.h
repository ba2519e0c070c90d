#pragma once
// The names of the temporary files a save makes beside the file it replaces, and the
// sweep of those that saves cut off left behind.
//
// A temporary file is named after the file it replaces, with a tag only this code writes:
// <name>.~<pid>-<six letters or digits>.mrwtmp. Where the whole would pass the longest
// name the folder takes, <name> is cut short (never inside a character), so that any name
// the file system takes can be saved. Only names of exactly that shape are ever taken for
// leftovers; a user's "P.TAP.~1" or "P.TAP.~new12" is the user's.
#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform {

constexpr std::size_t TemporaryRandomLength = 6;

// The longest name the folder takes.
std::size_t longestName(const std::string& folder);

// `name` cut to at most `limit` bytes, at the start of a UTF-8 character.
std::string shortenedName(std::string_view name, std::size_t limit);

// The path of a temporary file for `target`, its random part `random` (six characters;
// "XXXXXX" for mkstemps).
std::string temporaryPath(const std::string& target, std::string_view random);

// The process that made `name`, a temporary file for the file `fileName` in a folder
// whose names are at most `limit` bytes, or 0 when the name is not of that shape.
pid_t temporaryFileOwner(std::string_view name, std::string_view fileName, std::size_t limit);

// Six random letters or digits.
std::string randomPart();

} // namespace platform
