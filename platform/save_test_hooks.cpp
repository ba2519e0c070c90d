/*
 * Holds each test hook in a file-local variable, set by its setter and read by its getter; the
 * name hook is called through temporaryNameAppeared. Left at their defaults, they change nothing a
 * save does.
 */
#include "platform/save_test_hooks.h"

namespace platform::testhooks {

namespace {
std::function<void(const std::string&)> onTemporaryName;
bool everyProcessEnded = false;
std::optional<std::size_t> killAfter;
} // namespace

void setOnTemporaryName(std::function<void(const std::string&)> hook) { onTemporaryName = std::move(hook); }

void temporaryNameAppeared(const std::string& path)
{
    // An empty function stands for no hook, and the call does nothing.
    if (onTemporaryName)
        onTemporaryName(path);
}

void setEveryProcessTakenForEnded(bool taken) { everyProcessEnded = taken; }
bool everyProcessTakenForEnded() { return everyProcessEnded; }

void setKillWriteInPlaceAfter(std::optional<std::size_t> bytes) { killAfter = bytes; }
std::optional<std::size_t> killWriteInPlaceAfter() { return killAfter; }

} // namespace platform::testhooks
