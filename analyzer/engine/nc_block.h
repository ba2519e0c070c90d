#pragma once
// The block being interpreted. The interpreter looks for a score of address letters in
// every block, most of them absent, and edits the block in place between the looks
// (used G words go, a rapid string is cut out, an error report puts the raw line back).
// So the block keeps an index of where each capital letter first occurs, made in one
// pass over the block at the first look after a change; every change goes through this
// class and drops the index, so a look never sees an index older than the text. Other
// characters are searched for.
#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace vork {

class NCBlock {
public:
    static constexpr std::size_t npos = std::string::npos;

    NCBlock() = default;
    NCBlock& operator=(std::string text)
    {
        m_text = std::move(text);
        m_indexed = false;
        return *this;
    }
    NCBlock& operator=(const char* text) { return *this = std::string(text); }

    const std::string& str() const { return m_text; }
    operator const std::string&() const { return m_text; }
    bool empty() const { return m_text.empty(); }
    std::size_t size() const { return m_text.size(); }
    char operator[](std::size_t at) const { return m_text[at]; }
    std::string::const_iterator begin() const { return m_text.begin(); }
    std::string::const_iterator end() const { return m_text.end(); }
    std::string substr(std::size_t at, std::size_t count = npos) const { return m_text.substr(at, count); }

    // Where `c` first occurs from `from` on, npos when it does not.
    std::size_t find(char c, std::size_t from = 0) const
    {
        const unsigned letter = static_cast<unsigned char>(c) - 'A';
        if (letter >= Letters || !indexed())
            return m_text.find(c, from);
        if (!(m_present >> letter & 1))
            return npos;
        const std::size_t first = m_first[letter];
        return first >= from ? first : m_text.find(c, from);
    }
    // Where `part` first occurs from `from` on; an empty part is found at `from`.
    std::size_t find(std::string_view part, std::size_t from = 0) const
    {
        if (part.empty())
            return m_text.find(part, from);
        const std::size_t first = find(part.front(), from);
        return first == npos || part.size() == 1 ? first : m_text.find(part, first);
    }
    std::size_t find(const char* part, std::size_t from = 0) const { return find(std::string_view(part), from); }
    std::size_t find(const std::string& part, std::size_t from = 0) const { return find(std::string_view(part), from); }

    friend bool operator==(const NCBlock& block, std::string_view text) { return block.m_text == text; }
    friend std::ostream& operator<<(std::ostream& out, const NCBlock& block) { return out << block.m_text; }

    // Changes; each drops the index.
    void clear() { *this = std::string(); }
    void erase(std::size_t at, std::size_t count = npos)
    {
        m_text.erase(at, count);
        m_indexed = false;
    }
    // Puts `c` in place of the character at `at`.
    void put(std::size_t at, char c)
    {
        m_text[at] = c;
        m_indexed = false;
    }
    // Any other change: `change` gets the text to edit and its result is returned.
    template <typename Change>
    decltype(auto) edit(Change&& change)
    {
        m_indexed = false;
        return std::forward<Change>(change)(m_text);
    }

private:
    using Position = std::uint16_t;
    static constexpr std::size_t MaxIndexed = 0xFFFF; // longer blocks go without an index

    // Makes the index when the text changed since the last look: false for a block too
    // long for it, which is searched instead.
    bool indexed() const { return m_indexed || makeIndex(); }
    bool makeIndex() const;
    void note(std::size_t at) const;

    std::string m_text;
    static constexpr unsigned Letters = 26;
    mutable std::uint32_t m_present = 0;              // a bit for each letter in the block
    mutable std::array<Position, Letters> m_first{}; // where it first occurs, for those present
    mutable bool m_indexed = false;
};

} // namespace vork
