#include "platform/gathered_writes.h"

#include <algorithm>

namespace platform {

void GatheredWrites::unbuffer(std::FILE* file)
{
    std::setvbuf(file, nullptr, _IONBF, 0);
}

void GatheredWrites::grow(std::size_t held)
{
    // A block and a piece or two more: a piece that fills a block is held before it goes.
    m_bytes.resize(std::max(held, BlockBytes + 1024));
}

bool GatheredWrites::handOver(std::FILE* file)
{
    const std::size_t held = m_held;
    m_held = 0;
    return held == 0 || std::fwrite(m_bytes.data(), 1, held, file) == held;
}

} // namespace platform
