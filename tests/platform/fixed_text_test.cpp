#include "platform/fixed_text.h"

#include "platform/numbers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace {

// The fields must be exactly the platform's strFixed and strInt, whatever the value.
TEST(FixedText, EdgeCasesMatchThePlatformFields)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {0, -0.0, 0.125, -0.125, 2.675, 1.005, 9.995, -9.995, 0.5, 1.5, 2.5, -2.5,
                             0.0000049999, 0.000005, -0.000004, 0.04999999999999999, 123456.789012, 99999.99999,
                             -999.9999999, 1e12, 1e14 - 0.5, 1e14, 9.99999999, 1e-20, 4e-13, -1e300,
                             std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(), inf,
                             -inf, std::numeric_limits<double>::quiet_NaN(), 123456789012345.5, 0.1000213623046875};
    for (double v : values)
        for (int d : {-1, 0, 1, 2, 3, 5, 12, 13, 20})
            for (int width : {0, 3, 9, 40, 120}) {
                std::string field = "|";
                platform::appendFixed(field, v, width, d);
                EXPECT_EQ(field, "|" + platform::strFixed(v, width, d)) << v << " " << d << " " << width;
            }
    for (std::int64_t v : {std::int64_t{0}, std::int64_t{-42}, std::int64_t{123456}, std::numeric_limits<std::int64_t>::min(),
                           std::numeric_limits<std::int64_t>::max()})
        for (int width : {0, 3, 8, 100}) {
            std::string field = "|";
            platform::appendInt(field, v, width);
            EXPECT_EQ(field, "|" + platform::strInt(v, width)) << v << " " << width;
        }
    for (int width = 0; width <= 130; ++width) {
        std::string field = "|";
        platform::appendFixed(field, -12.5, width, 3);
        platform::appendInt(field, -7, width);
        EXPECT_EQ(field, "|" + platform::strFixed(-12.5, width, 3) + platform::strInt(-7, width)) << width;
    }
    std::string text = "x";
    platform::appendRight(text, "abc", 5);
    platform::appendRight(text, "abcdef", 2);
    EXPECT_EQ(text, "x  abcabcdef");
}

// The fields round in doubles, or in integers where that is too close to call; the
// platform's text goes through 15 significant digits. They could differ only near where
// rounding up starts (one half of the last decimal, or a little below where the 15-digit
// rounding reaches it) or near a half of the 16th significant digit, so the sample crowds
// there.
TEST(FixedText, MatchesThePlatformNearEveryKindOfTie)
{
    std::mt19937_64 random(7);
    // A positive double a few representable steps away.
    const auto nudged = [&](double v, std::uint64_t steps) {
        return std::bit_cast<double>(std::bit_cast<std::uint64_t>(v) + random() % (2 * steps + 1) - steps);
    };
    const auto unit = [&] { return std::ldexp(static_cast<double>(random() >> 11), -53); };
    for (int i = 0; i < 200000; ++i) {
        const int d = static_cast<int>(random() % 14);
        double v = 0;
        const int kind = i % 16;
        if (kind < 5) { // halves of the last decimal, of every magnitude, and their neighbours
            const double tenth = std::pow(10.0, d);
            const double k = std::floor(unit() * std::pow(10.0, static_cast<int>(random() % 17) - 2) * tenth);
            v = nudged((k + 0.5) / tenth, 40);
        } else if (kind < 9) { // where the 15-digit rounding reaches one half of the last decimal
            const double k = std::floor(unit() * std::pow(10.0, static_cast<int>(random() % 15)));
            const int t = 15 - (k < 1 ? 0 : static_cast<int>(std::log10(k)) + 1);
            v = nudged((k + 0.5 - 0.5 * std::pow(10.0, -t)) / std::pow(10.0, d), 40);
        } else if (kind < 11) { // 16 significant digits: the 15-digit rounding decides
            v = nudged(static_cast<double>(random() % 9'000'000'000'000'000 + 1'000'000'000'000'000) /
                           std::pow(10.0, static_cast<int>(random() % 30)),
                       4);
        } else if (kind < 15) { // short binary fractions: exact ties of either rounding
            v = std::ldexp(static_cast<double>(random() >> (11 + random() % 50)), -static_cast<int>(random() % 70));
        } else { // any bits: huge, tiny, subnormal, infinite, not a number
            v = std::bit_cast<double>(random());
        }
        if (random() & 1)
            v = -v;
        ASSERT_EQ(platform::fixedText(v, d), platform::formatFixed(v, d)) << v << " " << d;
    }
}

} // namespace
