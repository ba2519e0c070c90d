#include "analyzer/engine/nc_input.h"

#include "analyzer/engine/machine_setup.h"
#include "analyzer/engine/run_services.h"
#include "analyzer/engine/run_state.h"
#include "math/engine/mathlib.h"
#include "platform/numbers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

// Address words: finding a word in a block and reading its number in the machine's format.

namespace vork {

namespace {

constexpr std::size_t MaxAddressLength = 80;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Digits beyond these change no double: more integer digits are out of its range, more
// fraction digits are below its precision.
constexpr std::size_t MaxIntegerDigits = 310;
constexpr std::size_t MaxFractionDigits = 400;

// The number a cleaned word text stands for: the longest start of it that reads as a
// number ("1.2.3" gives 1.2), or 0. Only a sign, digits, one point and digits can read,
// so that start is found in one pass, and digits that cannot change the value are left
// out before converting: a word of any length costs time in proportion to its length.
double convertNumberText(const std::string& text)
{
    std::size_t n = 0;
    if (n < text.size() && (text[n] == '-' || text[n] == '+'))
        ++n;
    std::string start = text.substr(0, n);
    while (n + 1 < text.size() && text[n] == '0' && isDigit(text[n + 1]))
        ++n; // leading zeros say nothing
    const std::size_t integerStart = n;
    while (n < text.size() && isDigit(text[n]))
        ++n;
    start.append(text, integerStart, std::min(n - integerStart, MaxIntegerDigits));
    if (n < text.size() && text[n] == '.') {
        const std::size_t point = n;
        for (++n; n < text.size() && isDigit(text[n]);)
            ++n;
        if (point - integerStart <= MaxIntegerDigits) // the integer digits were kept whole
            start.append(text, point, std::min(n - point, MaxFractionDigits + 1));
    }
    for (std::size_t length = start.size(); length > 0; --length) // "-", "-." read as nothing
        if (const auto v = platform::parseReal(std::string_view(start).substr(0, length)))
            return *v;
    return 0.0;
}

// The end of the number text that starts at `from`.
std::size_t numberTextEnd(const std::string& block, std::size_t from)
{
    while (from < block.size() && isNumberCharacter(block[from]))
        ++from;
    return from;
}

// A word's number written plainly, as most are: blanks, a "-", digits with at most one
// point, and blanks, in that order, each part optional but the digits.
struct PlainNumber {
    bool negative = false;
    bool point = false;
    std::uint64_t digits = 0; // all digits, the point left out
    int integerDigits = 0;
    int fractionDigits = 0;

