#pragma once
// The block being interpreted. The interpreter looks for a score of address letters in
// every block, most of them absent, and edits the block in place between the looks
// (used G words go, a rapid string is cut out, an error report puts the raw line back).
// So the block keeps an index of where each capital letter first occurs, made in one
// pass over the block at the first look after a change. Every change goes through this
// class and drops the index, or, for blanks put in and parts taken out, moves its
// positions with the text: a look never sees an index older than the text. Other
// characters are searched for, unless the pass found the block to hold nothing but
// capitals and number characters.
#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vork {

// The characters a word's number text is made of: blanks, signs, the point and digits.
inline bool isNumberCharacter(char c)
{
    return (c >= '0' && c <= '9') || c == ' ' || c == '.' || c == '-' || c == '+' || c == '\t';
}

// Whether a text may hold a macro statement or a variable: two letters in a row, a "#"
// or a byte beyond ASCII (a letter or not as the locale says).
bool mayHoldStatement(std::string_view text);

class NCBlock {
public:
    static constexpr std::size_t npos = std::string::npos;
    using Part = std::pair<std::size_t, std::size_t>; // [first, second)

    NCBlock() = default;
    // Assignments keep the text's storage: a block a line is read into next needs none.
    NCBlock& operator=(const std::string& text)
    {
        m_text = text;
        m_indexed = false;
        return *this;
    }
    NCBlock& operator=(std::string&& text)
    {
        m_text = std::move(text);
        m_indexed = false;
        return *this;
    }
    NCBlock& operator=(const char* text)
    {
        m_text = text;
        m_indexed = false;
        return *this;
    }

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
        if (!indexed())
            return m_text.find(c, from);
        if (letter >= Letters)
            return m_wordsOnly && !isNumberCharacter(c) ? npos : m_text.find(c, from);
        if (m_unsure >> letter & 1)
            settle(letter);
        if (!(m_present >> letter & 1))
            return npos;
        const std::size_t first = m_first[letter];
        return first >= from ? first : m_text.find(c, from);
    }
    // Where `part` first occurs from `from` on; an empty part is found at `from`. A part
    // with a capital the block does not hold is not searched for.
    std::size_t find(std::string_view part, std::size_t from = 0) const
    {
        if (part.empty())
            return m_text.find(part, from);
        const std::size_t first = find(part.front(), from);
        if (first == npos || part.size() == 1)
            return first;
        if (m_indexed) { // made by looking up the first character, unless the block is too long
            for (const char c : part.substr(1)) {
                const unsigned letter = static_cast<unsigned char>(c) - 'A';
                if (letter < Letters && !(m_present >> letter & 1))
                    return npos;
            }
        }
        return m_text.find(part, first);
    }
    std::size_t find(const char* part, std::size_t from = 0) const { return find(std::string_view(part), from); }
    std::size_t find(const std::string& part, std::size_t from = 0) const { return find(std::string_view(part), from); }

    // Whether the block may hold a macro statement (mayHoldStatement), told by the
    // index's pass while no change came after it.
    bool mayHoldStatement() const;

    friend bool operator==(const NCBlock& block, std::string_view text) { return block.m_text == text; }
    friend std::ostream& operator<<(std::ostream& out, const NCBlock& block) { return out << block.m_text; }

    // Changes; each drops the index or moves it with the text.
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
    // Puts blanks over [from, to).
    void blank(std::size_t from, std::size_t to);
    // Takes out the parts, given in the order of the text and apart; a part beyond the
    // end is cut at it.
    void eraseParts(const std::vector<Part>& parts);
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
    static constexpr unsigned Letters = 26;

    // Makes the index when the text changed since the last look: false for a block too
    // long for it, which is searched instead.
    bool indexed() const { return m_indexed || makeIndex(); }
    bool makeIndex() const;
    void note(std::size_t at) const;
    // Finds the first occurrence of a letter whose index entry is only a lower bound.
    void settle(unsigned letter) const;
    // The index's positions follow a change that kept them where they were or moved
    // them; what it noted of statements no longer holds.
    void keepIndex() const;

    std::string m_text;
    mutable std::uint32_t m_present = 0;              // a bit for each letter in the block
    mutable std::uint32_t m_unsure = 0;               // letters whose m_first is only a lower bound
    mutable std::array<Position, Letters> m_first{}; // where it first occurs, for those present
    mutable bool m_wordsOnly = false; // nothing but capitals and number characters
    mutable bool m_statementNoted = false; // m_mayHoldStatement holds for the text
    mutable bool m_mayHoldStatement = false;
    mutable bool m_indexed = false;
};

} // namespace vork
