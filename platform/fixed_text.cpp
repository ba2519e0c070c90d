#include "platform/fixed_text.h"

#include "platform/numbers.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <string_view>

namespace platform {

namespace {

__extension__ typedef unsigned __int128 Wide;

constexpr std::uint64_t pow5(int n) { return n == 0 ? 1 : 5 * pow5(n - 1); }
constexpr std::uint64_t pow10(int n) { return n == 0 ? 1 : 10 * pow10(n - 1); }

constexpr int MaxFastDecimals = 12;
constexpr int Significant = 15;

constexpr std::uint64_t PowersOfFive[] = {
    pow5(0),  pow5(1),  pow5(2),  pow5(3),  pow5(4),  pow5(5),  pow5(6),  pow5(7),  pow5(8),  pow5(9),
    pow5(10), pow5(11), pow5(12), pow5(13), pow5(14), pow5(15), pow5(16), pow5(17), pow5(18), pow5(19),
    pow5(20), pow5(21), pow5(22), pow5(23), pow5(24), pow5(25), pow5(26), pow5(27)};
static_assert(std::size(PowersOfFive) == MaxFastDecimals + Significant + 1);

constexpr std::uint64_t PowersOfTen[] = {pow10(0),  pow10(1),  pow10(2),  pow10(3),  pow10(4),  pow10(5),  pow10(6),
                                         pow10(7),  pow10(8),  pow10(9),  pow10(10), pow10(11), pow10(12), pow10(13),
                                         pow10(14), pow10(15), pow10(16), pow10(17), pow10(18), pow10(19)};
constexpr double DoublePowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12};

// Room for the widest text written here (a sign and 20 digits, or a sign, 16 digits and
// the point) with the blanks of a usual column before it, so that a field is one append.
constexpr std::size_t FieldBuffer = 96;

constexpr char DigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                               "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                               "8081828384858687888990919293949596979899";

// Writes the last `count` digits of n backwards from `end`, two at a time, and drops them
// from n; returns the first digit written.
template <typename Unsigned>
char* writeLastDigits(char* end, Unsigned& n, int count)
{
    for (; count >= 2; count -= 2) {
        end -= 2;
        std::memcpy(end, DigitPairs + 2 * (n % 100), 2);
        n /= 100;
    }
    if (count != 0) {
        *--end = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    return end;
}

// The number of decimal digits of n, none for 0.
int digitCount(std::uint64_t n)
{
    // bit_width * log10(2), one short at most below each power of ten.
    const int guess = static_cast<int>((std::bit_width(n) * 1233) >> 12);
    return guess + (n >= PowersOfTen[guess] ? 1 : 0);
}

// Writes the digits of n backwards from `end`; returns the first digit.
char* writeDigits(char* end, std::uint64_t n) { return writeLastDigits(end, n, std::max(1, digitCount(n))); }

// Writes n / 10^decimals with `decimals` decimals backwards from `end`; returns the first
// character.
template <typename Unsigned>
char* writeFixedDigits(char* end, Unsigned n, int decimals)
{
    if (decimals > 0) {
        end = writeLastDigits(end, n, decimals);
        *--end = '.';
    }
    return writeLastDigits(end, n, std::max(1, digitCount(n)));
}

constexpr char Blanks[] = "                                ";
constexpr std::size_t FewBlanks = sizeof Blanks - 1;

// Appends the text [first, end) right-aligned in `width`, in one piece when the blanks are
// few: `first` lies in `buffer` with room for them before it.
void appendField(std::string& out, const char* buffer, char* first, const char* end, int width)
{
    const auto length = static_cast<std::size_t>(end - first);
    if (width > 0 && static_cast<std::size_t>(width) > length) {
        const std::size_t blanks = static_cast<std::size_t>(width) - length;
        if (blanks <= FewBlanks && FewBlanks <= static_cast<std::size_t>(first - buffer)) {
            std::memcpy(first - FewBlanks, Blanks, FewBlanks); // a fixed size copies inline
            first -= blanks;
        } else {
            out.append(blanks, ' ');
        }
    }
    out.append(first, static_cast<std::size_t>(end - first));
}

// formatFixed rounds |value| * 10^decimals = A first to 15 significant digits (ties to
// even, on the exact binary value), then half away from zero to a whole number. With t
// digits of A after the point kept by the first rounding (t = 15 - the whole digits of A,
// at most 15), that is A rounded down, plus one when its fraction reaches
//     0.5 - 0.5 * 10^-t
// (for t = 0: beyond one half, or exactly one half with the whole part odd). The first
// rounding's ties cannot tip the second one: that would take a fraction of exactly 0.45.
constexpr double RoundUpFrom[] = {0.5,          0.5 - 0.5e-1,  0.5 - 0.5e-2,  0.5 - 0.5e-3,  0.5 - 0.5e-4,
                                  0.5 - 0.5e-5, 0.5 - 0.5e-6,  0.5 - 0.5e-7,  0.5 - 0.5e-8,  0.5 - 0.5e-9,
                                  0.5 - 0.5e-10, 0.5 - 0.5e-11, 0.5 - 0.5e-12, 0.5 - 0.5e-13, 0.5 - 0.5e-14,
                                  0.5 - 0.5e-15};

// The rounding above done exactly in integers for 0.4 <= A < 10^15 and decimals at most
// 12. With |value| = M * 2^E (M < 2^53), the first rounding is that of
// M * 5^(decimals + t) * 2^(E + decimals + t) to a whole number: a product below 2^116 and
// a right shift by 2 to 70 places. Dividing that by 10^t rounds it half away from zero.
std::uint64_t roundScaledExactly(double value, int decimals)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int exponent = static_cast<int>((bits >> 52) & 0x7ff) - 1075; // a normal number
    const Wide a = static_cast<Wide>(mantissa) * PowersOfFive[decimals];
    const auto whole = static_cast<std::uint64_t>(a >> -(exponent + decimals)); // a shift of 1..82
    const int t = Significant - digitCount(whole);
    const Wide product = static_cast<Wide>(mantissa) * PowersOfFive[decimals + t];
    const int shift = -(exponent + decimals + t);
    auto digits = static_cast<std::uint64_t>(product >> shift);
    const Wide rest = product & ((Wide{1} << shift) - 1);
    const Wide half = Wide{1} << (shift - 1);
    if (rest > half || (rest == half && (digits & 1) != 0))
        ++digits;
    return (digits + PowersOfTen[t] / 2) / PowersOfTen[t];
}

// |value| * 10^decimals rounded as formatFixed rounds it, when the value is finite,
// decimals at most 12 and the scaled magnitude below 10^15; false otherwise.
//
// The product in doubles is within A * 2^-53 of A, and its fraction is exact, so unless
// that fraction lies within the margin below of where rounding up starts, comparing it
// decides (also when the product and A lie either side of a whole number: the fraction is
// then near 0 or 1, far from the threshold). The rare values near it are done exactly.
bool roundScaled(double value, int decimals, std::uint64_t& result)
{
    if (decimals < 0 || decimals > MaxFastDecimals)
        return false;
    const double scaled = std::fabs(value) * DoublePowersOfTen[decimals];
    if (!(scaled < 1e15)) // NaN, infinities and the wide values
        return false;
    const auto whole = static_cast<std::uint64_t>(scaled);
    const double fraction = scaled - static_cast<double>(whole);
    const double threshold = RoundUpFrom[Significant - digitCount(whole)];
    if (std::fabs(fraction - threshold) > scaled * 0x1p-52 + 0x1p-50)
        result = whole + (fraction > threshold ? 1 : 0);
    else
        result = roundScaledExactly(value, decimals); // here A > 0.4
    return true;
}

} // namespace

