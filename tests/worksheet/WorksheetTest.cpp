// SPDX-License-Identifier: GPL-3.0-or-later
#include "worksheet/Worksheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace solvane {
namespace {

// Checks how worksheetFromRequest turns the words of a request into a worksheet or into a refusal
// with its reason. Scales are compared through the titles worksheetTitle writes, kept here in the
// worksheet's order, which the checks of first, last and drawn scales rely on. The tests go from
// complete lists, through refused words, to random draws. Their generators have the default seed,
// so they give the same numbers in every run.
std::vector<std::string> titles(const Worksheet& worksheet)
{
    std::vector<std::string> written;
    for (const WorksheetScale& scale : worksheet.scales)
        written.push_back(worksheetTitle(scale));
    return written;
}

// The scales a request asks, in the words of the exercise's settings.
TEST(Worksheet, RequestsGiveTheScalesOfTheirKindsAndLevels)
{
    struct Row {
        const char* kinds;
        const char* levels;
        std::size_t scales;
        const char* first;
        const char* last;
    };
    // Each kind has 7 easy and 8 hard scales, hence 60 for the four kinds and 14 for two kinds at
    // the easy level. The last row names its kinds in reverse, yet the major scales still come
    // first: the order is the worksheet's, not the request's.
    const Row rows[] = {
        {"toutes", "tous", 60, "Gamme de MI bémol majeure", "Gamme de LA dièse mineure mélodique descendante"},
        {"majeure", "facile", 7, "Gamme de MI bémol majeure", "Gamme de LA majeure"},
        {"majeure", "difficile", 8, "Gamme de DO bémol majeure", "Gamme de DO dièse majeure"},
        {"mineure-harmonique", "facile", 7, "Gamme de DO mineure harmonique", "Gamme de FA dièse mineure harmonique"},
        {"mineure-melodique-ascendante", "difficile", 8, "Gamme de LA bémol mineure mélodique ascendante",
         "Gamme de LA dièse mineure mélodique ascendante"},
        {"mineure-melodique-descendante, majeure", "facile", 14, "Gamme de MI bémol majeure",
         "Gamme de FA dièse mineure mélodique descendante"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.kinds) + " / " + row.levels);
        std::mt19937 random;
        const WorksheetReading reading = worksheetFromRequest({row.kinds, row.levels, "", "", false}, random);
        ASSERT_TRUE(reading.worksheet.has_value()) << reading.problem;
        const std::vector<std::string> written = titles(*reading.worksheet);
        // Stops on a wrong count, so front and back below are not called on an empty list.
        ASSERT_EQ(written.size(), row.scales);
        EXPECT_EQ(written.front(), row.first);
        EXPECT_EQ(written.back(), row.last);
        // A set keeps one copy of equal titles, so a repeated scale makes it smaller than the
        // list.
        EXPECT_EQ(std::set(written.begin(), written.end()).size(), written.size()) << "a scale twice";
        EXPECT_EQ(reading.worksheet->clef, Clef::Treble);
        EXPECT_EQ(reading.worksheet->form, ScaleForm::WithAccidentals);
    }
}

// A word not understood is refused with a French sentence naming it.
TEST(Worksheet, WordsNotUnderstoodAreRefused)
{
    struct Row {
        WorksheetRequest request;
        // A piece the sentence must contain, not the whole sentence.
        const char* problem;
    };
    // A count of 61, one more than the 60 scales there are, is refused, though the last test may
    // ask 10 where only 7 exist. The 5x row shows that a number followed by something else is not
    // read as 5.
    const Row rows[] = {
        {{"majeur", "tous", "", "", false}, "majeur"},
        {{"", "tous", "", "", false}, "aucun type de gamme"},
        {{"toutes", "moyen", "", "", false}, "moyen"},
        {{"toutes", "", "", "", false}, "aucun niveau"},
        {{"toutes", "tous", "ut", "", false}, "clé inconnue : « ut »"},
        {{"toutes", "tous", "", "0", false}, "« 0 »"},
        {{"toutes", "tous", "", "61", false}, "« 61 »"},
        {{"toutes", "tous", "", "5x", false}, "« 5x »"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.problem);
        std::mt19937 random;
        const WorksheetReading reading = worksheetFromRequest(row.request, random);
        EXPECT_FALSE(reading.worksheet.has_value());
        EXPECT_NE(reading.problem.find(row.problem), std::string::npos) << reading.problem;
    }
}

// So many scales drawn: each a different one of those asked, in their order;
// as many as asked or more gives them all.
TEST(Worksheet, ScalesAreDrawnWithoutRepeatInTheirOrder)
{
    std::mt19937 random;
    const WorksheetReading all = worksheetFromRequest({"toutes", "tous", "fa", "", true}, random);
    ASSERT_TRUE(all.worksheet.has_value());
    EXPECT_EQ(all.worksheet->clef, Clef::Bass);
    EXPECT_EQ(all.worksheet->form, ScaleForm::WithKeySignature);
    // The full list is the yardstick: a title's position here defines the order the draws must
    // keep.
    const std::vector<std::string> every = titles(*all.worksheet);
    std::set<std::vector<std::string>> draws;
    for (int draw = 0; draw < 5; ++draw) {
        // All draws share one generator, each going on where the former stopped. A new one per
        // draw would repeat the same scales and fail the last check on draws.
        const WorksheetReading drawn = worksheetFromRequest({"toutes", "tous", "sol", "10", false}, random);
        ASSERT_TRUE(drawn.worksheet.has_value());
        const std::vector<std::string> written = titles(*drawn.worksheet);
        ASSERT_EQ(written.size(), 10u);
        // Both lists are walked in the order of the comparison, which ranks a title by its place
        // in the full list. A title not in that list ranks after all others and is not found, and
        // one drawn twice fails because the full list holds it once.
        EXPECT_TRUE(std::includes(every.begin(), every.end(), written.begin(), written.end(),
                                  [&every](const std::string& a, const std::string& b) {
                                      return std::find(every.begin(), every.end(), a)
                                             < std::find(every.begin(), every.end(), b);
                                  }));
        draws.insert(written);
    }
    EXPECT_GT(draws.size(), 1u) << "every draw the same";
    const WorksheetReading more = worksheetFromRequest({"majeure", "facile", "", "10", false}, random);
    ASSERT_TRUE(more.worksheet.has_value());
    // Ten were asked, but there are only 7 easy major scales, so all 7 come and the request is not
    // refused.
    EXPECT_EQ(more.worksheet->scales.size(), 7u);
}

} // namespace
} // namespace solvane
