// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryTestSupport.h"

#include "history/HistoryExport.h"
#include "history/ProgressReader.h"

#include <gtest/gtest.h>

#include <cmath>

namespace solvane::test {
namespace {

// ---- Mistakes in words ----

struct WordsCase {
    const char* name;
    // Phase, index of the expected name, then what came: another name index for Names, a signed
    // distance in semitones for Keys. The indices run by fifths: 15 is FA, 16 DO, 20 MI, 24 SOL#
    // and 27 MI#.
    MistakeKey mistake;
    std::int64_t count;
    // The whole sentence, so a change of one French word in describeMistake shows here. Distances
    // of 1, 2 and 12 semitones have names of their own (demi-ton, ton, octave), while 3 is written
    // as a number.
    const char* words;
};

class MistakeWords : public ::testing::TestWithParam<WordsCase> {};

TEST_P(MistakeWords, SayWhatWasExpectedAndWhatCame)
{
    EXPECT_EQ(describeMistake(GetParam().mistake, GetParam().count), GetParam().words);
}

// The last argument turns each case's name into the test's name, so names here must be unique and
// made of letters and digits. Index 40 has no note name and comes out as "?" rather than failing.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, MistakeWords,
    ::testing::Values(
        WordsCase{"NameForName", {AnswerPhase::Names, 27, 15}, 7, "MI# nommé FA : 7 fois"},
        WordsCase{"DoubleSharpForName", {AnswerPhase::Names, 30, 16}, 1, "DOx nommé DO : 1 fois"},
        WordsCase{"KeySemitoneLow", {AnswerPhase::Keys, 24, -1}, 4, "SOL# joué un demi-ton trop bas : 4 fois"},
        WordsCase{"KeyToneHigh", {AnswerPhase::Keys, 14, 2}, 2, "SIb joué un ton trop haut : 2 fois"},
        WordsCase{"KeyOctaveHigh", {AnswerPhase::Keys, 16, 12}, 3, "DO joué une octave trop haut : 3 fois"},
        WordsCase{"KeyThreeSemitonesLow", {AnswerPhase::Keys, 21, -3}, 5, "SI joué 3 demi-tons trop bas : 5 fois"},
        WordsCase{"NameOutsideTheTable", {AnswerPhase::Names, 40, 15}, 1, "? nommé FA : 1 fois"}),
    [](const ::testing::TestParamInfo<WordsCase>& info) { return std::string(info.param.name); });

// The counts are 9, 7, 4 and 4 with a limit of 3, so only one of the two mistakes tied at 4 has
// room. The expected list settles the tie too: the key mistake on SOL# stays and the name mistake
// {13, 20} is dropped.
TEST(MostFrequentMistakes, ComeMostFrequentFirstUpToTheLimit)
{
    ProgressData data;
    data.mistakes[{AnswerPhase::Names, 27, 15}] = 7;
    data.mistakes[{AnswerPhase::Keys, 24, -1}] = 4;
    data.mistakes[{AnswerPhase::Names, 20, 15}] = 9;
    data.mistakes[{AnswerPhase::Names, 13, 20}] = 4;
    EXPECT_EQ(mostFrequentMistakes(data, 3),
              (std::vector<std::string>{"MI nommé FA : 9 fois", "MI# nommé FA : 7 fois",
                                        "SOL# joué un demi-ton trop bas : 4 fois"}));
}

// ---- Reading a history or its export ----

enum class Source { history, exportedCsv };

// Each TEST_P on this fixture runs twice, once on the recorder's database and once on the CSV
// exported from it, with the same expected numbers. An export that lost or altered a value the
// tests look at would therefore fail under one source only.
class ReadProgress : public HistoryTest, public ::testing::WithParamInterface<Source> {
protected:
    // Records a history with the given function and returns the path to read. The inner block ends
    // the recorder's life before the database is exported or handed back. EXPECT is used rather
    // than ASSERT, since an ASSERT can only return from a function returning void.
    std::filesystem::path prepare(void (*record)(AnswerListener& listener) = recordSmallHistory)
    {
        {
            const auto recorder = makeRecorder();
            record(*recorder);
            EXPECT_TRUE(recorder->waitUntilWritten(writeLimit));
        }
        if (GetParam() == Source::history)
            return database;
        const std::filesystem::path csv = root.path() / "eleve.csv";
        // The export gives back an optional problem, so nullopt is the success case.
        EXPECT_EQ(exportHistoryCsv(database, csv), std::nullopt);
        return csv;
    }
};

// The small history holds seven presses in two series: six in harmonic minor, of which four are
// right, and one right press in ascending melodic minor at the hard level. The figures below all
// follow from these.
TEST_P(ReadProgress, SumsUpSeriesDegreesAndMistakes)
{
    const ProgressLoad load = loadProgress(prepare());
    ASSERT_TRUE(load.ok()) << load.error;
    const ProgressData& data = load.data;
    EXPECT_EQ(data.presses, 7);
    EXPECT_EQ(data.unreadablePresses, 0);

    ASSERT_EQ(data.series.size(), 2u);
    EXPECT_EQ(data.series[0].lastPressAt, "2024-03-14T10:15:52.001");
    EXPECT_EQ(data.series[0].scaleKind, ScaleKind::HarmonicMinor);
    EXPECT_FALSE(data.series[0].hardLevel);
    EXPECT_EQ(data.series[0].presses, 6);
    EXPECT_EQ(data.series[0].rightPresses, 4);
    // The mark is out of 20: four right of six gives 4 / 6 × 20 = 13.3333. It has no exact binary
    // form, hence the tolerance; the second series gives exactly 20.
    EXPECT_NEAR(data.series[0].mark(), 13.3333, 1e-4);
    EXPECT_NEAR(data.series[0].meanThinkingMs, 1846.3333, 1e-4);
    EXPECT_EQ(data.series[1].lastPressAt, "2024-03-14T10:16:05.500");
    EXPECT_EQ(data.series[1].scaleKind, ScaleKind::MelodicMinorAscending);
    EXPECT_TRUE(data.series[1].hardLevel);
    EXPECT_EQ(data.series[1].mark(), 20);
    EXPECT_EQ(data.series[1].meanThinkingMs, 2000);

    // Tallies are kept apart by scale, phase and degree. On the third degree one key of two is
    // wrong, and the names there have an error rate of 0.5 as well.
    EXPECT_EQ(data.tally(ScaleKind::HarmonicMinor, AnswerPhase::Keys, 2).presses, 1);
    EXPECT_EQ(data.tally(ScaleKind::HarmonicMinor, AnswerPhase::Keys, 2).wrong, 0);
    EXPECT_EQ(data.tally(ScaleKind::HarmonicMinor, AnswerPhase::Keys, 3).presses, 2);
    EXPECT_EQ(data.tally(ScaleKind::HarmonicMinor, AnswerPhase::Keys, 3).wrong, 1);
    EXPECT_EQ(data.tally(ScaleKind::HarmonicMinor, AnswerPhase::Names, 3).errorRate(), 0.5);
    EXPECT_EQ(data.tally(ScaleKind::MelodicMinorAscending, AnswerPhase::Keys, 2).presses, 1);
    // Asking for a scale that was never played gives a tally of zero presses.
    EXPECT_EQ(data.tally(ScaleKind::Major, AnswerPhase::Keys, 2).presses, 0);

    // The limit of 10 is larger than what there is to list, so just the two mistakes come back,
    // matching the two wrong presses of the first series.
    EXPECT_EQ(mostFrequentMistakes(data, 10),
              (std::vector<std::string>{"DO joué un demi-ton trop haut : 1 fois", "DO nommé DO# : 1 fois"}));
    // Both are the third degree of LA minor a semitone too high.
    EXPECT_EQ(mostFrequentRules(data, 10),
              std::vector<std::string>{"Intervalle trop grand d'une note à la suivante : 2 fois"});
}

// A series with two questions finished, the second after a wrong last
// name, then one with every key found and no last name: left before a
// single scale was built.
void recordFinishedAndAbandoned(AnswerListener& listener)
{
    // Judges one press of the naming phase. The degree also serves as the seconds of the
    // timestamp, and the expected name is DO whatever the degree, since the tests using this look
    // at finished questions and not at the notes. A wrong answer is the next index, 17 instead of
    // 16.
    const auto name = [&](int degree, bool right) {
        constexpr int doIndex = 16;
        listener.pressJudged({{2024, 3, 14, 10, 0, degree, 0}, ScaleKind::Major, false, doIndex, AnswerPhase::Names, degree, doIndex,
                              right ? doIndex : doIndex + 1, right, 1000});
    };
    listener.seriesStarted(ScaleKind::Major, false);
    // A right name on the last degree finishes a question. This series has two of those and a
    // wrong one between them, which must not count: 2 and not 3.
    name(lastDegree, true);
    listener.pressJudged(pressOf(ScaleKind::Major, false, 2, true));
    name(lastDegree, false);
    name(lastDegree, true);
    listener.seriesStarted(ScaleKind::Major, false);
    // Finding all the keys up to the last degree does not finish a question, and neither does the
    // right name that follows, one degree short of the last. The count stays at 0, which makes the
    // series abandoned.
    for (int degree = firstAnsweredDegree; degree <= lastDegree; ++degree)
        listener.pressJudged(pressOf(ScaleKind::Major, false, degree, true));
    name(lastDegree - 1, true);
}

// The boundary between abandoned and not lies at the first finished question: the series with 2 is
// kept as played, the one with 0 is abandoned.
TEST_P(ReadProgress, CountsTheQuestionsFinishedInEachSeries)
{
    const ProgressLoad load = loadProgress(prepare(recordFinishedAndAbandoned));
    ASSERT_TRUE(load.ok()) << load.error;
    ASSERT_EQ(load.data.series.size(), 2u);
    EXPECT_EQ(load.data.series[0].finishedQuestions, 2);
    EXPECT_FALSE(load.data.series[0].abandoned());
    EXPECT_EQ(load.data.series[1].finishedQuestions, 0);
    EXPECT_TRUE(load.data.series[1].abandoned());
}

INSTANTIATE_TEST_SUITE_P(Sources, ReadProgress, ::testing::Values(Source::history, Source::exportedCsv),
                         [](const ::testing::TestParamInfo<Source>& info) {
                             return info.param == Source::history ? std::string("History") : std::string("ExportedCsv");
                         });

using ReadFiles = HistoryTest;

// Two identical histories are merged, so totals double: 7 + 7 presses, 1 + 1 wrong keys on the
// third degree, 2 + 2 breaches of the same rule. Series are not fused even when their times are
// equal, hence four of them.
TEST_F(ReadFiles, TwoStudentsTogetherAddUp)
{
    const std::filesystem::path other = root.path() / "autre" / "historique.sqlite";
    for (const auto& file : {database, other}) {
        const auto recorder = makeRecorder(file);
        recordSmallHistory(*recorder);
        ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
    }
    // The loads are not checked for errors here; one that failed would bring no data and miss the
    // total of 14.
    ProgressData together = loadProgress(database).data;
    together.merge(loadProgress(other).data);
    EXPECT_EQ(together.presses, 14);
    ASSERT_EQ(together.series.size(), 4u);
    EXPECT_EQ(together.series[0].lastPressAt, "2024-03-14T10:15:52.001");
    EXPECT_EQ(together.series[3].lastPressAt, "2024-03-14T10:16:05.500");
    EXPECT_EQ(together.tally(ScaleKind::HarmonicMinor, AnswerPhase::Keys, 3).wrong, 2);
    EXPECT_EQ(mostFrequentMistakes(together, 1), std::vector<std::string>{"DO joué un demi-ton trop haut : 2 fois"});
    EXPECT_EQ(mostFrequentRules(together, 1),
              std::vector<std::string>{"Intervalle trop grand d'une note à la suivante : 4 fois"});
}

struct SavedCsvCase {
    const char* name;
    // Either the three bytes of the UTF-8 byte order mark or nothing.
    const char* byteOrderMark;
    const char* lineEnd;
};

class SavedCsv : public HistoryTest, public ::testing::WithParamInterface<SavedCsvCase> {};

TEST_P(SavedCsv, IsReadWithOrWithoutItsMarkAndWithEitherLineEnd)
{
    const std::filesystem::path csv = root.path() / "resave.csv";
    const std::string end = GetParam().lineEnd;
    // The parentheses matter: they build a std::string first, to which the mark is then prepended.
    // Without them the mark and the header would be two char pointers, which cannot be added. The
    // header has eleven columns and lacks the final "devoir", a form the reader accepts.
    writeBytes(csv, GetParam().byteOrderMark
                        + ("horodatage;serie;gamme;niveau;tonique;phase;degre;attendu;donne;juste;reflexion_ms" + end
                           + "2024-05-02T08:00:00.000;7;Gamme Majeure;Facile;MIb;noms;4;LAb;SOL#;0;3100" + end
                           + "2024-05-02T08:00:02.000;7;Gamme Majeure;Facile;MIb;noms;4;LAb;LAb;1;1900" + end));
    const ProgressLoad load = loadProgress(csv);
    ASSERT_TRUE(load.ok()) << load.error;
    EXPECT_EQ(load.data.presses, 2);
    // LAb and SOL# are the same key on a keyboard, yet in the naming phase the spelling counts, so
    // the first line is a mistake. The second is right and adds nothing to the list.
    EXPECT_EQ(mostFrequentMistakes(load.data, 5), std::vector<std::string>{"LAb nommé SOL# : 1 fois"});
}

INSTANTIATE_TEST_SUITE_P(Spreadsheets, SavedCsv,
                         ::testing::Values(SavedCsvCase{"MarkAndCrLf", "\xEF\xBB\xBF", "\r\n"},
                                           SavedCsvCase{"MarkAndLf", "\xEF\xBB\xBF", "\n"},
                                           SavedCsvCase{"CrLfWithoutMark", "", "\r\n"},
                                           SavedCsvCase{"LfWithoutMark", "", "\n"}),
                         [](const ::testing::TestParamInfo<SavedCsvCase>& info) { return std::string(info.param.name); });

// The content looks like a table, but under a .sqlite name the expected message is the one for
// databases, not the one about a CSV header.
TEST_F(ReadFiles, AHistoryThatIsNotADatabaseIsADatabaseProblem)
{
    const std::filesystem::path notADatabase = root.path() / "eleve.sqlite";
    writeBytes(notADatabase, "date;note\r\n12/03;15\r\n");
    EXPECT_EQ(loadProgress(notADatabase).error,
              "Impossible de lire « " + notADatabase.string()
                  + " » : le fichier est endommagé ou n'est pas une base de données.");
}

// SQLite takes a file of zero bytes for an empty database, so this is a successful reading without
// data, unlike the text file above.
TEST_F(ReadFiles, AnEmptyFileIsAnEmptyHistory)
{
    writeBytes(root.path() / "vide.sqlite", "");
    const ProgressLoad load = loadProgress(root.path() / "vide.sqlite");
    EXPECT_TRUE(load.ok()) << load.error;
    EXPECT_TRUE(load.data.empty());
}

TEST_F(ReadFiles, AMissingFileIsNamedInTheError)
{
    const std::filesystem::path missing = root.path() / "absent.csv";
    EXPECT_EQ(loadProgress(missing).error,
              "Impossible de lire « " + missing.string() + " » : fichier ou dossier introuvable.");
}

struct BadCsvCase {
    const char* name;
    std::string text;
    // Only the part that varies: the test adds the path in front and the full stop behind.
    const char* error;
};

class BadCsv : public HistoryTest, public ::testing::WithParamInterface<BadCsvCase> {};

TEST_P(BadCsv, IsRefusedWithTheLineAndTheColumn)
{
    const std::filesystem::path csv = root.path() / "bad.csv";
    writeBytes(csv, GetParam().text);
    const ProgressLoad load = loadProgress(csv);
    EXPECT_EQ(load.error, "Impossible de lire « " + csv.string() + " » : " + GetParam().error + ".");
    // A refused file leaves nothing behind, not even the lines read before the bad one: in
    // TooFewColumns a good line comes first.
    EXPECT_TRUE(load.data.empty());
}

// The eleven-column form without "devoir". It passes as a header, so the cases built on it fail at
// a later line; the messages still name the full twelve columns.
const std::string csvHeaderLine =
    "horodatage;serie;gamme;niveau;tonique;phase;degre;attendu;donne;juste;reflexion_ms\r\n";
// A line of the "clavier" phase, where expected and given are key numbers. In the "noms" phase
// they must be note names, which is why NumberForAName is refused at "attendu".
const std::string goodLine = "2024-05-02T08:00:00.000;7;Gamme Majeure;Facile;DO;clavier;2;62;62;1;900\r\n";

INSTANTIATE_TEST_SUITE_P(
    Files, BadCsv,
    ::testing::Values(
        BadCsvCase{"NotOurHeader", "date;note\r\n",
                   "la première ligne n'est pas l'en-tête « horodatage;serie;gamme;niveau;tonique;phase;degre;"
                   "attendu;donne;juste;reflexion_ms;devoir »"},
        BadCsvCase{"TooFewColumns", csvHeaderLine + goodLine + "2024-05-02T08:00:01.000;7;Gamme Majeure\r\n",
                   "ligne 3 : la ligne a 3 colonnes au lieu de 12"},
        BadCsvCase{"UnknownScale", csvHeaderLine + "2024-05-02T08:00:00.000;7;Gamme Lydienne;Facile;DO;clavier;2;62;62;1;9\r\n",
                   "ligne 2 : la colonne « gamme » ne peut valoir « Gamme Lydienne »"},
        BadCsvCase{"DegreeOutOfRange", csvHeaderLine + "2024-05-02T08:00:00.000;7;Gamme Majeure;Facile;DO;clavier;9;62;62;1;9\r\n",
                   "ligne 2 : la colonne « degre » ne peut valoir « 9 »"},
        BadCsvCase{"NumberForAName", csvHeaderLine + "2024-05-02T08:00:00.000;7;Gamme Majeure;Facile;DO;noms;2;62;RE;1;9\r\n",
                   "ligne 2 : la colonne « attendu » ne peut valoir « 62 »"},
        BadCsvCase{"TimeWithoutMilliseconds",
                   csvHeaderLine + "2024-05-02T08:00:00;7;Gamme Majeure;Facile;DO;clavier;2;62;62;1;9\r\n",
                   "ligne 2 : la colonne « horodatage » ne peut valoir « 2024-05-02T08:00:00 »"},
        BadCsvCase{"VerdictNotZeroOrOne",
                   csvHeaderLine + "2024-05-02T08:00:00.000;7;Gamme Majeure;Facile;DO;clavier;2;62;62;oui;9\r\n",
                   "ligne 2 : la colonne « juste » ne peut valoir « oui »"}),
    [](const ::testing::TestParamInfo<BadCsvCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace solvane::test
