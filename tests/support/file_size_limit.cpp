/*
 * Lowers the soft file-size limit while the object lives; the destructor restores the saved limit
 * and SIGXFSZ handler.
 */
#include "support/file_size_limit.h"

namespace testsupport {

FileSizeLimit::FileSizeLimit(std::uintmax_t bytes)
{
    // Ignored so a write past the limit fails rather than ending the process.
    m_oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    if (getrlimit(RLIMIT_FSIZE, &m_old) != 0)
        return;
    rlimit limit = m_old;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    m_ok = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    if (m_ok)
        setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldSignal);
}

} // namespace testsupport
