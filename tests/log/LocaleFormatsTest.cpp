// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LocaleFormats.h"

#include "LogTestSupport.h"

#include <gtest/gtest.h>

namespace solvane {
namespace {

// Compares the short date, the long time and the decimal separator with fixed texts, for locales
// picked by name and for the one the environment selects. Table rows run through one parameterised
// test; the environment tests set variables through scoped objects, so the process's own values
// are back after each block. Cases that need the French locale are skipped where the machine
// cannot make it, while an unknown name is expected to give the C formats.
struct FormatCase {
    const char* name;
    const char* locale;
    LocalDateTime when;
    const char* date;
    const char* time;
    const char* separator;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FormatCase; without it a failure would show the row as raw bytes.
void PrintTo(const FormatCase& row, std::ostream* out)
{
    *out << row.name;
}

class NamedLocale : public ::testing::TestWithParam<FormatCase> {};

TEST_P(NamedLocale, FormatsDateTimeAndSeparator)
{
    const FormatCase& row = GetParam();
    if (std::string(row.locale) == test::frenchLocale && !test::localeAvailable(test::frenchLocale)) {
        GTEST_SKIP() << test::noFrenchLocale;
    }
    const LocaleFormats formats = LocaleFormats::named(row.locale);

    EXPECT_EQ(formats.shortDate(row.when), row.date);
    EXPECT_EQ(formats.longTime(row.when), row.time);
    EXPECT_EQ(formats.decimalSeparator(), row.separator);
}

// FrenchPadsWithZeros: 5 January at 7:08:09 must read 05/01/2003 and 07:08:09, and the 999 in the
// last field must not carry into the seconds.
INSTANTIATE_TEST_SUITE_P(
    Locales, NamedLocale,
    ::testing::Values(
        FormatCase{"French", test::frenchLocale, {2003, 3, 14, 10, 15, 42, 0}, "14/03/2003", "10:15:42", ","},
        FormatCase{"FrenchPadsWithZeros", test::frenchLocale, {2003, 1, 5, 7, 8, 9, 999}, "05/01/2003", "07:08:09",
                   ","},
        FormatCase{"FrenchMidnight", test::frenchLocale, {2024, 2, 29, 0, 0, 0, 0}, "29/02/2024", "00:00:00", ","},
        FormatCase{"C", "C", {2003, 3, 14, 10, 15, 42, 0}, "03/14/03", "10:15:42", "."},
        FormatCase{"CTwoDigitYear", "C", {1999, 12, 31, 23, 59, 59, 0}, "12/31/99", "23:59:59", "."},
        FormatCase{"UnknownNameFallsBackToC", "xx_XX.NOWHERE", {2003, 3, 14, 10, 15, 42, 0}, "03/14/03",
                   "10:15:42", "."}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST(UserLocale, FollowsTheEnvironment)
{
    if (!test::localeAvailable(test::frenchLocale)) {
        GTEST_SKIP() << test::noFrenchLocale;
    }
    const LocalDateTime when{2003, 3, 14, 10, 15, 42, 0};
    {
        const test::ScopedEnvironment all("LC_ALL", test::frenchLocale);
        const LocaleFormats formats = LocaleFormats::user();
        EXPECT_EQ(formats.shortDate(when), "14/03/2003");
        EXPECT_EQ(formats.decimalSeparator(), ",");
    }
    {
        // LC_ALL outranks the LC_ variables for single categories, and those outrank LANG, so all
        // three must be unset before LANG can decide.
        const test::ScopedEnvironment all("LC_ALL", nullptr);
        const test::ScopedEnvironment time("LC_TIME", nullptr);
        const test::ScopedEnvironment numeric("LC_NUMERIC", nullptr);
        const test::ScopedEnvironment language("LANG", "C");
        const LocaleFormats formats = LocaleFormats::user();
        EXPECT_EQ(formats.shortDate(when), "03/14/03");
        EXPECT_EQ(formats.decimalSeparator(), ".");
    }
}

TEST(UserLocale, UnknownEnvironmentLocaleFallsBackToC)
{
    const test::ScopedEnvironment all("LC_ALL", "xx_XX.NOWHERE");
    const LocaleFormats formats = LocaleFormats::user();

    EXPECT_EQ(formats.shortDate({2003, 3, 14, 10, 15, 42, 0}), "03/14/03");
    EXPECT_EQ(formats.decimalSeparator(), ".");
}

} // namespace
} // namespace solvane
