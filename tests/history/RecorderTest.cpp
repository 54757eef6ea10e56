// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryTestSupport.h"

#include "history/HistoryPath.h"

#include <gtest/gtest.h>

namespace solvane::test {
namespace {

using Recorder = HistoryTest;

// Closing the inner block destroys the recorder before any row is read. A wrong press gets a row
// of its own beside the right one that follows at the same degree, so degree 3 appears twice in
// each phase of the first series.
TEST_F(Recorder, KeepsOneRowPerJudgedPressWithItsSeries)
{
    {
        const auto recorder = makeRecorder();
        recordSmallHistory(*recorder);
        ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
    }
    // From the second row of a series on, thinking_ms is the gap since the press before:
    // 10:15:43.005 minus 10:15:42.123 gives 882. The parentheses around the vector keep the
    // preprocessor from splitting the macro's arguments at the commas inside the braces.
    EXPECT_EQ(rows("SELECT at, series_id, scale_kind, hard_level, tonic, phase, degree, expected, given, is_right, "
                   "thinking_ms FROM press ORDER BY id"),
              (std::vector<std::string>{
                  "2024-03-14T10:15:42.123|1|2|0|19|0|2|59|59|1|1200",
                  "2024-03-14T10:15:43.005|1|2|0|19|0|3|60|61|0|882",
                  "2024-03-14T10:15:43.410|1|2|0|19|0|3|60|60|1|405",
                  "2024-03-14T10:15:50.000|1|2|0|19|1|2|21|21|1|6590",
                  "2024-03-14T10:15:51.250|1|2|0|19|1|3|16|23|0|1250",
                  "2024-03-14T10:15:52.001|1|2|0|19|1|3|16|16|1|751",
                  "2024-03-14T10:16:05.500|2|3|1|24|0|2|58|58|1|2000",
              }));
    // started_at is the time of the series' first press. Series 1 has 4 right presses out of 6, so
    // its grade is 4 * 20 / 6 = 13.33. Series 2 was never finished, and its closing columns stay
    // NULL.
    EXPECT_EQ(rows("SELECT id, started_at, finished_at, scale_kind, hard_level, questions, right_count, wrong_count, "
                   "grade FROM series ORDER BY id"),
              (std::vector<std::string>{
                  "1|2024-03-14T10:15:42.123|2024-03-14T10:16:00.000|2|0|1|4|2|13.3333333333333",
                  "2|2024-03-14T10:16:05.500|NULL|3|1|NULL|NULL|NULL|NULL",
              }));
    EXPECT_EQ(log.lines(), std::vector<std::string>{});
}

TEST_F(Recorder, StoresTheSchemaVersionAndWritesAheadOfTheFile)
{
    {
        const auto recorder = makeRecorder();
        ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
    }
    // SQLite keeps both the user version and the WAL mode in the database file, so they can still
    // be read once the recorder is gone.
    EXPECT_EQ(rows("PRAGMA user_version"), std::vector<std::string>{"2"});
    EXPECT_EQ(rows("PRAGMA journal_mode"), std::vector<std::string>{"wal"});
}

// With no press to open the row, the finishing call creates it and its one time fills both
// started_at and finished_at. No press was counted, so the grade is NULL despite the 21 passed
// last.
TEST_F(Recorder, ASeriesWithoutPressesGetsItsRowFromItsLine)
{
    {
        const auto recorder = makeRecorder();
        recorder->seriesStarted(ScaleKind::Major, false);
        recorder->seriesFinished({{2024, 3, 15, 9, 0, 0, 0}, ScaleKind::Major, false, 2, 0, 0, 21});
        ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
    }
    EXPECT_EQ(rows("SELECT started_at, finished_at, scale_kind, questions, right_count, wrong_count, grade FROM series"),
              std::vector<std::string>{"2024-03-15T09:00:00.000|2024-03-15T09:00:00.000|1|2|0|0|NULL"});
    EXPECT_EQ(rows("SELECT COUNT(*) FROM press"), std::vector<std::string>{"0"});
}

// Starting a series writes nothing by itself: the row waits for a first press or for the finishing
// call, and a second start simply replaces the pending one.
TEST_F(Recorder, ASeriesStartedWithoutAnyPressLeavesNoRow)
{
    {
        const auto recorder = makeRecorder();
        recorder->seriesStarted(ScaleKind::Major, false);
        recorder->seriesStarted(ScaleKind::HarmonicMinor, true);
        ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
    }
    EXPECT_EQ(rows("SELECT COUNT(*) FROM series"), std::vector<std::string>{"0"});
}

TEST_F(Recorder, PressesOutsideTheKnownValuesAreLoggedAndSkipped)
{
    {
        const auto recorder = makeRecorder();
        recorder->seriesStarted(ScaleKind::Major, false);
        // Degree 9 is just past the highest degree stored, 8.
        recorder->pressJudged(pressOf(ScaleKind::Major, false, 9, true));
        JudgedPress foreignTonic = pressOf(ScaleKind::Major, false, 2, true);
        foreignTonic.tonicIndex = 36;
        recorder->pressJudged(foreignTonic);
        // A wrong answer with known values is still a valid row, and it shows that the two
        // refusals before it do not stop the recording.
        recorder->pressJudged(pressOf(ScaleKind::Major, false, 2, false));
        ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
    }
    EXPECT_EQ(rows("SELECT degree, is_right FROM press"), std::vector<std::string>{"2|0"});
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "réponse hors des valeurs connues, non enregistrée : gamme 1, tonique 16, degré 9.",
                               "réponse hors des valeurs connues, non enregistrée : gamme 1, tonique 36, degré 2.",
                           }));
}

