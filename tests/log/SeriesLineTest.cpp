// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercise/ResultsLog.h"

#include "exercise/NumberText.h"

#include "LogTestSupport.h"

#include <gtest/gtest.h>

namespace solvane {
namespace {

// Compares whole log lines with the text expected for given figures, moment and locale. Each row
// goes through one parameterised test, which hands the figures to seriesLine with the formats of
// the named locale. French rows are skipped where that locale cannot be made, and the C row checks
// that date and decimal sign follow the locale while the words stay French.
struct LineCase {
    const char* name;
    const char* locale;
    SeriesFigures figures;
    LocalDateTime when;
    std::string expected;
};

// Without this GoogleTest would show a failing row as the raw bytes of the struct.
void PrintTo(const LineCase& row, std::ostream* out)
{
    *out << row.name;
}

class SeriesLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(SeriesLine, ReadsAsWritten)
{
    const LineCase& row = GetParam();
    // Compared as text, since equal literals need not share an address.
    if (std::string(row.locale) == test::frenchLocale && !test::localeAvailable(test::frenchLocale)) {
        GTEST_SKIP() << test::noFrenchLocale;
    }
    EXPECT_EQ(seriesLine(row.figures, row.when, LocaleFormats::named(row.locale)), row.expected);
}

const LocalDateTime ides{2003, 3, 14, 10, 15, 42, 0};
// Two questions with 28 right and 3 wrong answers.
const long double exampleGrade = toSixByteReal(20.0L * 28 / 31);
// The mark for 13 right answers out of 15 on a scale of 20: 20 * 13 / 15 = 52 / 3 = 17.333,
// written as 17,33.
const long double seventeenAndAThird = toSixByteReal(52.0L / 3);

// The mark is printed as given, not worked out from the counts: the row with 84 right and 11 wrong
// still shows 20. A mark of 21, above the scale, reads "Pas de notation", and a whole 20 has no
// decimals. The first flag chooses Difficile over Facile, and the last one puts Révision in place
// of either. At 0:00:00 the time is left out, even with 999 in the last field, while 00:00:01
// shows it.
INSTANTIATE_TEST_SUITE_P(
    Lines, SeriesLine,
    ::testing::Values(
        LineCase{"FrenchExample", test::frenchLocale, {"Gamme Majeure", false, 2, 28, 3, exampleGrade}, ides,
                 "14/03/2003 10:15:42 Construction de gammes sur le clavier Gamme Majeure  Facile , "
                 "Questions: 2, Justes: 28, Fausses: 3, Note: 18,06"},
        LineCase{"NoMarkYet", test::frenchLocale, {"Gamme Majeure", false, 1, 0, 0, 21}, ides,
                 "14/03/2003 10:15:42 Construction de gammes sur le clavier Gamme Majeure  Facile , "
                 "Questions: 1, Justes: 0, Fausses: 0, Pas de notation"},
        LineCase{"WholeMarkIsShort", test::frenchLocale, {"Gamme Majeure", false, 3, 21, 0, 20}, ides,
                 "14/03/2003 10:15:42 Construction de gammes sur le clavier Gamme Majeure  Facile , "
                 "Questions: 3, Justes: 21, Fausses: 0, Note: 20"},
        LineCase{"MarkCutNotRounded", test::frenchLocale, {"Gamme Majeure", false, 2, 13, 2, seventeenAndAThird},
                 ides,
                 "14/03/2003 10:15:42 Construction de gammes sur le clavier Gamme Majeure  Facile , "
                 "Questions: 2, Justes: 13, Fausses: 2, Note: 17,33"},
        LineCase{"HardLevelAndAccentedCaption", test::frenchLocale,
                 {"Gamme mineure (mélodique ascendant)", true, 12, 84, 11, 20}, ides,
                 "14/03/2003 10:15:42 Construction de gammes sur le clavier Gamme mineure (mélodique ascendant)  "
                 "Difficile , Questions: 12, Justes: 84, Fausses: 11, Note: 20"},
        LineCase{"RevisionStandsForTheLevel", test::frenchLocale,
                 {"Gamme Majeure", false, 4, 30, 2, seventeenAndAThird, true}, ides,
                 "14/03/2003 10:15:42 Construction de gammes sur le clavier Gamme Majeure  R\u00e9vision , "
                 "Questions: 4, Justes: 30, Fausses: 2, Note: 17,33"},
        LineCase{"MidnightShowsDateAlone", test::frenchLocale, {"Gamme Majeure", false, 1, 7, 0, 20},
                 {2003, 3, 14, 0, 0, 0, 999},
                 "14/03/2003 Construction de gammes sur le clavier Gamme Majeure  Facile , "
                 "Questions: 1, Justes: 7, Fausses: 0, Note: 20"},
        LineCase{"OneSecondAfterMidnightShowsTime", test::frenchLocale, {"Gamme Majeure", false, 1, 7, 0, 20},
                 {2003, 3, 14, 0, 0, 1, 0},
                 "14/03/2003 00:00:01 Construction de gammes sur le clavier Gamme Majeure  Facile , "
                 "Questions: 1, Justes: 7, Fausses: 0, Note: 20"},
        LineCase{"CLocale", "C", {"Gamme Majeure", false, 2, 28, 3, exampleGrade}, ides,
                 "03/14/03 10:15:42 Construction de gammes sur le clavier Gamme Majeure  Facile , "
                 "Questions: 2, Justes: 28, Fausses: 3, Note: 18.06"}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace solvane
