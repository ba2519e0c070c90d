#pragma once
// A program whose last save was cut off part way (a write in place: a file with several
// names, or one in a folder the user may not write) may be torn. Opening or saving it
// says so first and offers its old text, which the save kept whole.
#include "platform/host.h"

#include <string>
#include <string_view>

namespace mrw {

// When the last save of `path` did not finish: says so, names where its old text is kept
// and offers to put it back (Yes puts it back). False, with errorText, when it could not
// be put back. `told` gets what the user was told of it.
bool offerOldTextOfUnfinishedSave(platform::Prompter& prompter, const std::string& path, std::string& errorText,
                                  std::string* told = nullptr);

// Saves the editor's bytes under `path` as saveWithBackup does, after the offer above. A
// write in place whose old text cannot be kept is written only when the user agrees.
// noticeText gets what the user is still to be told although the file was saved.
bool saveProgram(platform::Prompter& prompter, const std::string& path, std::string_view bytes, bool backup,
                 std::string& errorText, std::string& noticeText);

} // namespace mrw
