#pragma once
// Ways for the tests to meet, on cue, what a save meets by chance: a sweep of leftovers
// from another machine at the worst moment, and a kill part way through a write in place.
// Nothing sets them outside the tests.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace platform::testhooks {

// Called with the path of each temporary name of a save as soon as it appears in its
// folder (before the save has done anything more with it); empty for none.
void setOnTemporaryName(std::function<void(const std::string&)> hook);
void temporaryNameAppeared(const std::string& path);

// Every process number is taken for one that has ended, as a sweep running in another
// set of processes (another machine, a container) sees them.
void setEveryProcessTakenForEnded(bool taken);
bool everyProcessTakenForEnded();

// A write in place stops as if its program were killed once this many bytes of the new
// text are written; nullopt for no stop.
void setKillWriteInPlaceAfter(std::optional<std::size_t> bytes);
std::optional<std::size_t> killWriteInPlaceAfter();

} // namespace platform::testhooks
