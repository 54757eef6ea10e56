// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryTestSupport.h"

#include "history/HistoryCsv.h"
#include "history/HistoryExport.h"
#include "history/Sqlite.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace solvane::test {
namespace {

// The UTF-8 byte-order mark first, without which Excel reads the file as Windows-1252.
const std::string header =
    "\xEF\xBB\xBFhorodatage;serie;gamme;niveau;tonique;phase;degre;attendu;donne;juste;reflexion_ms;devoir\r\n";

// Adds to the history fixture a small recorded history and a place for the export. Tests that skip
// recordSmall() start with no history at all.
class Export : public HistoryTest {
protected:
    void recordSmall()
    {
        const auto recorder = makeRecorder();
        recordSmallHistory(*recorder);
        // A failure here leaves this helper but does not by itself stop the test that called it.
        // The recorder is released on return, after its writes are done.
        ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
    }

    std::filesystem::path target = root.path() / "export.csv";
};

TEST_F(Export, WritesEveryPressAsOneLineForASpreadsheet)
{
    recordSmall();
    ASSERT_EQ(exportHistoryCsv(database, target), std::nullopt);
    // Compared byte for byte, line ends included. The thinking times agree with the gaps between
    // presses: from 42.123 to 43.005 is 882 ms. The last field stays empty, as these presses
    // belong to no assignment.
    EXPECT_EQ(readBytes(target),
              header
                  + "2024-03-14T10:15:42.123;1;Gamme mineure harmonique;Facile;LA;clavier;2;59;59;1;1200;\r\n"
                    "2024-03-14T10:15:43.005;1;Gamme mineure harmonique;Facile;LA;clavier;3;60;61;0;882;\r\n"
                    "2024-03-14T10:15:43.410;1;Gamme mineure harmonique;Facile;LA;clavier;3;60;60;1;405;\r\n"
                    "2024-03-14T10:15:50.000;1;Gamme mineure harmonique;Facile;LA;noms;2;SI;SI;1;6590;\r\n"
                    "2024-03-14T10:15:51.250;1;Gamme mineure harmonique;Facile;LA;noms;3;DO;DO#;0;1250;\r\n"
                    "2024-03-14T10:15:52.001;1;Gamme mineure harmonique;Facile;LA;noms;3;DO;DO;1;751;\r\n"
                    "2024-03-14T10:16:05.500;2;Gamme mineure (m\xC3\xA9lodique ascendant);Difficile;SOL#;clavier;2;58;58;1;"
                    "2000;\r\n");
}

TEST_F(Export, ARevisionSeriesKeepsItsLevelInTheHistoryAndTheCsv)
{
    {
        const auto recorder = makeRecorder();
        JudgedPress press = pressOf(ScaleKind::Major, false, 2, true);
        // The revision mark is set on the press alone, while seriesStarted is told the easy level;
        // the series row must hold the revision level all the same.
        press.revision = true;
        recorder->seriesStarted(ScaleKind::Major, false);
        recorder->pressJudged(press);
        ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
    }
    // UNION ALL keeps both rows; a plain UNION would merge the two equal values into one.
    EXPECT_EQ(rows("SELECT hard_level FROM press UNION ALL SELECT hard_level FROM series"),
              (std::vector<std::string>{"2", "2"}));
    ASSERT_EQ(exportHistoryCsv(database, target), std::nullopt);
    const std::string text = readBytes(target);
    // Cuts off the header and the final two-byte line end, leaving the single line that the parser
    // takes.
    const std::string line = text.substr(header.size(), text.size() - header.size() - 2);
    EXPECT_NE(line.find(";Gamme Majeure;R\xC3\xA9vision;DO;clavier;2;"), std::string::npos) << line;
    const CsvLineResult read = parseCsvLine(line);
    ASSERT_TRUE(std::holds_alternative<PressRow>(read));
    EXPECT_TRUE(std::get<PressRow>(read).revision);
    // The stored 2 must not come back as the hard level: revision is a level of its own.
    EXPECT_FALSE(std::get<PressRow>(read).hardLevel);
}

TEST_F(Export, TheProgramsOptionExportsTheUsersHistory)
{
    // runHistoryExport is given no database path, so the user's data folder is pointed at the
    // test's own for the length of the test.
    const ScopedEnvironment dataHome("XDG_DATA_HOME", root.path().c_str());
    recordSmall();
    EXPECT_EQ(runHistoryExport(target), 0);
    const std::string text = readBytes(target);
    EXPECT_EQ(text.substr(0, header.size()), header);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8) << "the header and seven presses";
    // A folder that does not exist makes the export fail, reported as exit code 1.
    EXPECT_EQ(runHistoryExport(root.path() / "absent" / "export.csv"), 1);
}

