/*
 * Points HOME and each XDG folder variable into the object's own temporary folder while it lives,
 * recording each variable's earlier value or absence so the destructor can put it back or unset
 * it.
 */
#include "support/own_home.h"

#include <cstdlib>
#include <sys/stat.h>
#include <utility>

namespace testsupport {

OwnHome::OwnHome()
{
    const std::pair<const char*, const char*> folders[] = {
        {"HOME", ""},
        {"XDG_CONFIG_HOME", ".config"},
        {"XDG_DATA_HOME", ".local/share"},
        {"XDG_CACHE_HOME", ".cache"},
        {"XDG_STATE_HOME", ".local/state"},
        // Without one Qt makes /tmp/runtime-<user> and leaves it there.
        {"XDG_RUNTIME_DIR", "run"},
    };
    ::mkdir(m_folder.file("run").c_str(), 0700);
    for (const auto& [name, below] : folders) {
        const char* before = std::getenv(name);
        // wasSet keeps an empty value apart from an unset one, so the destructor unsets only what
        // was absent.
        m_saved.push_back({name, before != nullptr, before ? before : ""});
        ::setenv(name, m_folder.file(below).c_str(), 1);
    }
}

OwnHome::~OwnHome()
{
    for (const Saved& s : m_saved) {
        if (s.wasSet)
            ::setenv(s.name.c_str(), s.value.c_str(), 1);
        else
            ::unsetenv(s.name.c_str());
    }
}

} // namespace testsupport