// There is deliberately no waitUntilWritten here: the destructor alone has to write the seven
// queued presses, degrees 2 to 8, before it returns.
TEST_F(Recorder, WritesWhatIsStillQueuedWhenDestroyed)
{
    {
        const auto recorder = makeRecorder();
        recorder->seriesStarted(ScaleKind::MelodicMinorDescending, true);
        for (int degree = 2; degree <= 8; ++degree)
            recorder->pressJudged(pressOf(ScaleKind::MelodicMinorDescending, true, degree, true));
    }
    EXPECT_EQ(rows("SELECT COUNT(*), MIN(degree), MAX(degree), MIN(scale_kind) FROM press"),
              std::vector<std::string>{"7|2|8|4"});
}

struct PathCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    const char* xdgDataHome; // nullptr: unset
    const char* home;
    const char* expected;
};

class HistoryPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(HistoryPathTest, FollowsTheDataFolderRules)
{
    const PathCase& c = GetParam();
    // Both guards are named locals so that they are still alive when historyPath() reads the
    // environment; unnamed temporaries would end with their own statement.
    const ScopedEnvironment home("HOME", c.home);
    const ScopedEnvironment dataHome("XDG_DATA_HOME", c.xdgDataHome);
    EXPECT_EQ(historyPath(), std::filesystem::path(c.expected));
}

// Only an absolute XDG_DATA_HOME is followed. Unset, empty and relative values all fall back to
// .local/share under HOME.
INSTANTIATE_TEST_SUITE_P(
    Environments, HistoryPathTest,
    ::testing::Values(
        PathCase{"DataHomeSet", "/srv/data", "/home/eleve", "/srv/data/solvane/historique.sqlite"},
        PathCase{"DataHomeUnset", nullptr, "/home/eleve", "/home/eleve/.local/share/solvane/historique.sqlite"},
        PathCase{"DataHomeEmpty", "", "/home/eleve", "/home/eleve/.local/share/solvane/historique.sqlite"},
        PathCase{"DataHomeRelativeIsIgnored", "donnees", "/home/eleve",
                 "/home/eleve/.local/share/solvane/historique.sqlite"}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace solvane::test
