#include "analyzer/engine/nc_block.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vork {

namespace {

bool isAsciiLetter(unsigned char c)
{
    const unsigned folded = (c | 0x20u) - 'a';
    return c < 0x80 && folded < 26;
}

} // namespace

// Address words never stand letter to letter, so most blocks are told apart by that.
// Every block is asked, and most hold none, so the bytes are looked at eight at a time.
bool mayHoldStatement(std::string_view text)
{
    static_assert(std::endian::native == std::endian::little, "the first byte is the lowest");
    constexpr std::uint64_t Ones = 0x0101010101010101;
    constexpr std::uint64_t High = 0x8080808080808080;
    const char* p = text.data();
    const char* const end = p + text.size();
    bool previousLetter = false;
    for (; end - p >= 8; p += 8) {
        std::uint64_t w = 0;
        std::memcpy(&w, p, sizeof w);
        if (w & High)
            return true;
        const std::uint64_t folded = w | 0x20 * Ones; // capitals to small letters
        // Per byte, below 0x80 so no sum carries: high bit set when at least 'a', and when beyond 'z'.
        const std::uint64_t letters = (folded + (0x80 - 'a') * Ones) & ~(folded + (0x80 - 'z' - 1) * Ones) & High;
        const std::uint64_t hashes = w ^ '#' * Ones;
        if (((hashes - Ones) & ~hashes & High) || (letters & letters >> 8) || (previousLetter && (letters & 0x80)))
            return true;
        previousLetter = (letters >> 63) != 0;
    }
    for (; p != end; ++p) {
        const auto u = static_cast<unsigned char>(*p);
        const bool letter = isAsciiLetter(u);
        if ((letter && previousLetter) || u == '#' || u >= 0x80)
            return true;
        previousLetter = letter;
    }
    return false;
}

bool NCBlock::makeIndex() const
{
    if (m_text.size() > MaxIndexed)
        return false;
    m_present = m_unsure = 0;
    const char* text = m_text.data();
    const std::size_t size = m_text.size();
#if defined(__SSE2__)
    // Sixteen characters at a time: a bit for each capital among them, and only those
    // (a handful in a block of digits) are looked at one by one. The last few are looked
    // at in the last sixteen of the block, or in a zeroed copy of a shorter block, so that
    // nothing past the text is read. A block of nothing but capitals and number
    // characters holds a statement just where two capitals meet; any other block is
    // asked again as a whole.
    const __m128i a = _mm_set1_epi8('A');
    const __m128i z = _mm_set1_epi8(static_cast<char>(Letters - 1));
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    unsigned others = 0; // bytes neither capitals nor number characters, in any chunk
    unsigned meeting = 0; // capitals next to capitals
    unsigned previousCapital = 0;
    // The sixteen bytes from `chunk`, of which those from the `skip`-th on stand at `at`..
    const auto look = [&](const char* chunk, std::size_t at, unsigned skip) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk));
        const __m128i fromA = _mm_sub_epi8(bytes, a);
        auto capitals = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(fromA, z), fromA))) >> skip;
        const __m128i fromZero = _mm_sub_epi8(bytes, zero);
        const __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(fromZero, nine), fromZero);
        const __m128i signs = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.')),
                                                        _mm_cmpeq_epi8(bytes, _mm_set1_epi8('-'))),
                                           _mm_cmpeq_epi8(bytes, _mm_set1_epi8('+')));
        const __m128i blanks = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                                            _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')));
        const auto words =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(digits, signs), blanks))) >> skip;
        const std::size_t count = std::min<std::size_t>(size - at, 16);
        const unsigned inText = count < 16 ? (1u << count) - 1 : 0xFFFF;
        others |= ~(words | capitals) & inText;
        meeting |= capitals & (capitals << 1 | previousCapital);
        previousCapital = capitals >> 15 & 1;
        for (; capitals != 0; capitals &= capitals - 1)
            note(at + static_cast<std::size_t>(std::countr_zero(capitals)));
    };
    std::size_t at = 0;
    for (; size - at >= 16; at += 16)
        look(text + at, at, 0);
    if (at < size) {
        if (size >= 16) {
            look(text + size - 16, at, static_cast<unsigned>(at - (size - 16)));
        } else {
            alignas(16) char tail[16] = {};
            std::memcpy(tail, text, size);
            look(tail, 0, 0);
        }
    }
    m_wordsOnly = others == 0;
    m_mayHoldStatement = m_wordsOnly ? meeting != 0 : vork::mayHoldStatement(m_text);
#else
    m_wordsOnly = true;
    for (std::size_t at = 0; at < size; ++at) {
        note(at);
        m_wordsOnly = m_wordsOnly && (isNumberCharacter(text[at]) || static_cast<unsigned char>(text[at] - 'A') < Letters);
    }
    m_mayHoldStatement = vork::mayHoldStatement(m_text);
#endif
    m_statementNoted = true;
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

void NCBlock::settle(unsigned letter) const
{
    const std::uint32_t bit = std::uint32_t{1} << letter;
    const std::size_t at = m_text.find(static_cast<char>('A' + letter), m_first[letter]);
    if (at == npos)
        m_present &= ~bit;
    else
        m_first[letter] = static_cast<Position>(at);
    m_unsure &= ~bit;
}

void NCBlock::keepIndex() const
{
    m_statementNoted = false;
}

bool NCBlock::mayHoldStatement() const
{
    return indexed() && m_statementNoted ? m_mayHoldStatement : vork::mayHoldStatement(m_text);
}

void NCBlock::blank(std::size_t from, std::size_t to)
{
    to = std::min(to, m_text.size());
    if (from >= to)
        return;
    for (std::size_t at = from; at < to; ++at) // a word or two: no call
        m_text[at] = ' ';
    if (!m_indexed)
        return;
    // A letter first found in the blanks is now first found after them, if at all.
    for (std::uint32_t letters = m_present; letters != 0; letters &= letters - 1) {
        const auto letter = static_cast<unsigned>(std::countr_zero(letters));
        if (m_first[letter] >= from && m_first[letter] < to) {
            m_first[letter] = static_cast<Position>(to);
            m_unsure |= std::uint32_t{1} << letter;
        }
    }
    keepIndex();
}

void NCBlock::eraseParts(const std::vector<Part>& parts)
{
    if (parts.empty())
        return;
    const std::size_t size = m_text.size();
    const auto cut = [&](std::size_t at) { return std::min(at, size); };
    if (m_indexed) {
        // Each position moves back by what went before it; a letter first found in a
        // part taken out is first found after the part, if at all. The parts are taken
        // from the last: a position a part moves stays after the parts before it.
        for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
            const std::size_t start = cut(part->first), end = cut(part->second);
            for (std::uint32_t letters = m_present; letters != 0; letters &= letters - 1) {
                const auto letter = static_cast<unsigned>(std::countr_zero(letters));
                const std::size_t at = m_first[letter];
                if (at >= end) {
                    m_first[letter] = static_cast<Position>(at - (end - start));
                } else if (at >= start) {
                    m_first[letter] = static_cast<Position>(start);
                    m_unsure |= std::uint32_t{1} << letter;
                }
            }
        }
        keepIndex();
    }
    std::size_t kept = cut(parts.front().first);
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const std::size_t start = cut(parts[k].second);
        const std::size_t end = k + 1 < parts.size() ? cut(parts[k + 1].first) : size;
        if (start < end) {
            std::memmove(m_text.data() + kept, m_text.data() + start, end - start); // not a byte at a time
            kept += end - start;
        }
    }
    m_text.resize(std::min(kept, size));
}

} // namespace vork