void appendRight(std::string& out, std::string_view text, int width)
{
    if (width > 0 && static_cast<std::size_t>(width) > text.size())
        out.append(static_cast<std::size_t>(width) - text.size(), ' ');
    out.append(text);
}

void appendInt(std::string& out, std::int64_t value, int width)
{
    char buffer[FieldBuffer];
    char* end = buffer + sizeof buffer;
    const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    char* first = writeDigits(end, magnitude);
    if (value < 0)
        *--first = '-';
    appendField(out, buffer, first, end, width);
}

void appendFixed(std::string& out, double value, int width, int decimals)
{
    std::uint64_t n = 0;
    if (!roundScaled(value, decimals, n)) {
        appendRight(out, formatFixed(value, decimals), width);
        return;
    }
    const bool negative = std::signbit(value) && n != 0;
    char buffer[FieldBuffer];
    char* end = buffer + sizeof buffer;
    // Most numbers fit 32 bits, whose division by 100 is cheaper.
    char* first = n <= UINT32_MAX ? writeFixedDigits(end, static_cast<std::uint32_t>(n), decimals)
                                  : writeFixedDigits(end, n, decimals);
    if (negative)
        *--first = '-';
    appendField(out, buffer, first, end, width);
}

std::string fixedText(double value, int decimals)
{
    std::string out;
    appendFixed(out, value, 0, decimals);
    return out;
}

} // namespace platform
