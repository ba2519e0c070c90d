#include "analyzer/engine/nc_block.h"

#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vork {

bool NCBlock::makeIndex() const
{
    if (m_text.size() > MaxIndexed)
        return false;
    m_present = 0;
    const char* text = m_text.data();
    const std::size_t size = m_text.size();
#if defined(__SSE2__)
    // Sixteen characters at a time: a bit for each capital among them, and only those
    // (a handful in a block of digits) are looked at one by one. The last few go
    // through a zeroed copy, so that nothing past the text is read.
    const __m128i a = _mm_set1_epi8('A');
    const __m128i z = _mm_set1_epi8(static_cast<char>(Letters - 1));
    for (std::size_t at = 0; at < size; at += 16) {
        alignas(16) char tail[16] = {};
        const char* chunk = text + at;
        if (size - at < 16) {
            std::memcpy(tail, chunk, size - at);
            chunk = tail;
        }
        const __m128i fromA = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk)), a);
        auto capitals = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(fromA, z), fromA)));
        for (; capitals != 0; capitals &= capitals - 1)
            note(at + static_cast<std::size_t>(std::countr_zero(capitals)));
    }
#else
    for (std::size_t at = 0; at < size; ++at)
        note(at);
#endif
    m_indexed = true;
    return true;
}

// The character at `at` in the index, when it is a capital seen there first.
void NCBlock::note(std::size_t at) const
{
    const unsigned letter = static_cast<unsigned char>(m_text[at]) - 'A';
    if (letter < Letters && !(m_present >> letter & 1)) {
        m_present |= std::uint32_t{1} << letter;
        m_first[letter] = static_cast<Position>(at);
    }
}

} // namespace vork
