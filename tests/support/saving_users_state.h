#pragma once
// The state folder of the user a test saves as: its own, and nobody's when the test runs
// as root and saves with an ordinary user's rights, so that saves written in place may
// keep their recovery copies there. XDG_STATE_HOME points into it while it lives.
#include "support/temp_folder.h"
#include "support/user_rights.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace testsupport {

class SavingUsersState {
public:
    SavingUsersState()
    {
        if (const char* was = std::getenv("XDG_STATE_HOME"))
            m_before = was;
        m_wasSet = std::getenv("XDG_STATE_HOME") != nullptr;
        if (runningAsRoot() && ::chown(m_folder.path().c_str(), NobodyId, NobodyId) != 0)
            ADD_FAILURE() << "cannot give " << m_folder.path() << " to nobody";
        ::setenv("XDG_STATE_HOME", m_folder.path().c_str(), 1);
    }
    ~SavingUsersState()
    {
        if (m_wasSet)
            ::setenv("XDG_STATE_HOME", m_before.c_str(), 1);
        else
            ::unsetenv("XDG_STATE_HOME");
    }
    SavingUsersState(const SavingUsersState&) = delete;
    SavingUsersState& operator=(const SavingUsersState&) = delete;

    std::string recoveryFolder() const { return m_folder.path() + "marrowin/recovery/"; }
    // The recovery copy kept there for a file named `name`: the one file named after it
    // ("" when there is none, or more than one).
    std::string recoveryCopyOf(const std::string& name) const
    {
        std::string found;
        int count = 0;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(recoveryFolder(), error))
            if (entry.path().filename().string().starts_with(name + "~") && ++count == 1)
                found = entry.path().string();
        return count == 1 ? found : std::string();
    }

private:
    TempFolder m_folder;
    std::string m_before;
    bool m_wasSet = false;
};

} // namespace testsupport
