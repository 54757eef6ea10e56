// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercise/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace solvane {
namespace {

// Tests how numbers are stored and shown: rounding to a real with 40 significant bits, conversion
// to text with up to fifteen digits, and cutting that text to a number of characters. The rounding
// tests derive their values from storedBits through storedUnit, so ties and limits fall exactly
// where the format puts them. The text tests are plain tables of input and expected output. No
// test depends on another.
constexpr int storedBits = 40;
constexpr long double infinity = std::numeric_limits<long double>::infinity();
// A NaN is not equal even to itself, so the tests look at the exception or the text it leads to,
// not at its value.
constexpr long double notANumber = std::numeric_limits<long double>::quiet_NaN();

// One unit in the last stored place of a value in [1, 2).
long double storedUnit()
{
    // One of the 40 bits is the leading 1, which leaves 39 behind the point: the unit is 2 to the
    // power of -39.
    return std::ldexp(1.0L, 1 - storedBits);
}

TEST(SixByteReal, RoundsToFortyBitsWithTiesAwayFromZero)
{
    struct Case {
        const char* name;
        long double value;
        long double stored;
    };
    const long double unit = storedUnit();
    const long double half = unit / 2;
    // Much smaller than half a unit, yet it must survive being added to 1. That takes a long
    // double with more than 60 significant bits; in 53 bits the rows around the tie would all
    // become the tie itself.
    const long double sliver = std::ldexp(1.0L, -60);
    // The first tie tells the rounding modes apart: 1 + half lies between 1, whose last bit is
    // even, and 1 + unit, so rounding to even would give 1. In the carry row no 40-bit value lies
    // between 2 - half and 2, and the tie moves up to the next exponent.
    const std::vector<Case> cases{
        {"zero", 0.0L, 0.0L},
        {"whole number", 86399.0L, 86399.0L},
        {"no mark", 21.0L, 21.0L},
        {"exact binary fraction", 3.5L, 3.5L},
        {"tie goes up, not to even", 1 + half, 1 + unit},
        {"negative tie goes down", -(1 + half), -(1 + unit)},
        {"tie from an odd last bit", 1 + unit + half, 1 + 2 * unit},
        {"just below a tie", 1 + half - sliver, 1.0L},
        {"just above a tie", 1 + half + sliver, 1 + unit},
        {"carry into the next power of two", 2 - half, 2.0L},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(toSixByteReal(row.value), row.stored);
    }
}

TEST(SixByteReal, StoredMarksLieEitherSideOfTheirDecimalValue)
{
    // Evaluated from the left as 380 / 25 = 15.2, which has no exact binary form. Its 40-bit value
    // falls just below 15.2, while 12.8 further down falls just above, so comparing a stored mark
    // with a decimal limit can go either way.
    const SixByteReal fifteenTwo = 20.0L * 19 / 25;
    EXPECT_LT(fifteenTwo.value(), 15.2L);
    EXPECT_GT(fifteenTwo.value(), 15.19999L);
    const SixByteReal twelveEight = 20.0L * 16 / 25;
    EXPECT_GT(twelveEight.value(), 12.8L);
    EXPECT_LT(twelveEight.value(), 12.80001L);
    // Rounding a stored value again must not move it.
    EXPECT_EQ(toSixByteReal(fifteenTwo.value()), fifteenTwo.value());
}

TEST(SixByteReal, AssignmentRoundsLikeConstruction)
{
    SixByteReal stored;
    EXPECT_EQ(stored.value(), 0.0L);
    // Exactly a tie, so the result shows whether assignment rounds at all and in which direction.
    stored = 1 + storedUnit() / 2;
    EXPECT_EQ(stored.value(), 1 + storedUnit());
}

TEST(SixByteReal, ExponentRangeOfEightBits)
{
    const long double smallest = std::ldexp(1.0L, -128);
    // All 40 bits set at the highest exponent, 126.
    const long double largest = std::ldexp(2 - storedUnit(), 126);
    EXPECT_EQ(toSixByteReal(smallest), smallest);
    EXPECT_EQ(toSixByteReal(largest), largest);
    EXPECT_EQ(toSixByteReal(-largest), -largest);
    // Too small becomes zero without an error, whereas too large throws.
    EXPECT_EQ(toSixByteReal(smallest / 2), 0.0L);
    EXPECT_EQ(toSixByteReal(-1e-40L), 0.0L);
    EXPECT_THROW(static_cast<void>(toSixByteReal(std::ldexp(1.0L, 127))), std::overflow_error);
    // At this exponent a unit is 2 to the power of 87, so adding 2 to the power of 86 makes a tie.
    // It rounds up to 2 to the power of 127 and overflows, although the value itself is still
    // below that.
    EXPECT_THROW(static_cast<void>(toSixByteReal(largest + std::ldexp(1.0L, 86))), std::overflow_error);
    EXPECT_THROW(static_cast<void>(toSixByteReal(infinity)), std::overflow_error);
    EXPECT_THROW(static_cast<void>(toSixByteReal(notANumber)), std::overflow_error);
}

TEST(GeneralNumberText, FifteenSignificantDigitsInFixedPoint)
{
    struct Case {
        const char* name;
        long double value;
        const char* withPoint;
        const char* withComma;
    };
    // Digits count from the first one that is not zero: 40 / 3 shows 13 decimals after its two
    // integer digits, 1 / 3 shows 15. Trailing zeros after the point are dropped, and negative
    // zero loses its sign.
    const std::vector<Case> cases{
        {"zero", 0.0L, "0", "0"},
        {"negative zero", -0.0L, "0", "0"},
        {"whole", 20.0L, "20", "20"},
        {"half", 3.5L, "3.5", "3,5"},
        {"negative", -2.25L, "-2.25", "-2,25"},
        {"decimal noise rounded away", 0.1L, "0.1", "0,1"},
        {"repeating fraction", 40.0L / 3, "13.3333333333333", "13,3333333333333"},
        {"below one", 1.0L / 3, "0.333333333333333", "0,333333333333333"},
        {"rounded up in the last digit", 2.0L / 3, "0.666666666666667", "0,666666666666667"},
        {"fifteen integer digits", 123456789012345.0L, "123456789012345", "123456789012345"},
        {"trailing integer zeros kept", 1200.0L, "1200", "1200"},
        {"smallest fixed magnitude", 0.00001L, "0.00001", "0,00001"},
        {"small with digits", 0.000123L, "0.000123", "0,000123"},
        {"time of day", 86399.0L, "86399", "86399"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(generalNumberText(row.value, "."), row.withPoint);
        EXPECT_EQ(generalNumberText(row.value, ","), row.withComma);
    }
}

TEST(GeneralNumberText, ScientificOnlyForFarMagnitudes)
{
    struct Case {
        const char* name;
        long double value;
        const char* text;
    };
    // The form is chosen after rounding: 999999999999999.9 has fifteen integer digits, but rounds
    // to 1 followed by fifteen zeros, one digit too many for fixed point. The exponent has no plus
    // sign and no padding.
    const std::vector<Case> cases{
        {"below 0.00001", 0.0000015L, "1.5E-6"},
        {"negative and tiny", -0.000001L, "-1E-6"},
        {"sixteen integer digits", 1e20L, "1E20"},
        {"rounds to sixteen digits", 999999999999999.9L, "1E15"},
        {"many digits", 1234567890123456.0L, "1.23456789012346E15"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(generalNumberText(row.value, "."), row.text);
    }
    // The separator applies to the scientific form as well.
    EXPECT_EQ(generalNumberText(0.0000015L, ","), "1,5E-6");
}

TEST(GeneralNumberText, NonFiniteValues)
{
    // Non-finite values give a text here, while toSixByteReal throws on them.
    EXPECT_EQ(generalNumberText(notANumber, "."), "NAN");
    EXPECT_EQ(generalNumberText(infinity, "."), "INF");
    EXPECT_EQ(generalNumberText(-infinity, "."), "-INF");
}

TEST(FirstCharacters, CutsWithoutRounding)
{
    struct Case {
        const char* name;
        std::string_view text;
        // Counted in characters, not bytes.
        std::size_t length;
        const char* prefix;
    };
    // Some literals are split after a hex escape because the next character, such as f or 3, is
    // itself a hex digit and would be read as part of the escape. In the last row three characters
    // take five bytes: one for 1, three for the space, one for 2.
    const std::vector<Case> cases{
        {"cut", "13.3333333333333", 5, "13.33"},
        {"no rounding up", "6.66666666666667", 5, "6.666"},
        {"shorter text kept whole", "20", 5, "20"},
        {"exact length", "12345", 5, "12345"},
        {"nothing", "12345", 0, ""},
        {"empty text", "", 4, ""},
        {"two-byte characters counted once", "R\xC3\xA9" "flexion", 3, "R\xC3\xA9" "f"},
        {"cut just after a two-byte separator", "13\xD9\xAB" "33333", 3, "13\xD9\xAB"},
        {"cut just before a two-byte separator", "13\xD9\xAB" "33333", 2, "13"},
        {"multi-byte separator inside the prefix", "13\xD9\xAB" "33333", 5, "13\xD9\xAB" "33"},
        {"narrow no-break space counts once", "1\xE2\x80\xAF" "234", 3, "1\xE2\x80\xAF" "2"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(firstCharacters(row.text, row.length), row.prefix);
    }
}

} // namespace
} // namespace solvane