    // The value in a format, when a double holds it with one exact multiplication or
    // division by a power of ten: that is correctly rounded, as the general reading is.
    // In formats 1 to 3 the point is read as not there.
    std::optional<double> value(int format, int left, int right) const
    {
        static constexpr double PowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        constexpr int MaxExactPower = 22;
        int power = 0; // the value is digits x 10^power
        if (format == FormatDecimal)
            power = -fractionDigits;
        else if (format == FormatLeading)
            power = left - (integerDigits + fractionDigits);
        else
            power = -right;
        if (power < -MaxExactPower || power > MaxExactPower)
            return std::nullopt;
        const double whole = static_cast<double>(digits);
        const double v = power < 0 ? whole / PowersOfTen[-power] : whole * PowersOfTen[power];
        return negative ? -v : v;
    }
};

// Reads digits from `p` on into `digits`; the count read. A string's text ends in a NUL,
// which is no digit, so no end needs comparing.
inline int readDigits(const char*& p, std::uint64_t& digits)
{
    const char* const start = p;
    for (unsigned d; (d = static_cast<unsigned char>(*p) - unsigned{'0'}) <= 9; ++p)
        digits = digits * 10 + d; // overflow is caught by the count
    return static_cast<int>(p - start);
}

inline void skipBlanks(const char*& p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
}

// The number text that starts at `from`, read in the same pass that finds its end, when it
// is written plainly and its digits form an integer a double holds exactly. Anything else
// (blanks inside it, a "+", more signs or points) is left to the general reading. The
// text's closing NUL ends every part of it as the end of the text would; a NUL inside
// the text ends it there, as any character that is no number character does.
std::optional<PlainNumber> readPlainNumber(const std::string& block, std::size_t from)
{
    constexpr std::uint64_t MaxExactInteger = std::uint64_t{1} << 53;
    constexpr unsigned MaxDigitsWithoutOverflow = 19;
    const char* p = block.c_str() + from;
    PlainNumber n;
    skipBlanks(p);
    if (*p == '-') {
        n.negative = true;
        ++p;
    }
    n.integerDigits = readDigits(p, n.digits);
    if (*p == '.') {
        n.point = true;
        ++p;
        n.fractionDigits = readDigits(p, n.digits);
    }
    skipBlanks(p);
    if (isNumberCharacter(*p))
        return std::nullopt; // more of the number follows
    const auto count = static_cast<unsigned>(n.integerDigits + n.fractionDigits);
    if (count - 1 >= MaxDigitsWithoutOverflow || n.digits > MaxExactInteger)
        return std::nullopt; // no digits, or too many for the quick reading
    return n;
}

// Addresses whose numbers have no fraction: mixed formats read them as written.
bool isWholeNumberLetter(char letter)
{
    switch (letter) {
    case 'D': case 'G': case 'H': case 'M': case 'N': case 'S': case 'T': return true;
    default: return false;
    }
}

} // namespace

void NCInput::readWordValue(std::string_view address, int format, int left, int right)
{
    if (address.size() > MaxAddressLength)
        address = address.substr(0, MaxAddressLength);
    // The block's index answers, however many addresses are looked for.
    const std::size_t at = address.empty() ? NCBlock::npos : m_state.Block.find(address);
    if (at == NCBlock::npos)
        m_state.WordFound = false; // the most common answer, given without a call
    else
        readWordAt(at, address[0], format, left, right);
}

int NCInput::effectiveFormat(char letter, int format, bool point) const
{
    if (m_setup.I(105) == 0 && !isWholeNumberLetter(letter) && format == FormatDecimal && !point)
        format = FormatTrailing;
    if (format < FormatDecimal || format > FormatLeadingTrailing)
        format = FormatDecimal;
    return format;
}

void NCInput::readWordAt(std::size_t at, char letter, int format, int left, int right)
{
    TRunState& s = m_state;
    s.WordFound = at != std::string::npos;
    if (!s.WordFound)
        return;
    const std::size_t from = at + 1;
    const std::string& block = s.Block;
    if (const auto plain = readPlainNumber(block, from)) {
        const int plainFormat = effectiveFormat(letter, format, plain->point);
        if (plainFormat == FormatDecimal || !plain->point) {
            if (const auto value = plain->value(plainFormat, std::clamp(left, 0, 15), std::clamp(right, 0, 15))) {
                s.WordValue = *value;
                return;
            }
        }
    }

    readWordText(from, letter, format, left, right);
}

// The general reading of a word's number text, for every text however written. A
// function of its own, so that the quick reading keeps no room for a text.
void NCInput::readWordText(std::size_t from, char letter, int format, int left, int right)
{
    TRunState& s = m_state;
    const std::string& block = s.Block;
    std::string text = block.substr(from, numberTextEnd(block, from) - from);
    left = std::clamp(left, 0, 15);
    right = std::clamp(right, 0, 15);
    format = effectiveFormat(letter, format, text.find('.') != std::string::npos);
    StripBlanks(text);
    if (const std::size_t plus = text.find('+'); plus != std::string::npos)
        text.erase(plus, 1);
    if (format != FormatDecimal) {
        if (const std::size_t dot = text.find('.'); dot != std::string::npos) {
            s.BadFormatLetter = letter;
            text.erase(dot, 1);
            ++s.NCErrorCount;
            if (m_services.errors)
                m_services.errors->ReportNCError(8);
        }
    }
    bool negative = false;
    if (const std::size_t minus = text.find('-'); minus != std::string::npos) {
        text.erase(minus, 1);
        negative = true;
    }
    if (text.empty()) {
        s.WordValue = 0.0;
        return;
    }
    if (format == FormatLeading) {
        if (text.size() <= static_cast<std::size_t>(left))
            text.append(static_cast<std::size_t>(left) - text.size(), '0');
        text.insert(static_cast<std::size_t>(left), ".");
    } else if (format != FormatDecimal) {
        if (text.size() <= static_cast<std::size_t>(right))
            text.insert(0, static_cast<std::size_t>(right) + 1 - text.size(), '0');
        text.insert(text.size() - static_cast<std::size_t>(right), ".");
    }
    if (text.front() == '.')
        text.insert(0, "0");
    if (text.back() == '.')
        text.push_back('0');
    const double value = convertNumberText(text);
    s.WordValue = negative ? -value : value;
}

void NCInput::readCoordinateWord(std::string_view address)
{
    const auto [left, right] = coordinateDigits();
    readWordValue(address, m_setup.I(61), left, right);
}

void NCInput::readCoordinateWordAt(std::size_t at, char letter)
{
    const auto [left, right] = coordinateDigits();
    readWordAt(at, letter, m_setup.I(61), left, right);
}

std::pair<int, int> NCInput::coordinateDigits() const
{
    return m_state.Metric ? std::pair{m_setup.I(64), m_setup.I(65)} : std::pair{m_setup.I(62), m_setup.I(63)};
}

namespace {

// The end of the G word that starts at `g`: the "G" and the signs and digits after it.
std::size_t gWordEnd(const std::string& block, std::size_t g)
{
    std::size_t end = g + 1;
    while (end < block.size() && (isDigit(block[end]) || block[end] == '+' || block[end] == '-'))
        ++end;
    return end;
}

} // namespace

void NCInput::StripGWord()
{
    NCBlock& b = m_state.Block;
    const std::size_t g = b.find('G');
    if (g != NCBlock::npos)
        b.erase(g, gWordEnd(b, g) - g);
}

bool NCInput::ReadGWords(GWordHandler apply, bool firstOnly)
{
    TRunState& s = m_state;
    NCBlock& b = s.Block;
    // Each word read is blanked where it stands and the blanks are taken out once at the
    // end, so a block of any number of G words is read in one pass. Blanks read as
    // nothing inside a number, so the words read meanwhile come out as after deleting.
    // A word is blanked only when another is handed on after it; the last goes with the
    // others at the end.
    std::vector<NCBlock::Part>& blanked = m_blankedGWords; // in the order of the block
    blanked.clear();
    bool compact = true;
    std::size_t from = 0; // no G word is left before this position
    NCBlock::Part unblanked{0, 0}; // the word read last, still standing
    for (;;) {
        readWordAt(b.find('G', from), 'G', FormatDecimal, 2, 2);
        if (!s.WordFound || !(std::fabs(s.WordValue) < 2147483647.0))
            break;
        b.blank(unblanked.first, unblanked.second);
        unblanked = {0, 0};
        const int errors = s.NCErrorCount;
        if (!apply(s.WordValue))
            return false;
        if (s.NCErrorCount != errors) {
            // A report may have put the raw block back: go on from its first G word,
            // and leave the blanks in (they read as nothing).
            compact = false;
            from = 0;
        }
        const std::size_t g = b.find('G', from);
        if (g == NCBlock::npos)
            break;
        from = gWordEnd(b, g);
        unblanked = {g, from};
        if (compact)
            blanked.emplace_back(g, from);
        if (firstOnly)
            break;
    }
    if (compact)
        b.eraseParts(blanked);
    else
        b.blank(unblanked.first, unblanked.second);
    return true;
}

} // namespace vork