TEST_F(Export, AHistoryNotMadeYetGivesTheHeaderAlone)
{
    ASSERT_EQ(exportHistoryCsv(database, target), std::nullopt);
    EXPECT_EQ(readBytes(target), header);
    EXPECT_FALSE(std::filesystem::exists(database)) << "exporting makes no history";
}

TEST_F(Export, ReplacesAnEarlierExport)
{
    // Far longer than the header, so any rest of the old content would show after it.
    writeBytes(target, std::string(5000, 'x'));
    ASSERT_EQ(exportHistoryCsv(database, target), std::nullopt);
    EXPECT_EQ(readBytes(target), header);
}

// One bad target and the end of the message it must give. The name becomes part of the test's
// name, so it may hold no spaces or punctuation; the reason goes without its full stop, which the
// test adds.
struct TargetCase {
    const char* name;
    const char* target; // under the test's folder
    const char* reason;
};

class UnwritableTarget : public Export, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(UnwritableTarget, GivesAFrenchMessageNamingTheFile)
{
    recordSmall();
    // Makes the folder that one case uses as its target; the "absent" folder of the other must
    // stay missing.
    std::filesystem::create_directories(root.path() / "dossier");
    const std::filesystem::path badTarget = root.path() / GetParam().target;
    EXPECT_EQ(exportHistoryCsv(database, badTarget),
              "Impossible d'écrire le fichier « " + badTarget.string() + " » : " + GetParam().reason + ".");
}

INSTANTIATE_TEST_SUITE_P(
    Targets, UnwritableTarget,
    ::testing::Values(TargetCase{"FolderMissing", "absent/export.csv", "fichier ou dossier introuvable"},
                      TargetCase{"TargetIsAFolder", "dossier", "c'est un dossier"}),
    [](const ::testing::TestParamInfo<TargetCase>& info) { return std::string(info.param.name); });

TEST_F(Export, FullDiskIsReported)
{
    // On Linux this device opens normally and refuses writes for lack of space, so the error
    // appears while writing and not when opening.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this system";
    recordSmall();
    EXPECT_EQ(exportHistoryCsv(database, "/dev/full"),
              "Impossible d'écrire le fichier « /dev/full » : le disque est plein.");
}

TEST_F(Export, AHistoryOfANewerProgramIsNotExported)
{
    // No recorder has run, so the folder for the database has to be made by hand.
    std::filesystem::create_directories(folder);
    {
        SqliteConnection newer(database, SqliteConnection::Access::readWriteCreate);
        // One above format 2, the newest this program knows. The inner block closes the connection
        // before the export opens the file.
        newer.execute("PRAGMA user_version = 3");
    }
    const auto error = exportHistoryCsv(database, target);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, "Impossible de lire l'historique « " + database.string()
                          + " » : il a été écrit par une version plus récente du programme (format 3 ; celle-ci "
                            "connaît le format 2).");
    // The history must be refused before the target is created, or an empty export would be left
    // behind.
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(Export, ADamagedHistoryIsNotExported)
{
    std::filesystem::create_directories(folder);
    // Filled with one letter, the file lacks the header that SQLite looks for at the start of a
    // database.
    writeBytes(database, std::string(4096, 'z'));
    const auto error = exportHistoryCsv(database, target);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, "Impossible de lire l'historique « " + database.string()
                          + " » : le fichier est endommagé ou n'est pas une base de données.");
    EXPECT_FALSE(std::filesystem::exists(target));
}

} // namespace
} // namespace solvane::test
