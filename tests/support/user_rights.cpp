#include "support/user_rights.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <unistd.h>

namespace testsupport {

bool runningAsRoot() { return ::geteuid() == 0; }

OrdinaryUserRights::OrdinaryUserRights()
{
    if (!runningAsRoot())
        return;
    // The group first: once the user id is nobody's, the group may no longer be changed.
    EXPECT_EQ(::setegid(NobodyId), 0);
    EXPECT_EQ(::seteuid(NobodyId), 0);
    m_dropped = true;
}

OrdinaryUserRights::~OrdinaryUserRights()
{
    if (!m_dropped)
        return;
    EXPECT_EQ(::seteuid(0), 0);
    EXPECT_EQ(::setegid(0), 0);
}

void swapForLink(const std::string& path, const std::string& target)
{
    asOrdinaryUser([&] {
        EXPECT_EQ(std::rename(path.c_str(), (path + ".swapped").c_str()), 0) << path;
        EXPECT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path;
    });
}

} // namespace testsupport
