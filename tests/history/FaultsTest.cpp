// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryTestSupport.h"

#include "history/Sqlite.h"
#include "history/WaitingAnswers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <future>

namespace solvane::test {
namespace {

// Runs a history recorder against damaged, locked, blocked and newer-format files, and against a
// second writer, then checks the rows, folder entries and log lines it leaves. Presses go in
// through the listener calls, waitUntilWritten bounds the wait for the recorder's thread, and a
// separate connection reads the database back. Lock tests hold a transaction on their own
// SqliteConnection and free it by destroying that connection. Order matters throughout: a recorder
// destroyed while the lock is held leaves its answers in the waiting file, and a later recorder
// adds them once the lock has gone.
constexpr std::size_t pageSize = 4096;

using Faults = HistoryTest;

// Records one series of the major scale, easy level, with `presses` presses.
void recordSeries(AnswerListener& listener, ScaleKind scaleKind, bool hardLevel, int presses)
{
    // No seriesFinished follows, so the series row keeps NULL figures and grade; several expected
    // rows below rely on that.
    listener.seriesStarted(scaleKind, hardLevel);
    // Degrees cycle from 2 to 8, and presses 0, 3, 6 and so on are wrong. Four presses therefore
    // give 2 right, and five give 3 right, the sums that the queries below expect.
    for (int press = 0; press < presses; ++press)
        listener.pressJudged(pressOf(scaleKind, hardLevel, 2 + press % 7, press % 3 != 0));
}

// ---- Damaged files ----

struct DamageCase {
    // Becomes the end of the test's name through the generator lambda, so it must be unique in its
    // table and hold only letters, digits and underscores.
    const char* name;
    // Spoils the history at the path (made with ten presses first when asked).
    bool startFromAValidHistory;
    // Runs while no recorder has the file open, after the optional valid history has been written
    // and closed.
    void (*spoil)(const std::filesystem::path& database);
};

// Writes 200 lines of 35 bytes, 7000 in all: more than one page, and without the header that
// SQLite looks for at the start of a database.
void replaceWithText(const std::filesystem::path& database)
{
    std::string text;
    for (int line = 0; line < 200; ++line)
        text += "ceci n'est pas une base de donnees\n";
    writeBytes(database, text);
}

// Replaces bytes 4096 to 8191 only. The first page keeps its valid header, so the file still looks
// like a database until its second page is read. The offset holds only for a database with pages
// of pageSize bytes.
void overwriteSecondPage(const std::filesystem::path& database)
{
    // Opening for both reading and writing keeps the existing content; output mode alone would
    // empty the file. It also fails if the file does not exist, so this damage needs a valid
    // history first.
    std::fstream file(database, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(pageSize));
    const std::string garbage(pageSize, '\xA5');
    file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    // A failed ASSERT_TRUE returns from this helper alone, and compiles only because the helper
    // returns void.
    ASSERT_TRUE(file.good());
}

class DamagedHistory : public HistoryTest, public ::testing::WithParamInterface<DamageCase> {};

// The recorders live in inner blocks, so each is destroyed, and its database closed, before the
// test touches the files or lists the folder.
TEST_P(DamagedHistory, IsSetAsideUnderADatedNameAndAFreshOneTakesTheAnswers)
{
    std::filesystem::create_directories(folder);
    if (GetParam().startFromAValidHistory) {
        const auto recorder = makeRecorder();
        recordSeries(*recorder, ScaleKind::Major, false, 10);
        ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
    }
    // SQLite reads pages from a leftover log in preference to those of the file, which would hide
    // the damage done to the file itself.
    ASSERT_FALSE(std::filesystem::exists(database.string() + "-wal")) << "the last writer folds its log in";
    GetParam().spoil(database);
    // Read after the spoiling and before a recorder opens the file, to serve as the reference for
    // the byte comparison.
    const std::string damaged = readBytes(database);

    {
        const auto recorder = makeRecorder();
        recordSeries(*recorder, ScaleKind::HarmonicMinor, true, 3);
        ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
    }

    // The date in the name comes from the fixed clock of quickOptions: 2024-03-14 10:15:42 becomes
    // 20240314-101542.
    const std::filesystem::path aside = folder / "historique.corrompu-20240314-101542.sqlite";
    // The whole folder is compared, so a log or shared-memory file left beside either database
    // would fail the test too.
    EXPECT_EQ(entriesOf(folder), (std::vector<std::string>{"historique.corrompu-20240314-101542.sqlite",
                                                           "historique.sqlite"}));
    EXPECT_EQ(readBytes(aside), damaged) << "the damaged file is kept byte for byte";
    // Series 1, kind 2 (harmonic minor), 3 presses: ids start again in the fresh file and none of
    // the ten earlier presses is carried over.
    EXPECT_EQ(rows("SELECT series_id, scale_kind, COUNT(*) FROM press GROUP BY series_id"),
              std::vector<std::string>{"1|2|3"});
    // Stops the test before lines()[0] is read from an empty log.
    ASSERT_EQ(log.lines().size(), 1u);
    // In French words only: neither SQLite's English nor its dump of the damaged pages.
    EXPECT_EQ(log.lines()[0], "l'historique « " + database.string()
                                  + " » est endommagé (le fichier est endommagé ou n'est pas une base de données) ; "
                                    "il est gardé sous « "
                                  + aside.string() + " » et un nouvel historique commence.");
}

// The text replaces the whole file, so it needs no history to start from; the page damage needs
// one long enough to have a second page.
INSTANTIATE_TEST_SUITE_P(Damages, DamagedHistory,
                         ::testing::Values(DamageCase{"TextInPlaceOfADatabase", false, replaceWithText},
                                           DamageCase{"SecondPageOverwritten", true, overwriteSecondPage}),
                         [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// The fixed clock makes the name clash certain: the dated name is taken before the recorder meets
// the damaged file.
TEST_F(Faults, ASecondDamagedFileOnTheSameSecondGetsItsOwnName)
{
    std::filesystem::create_directories(folder);
    writeBytes(folder / "historique.corrompu-20240314-101542.sqlite", "earlier");
    replaceWithText(database);
    {
        const auto recorder = makeRecorder();
        recordSeries(*recorder, ScaleKind::Major, false, 1);
        ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
    }
    // The new name takes the suffix -2 and comes first in the list because '-' sorts before '.'.
    EXPECT_EQ(entriesOf(folder),
              (std::vector<std::string>{"historique.corrompu-20240314-101542-2.sqlite",
                                        "historique.corrompu-20240314-101542.sqlite", "historique.sqlite"}));
    EXPECT_EQ(readBytes(folder / "historique.corrompu-20240314-101542.sqlite"), "earlier");
}

// ---- Locks held by another program ----

struct LockCase {
    const char* name;
    // Decides whether the recorder meets the lock at its first opening, with nothing stored yet,
    // or after two presses have been written. The expected rows depend on it.
    bool heldBeforeTheRecorderOpens;
    // SQL that the other connection runs to take its lock.
    const char* takeLock;
};

class LockedHistory : public HistoryTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(LockedHistory, KeepsTheAnswersWaitingAndWritesThemOnceTheLockGoes)
{
    // Must be set before makeRecorder, which copies it into the recorder's options. Each attempt
    // then gives up on the lock after 20 ms.
    busyTimeout = std::chrono::milliseconds(20);
    std::filesystem::create_directories(folder);
    std::unique_ptr<HistoryRecorder> recorder;
    if (!GetParam().heldBeforeTheRecorderOpens) {
        recorder = makeRecorder();
        recordSeries(*recorder, ScaleKind::Major, false, 2);
        ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
    }
    // Opened with creation allowed because in the first case no recorder has made the file yet.
    auto holder = std::make_unique<SqliteConnection>(database, SqliteConnection::Access::readWriteCreate);
    // The SQL begins a transaction and never commits it, so the lock lasts as long as this
    // connection.
    holder->execute(GetParam().takeLock);
    if (!recorder)
        recorder = makeRecorder();

    // These calls return at once although the file is held: the test would
    // hang here otherwise, holding the lock itself.
    recordSeries(*recorder, ScaleKind::MelodicMinorAscending, true, 4);
    // Comes before the look at the log, so that the recorder has had time to try and to report its
    // failure.
    EXPECT_FALSE(recorder->waitUntilWritten(writeLimit));
    EXPECT_TRUE(log.mentions("ne peut être écrit pour l'instant (la base est verrouillée par un autre programme) ; "
                             "les réponses restent en attente."))
        << ::testing::PrintToString(log.lines());

    // Closing a connection with an open transaction rolls it back: the lock goes, and so do the
    // table or the series row the holder had added.
    holder.reset();
    ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
    recorder.reset();
    // Kind 1 is the major series written before the lock, with 2 presses; kind 3 is the ascending
    // melodic minor that waited, with 4.
    const std::vector<std::string> expected = GetParam().heldBeforeTheRecorderOpens
                                                  ? std::vector<std::string>{"3|4"}
                                                  : std::vector<std::string>{"1|2", "3|4"};
    EXPECT_EQ(rows("SELECT scale_kind, COUNT(*) FROM press GROUP BY scale_kind ORDER BY scale_kind"), expected);
    EXPECT_TRUE(log.mentions("l'historique « " + database.string() + " » est de nouveau écrit."));
}

// The exclusive case shuts out readers as well as writers. BEGIN IMMEDIATE takes only the writer's
// lock, and its INSERT needs the series table, so it can run only after a recorder has made the
// schema.
INSTANTIATE_TEST_SUITE_P(
    Locks, LockedHistory,
    ::testing::Values(
        LockCase{"WholeFileHeldBeforeOpening", true,
                 "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; CREATE TABLE other_program (x);"},
        LockCase{"WriterLockHeldAfterOpening", false, "BEGIN IMMEDIATE; INSERT INTO series (started_at, scale_kind, "
                                                      "hard_level) VALUES ('2024-01-01T00:00:00.000', 4, 0);"}),
    [](const ::testing::TestParamInfo<LockCase>& info) { return std::string(info.param.name); });

TEST_F(Faults, TheJudgingThreadNeverWaitsForALockHeldByAnotherProgram)
{
    // Far beyond the test's own bound: a call that waited for the lock would
    // still be waiting when the test gives up on it.
    busyTimeout = std::chrono::hours(1);
    std::filesystem::create_directories(folder);
    auto recorder = makeRecorder();
    recorder->seriesStarted(ScaleKind::HarmonicMinor, false);
    recorder->pressJudged(pressOf(ScaleKind::HarmonicMinor, false, 2, true));
    // The first press must be stored before the lock is taken; it is the single row counted while
    // the lock is held.
    ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));

    auto holder = std::make_unique<SqliteConnection>(database, SqliteConnection::Access::readWriteCreate);
    holder->execute("BEGIN IMMEDIATE; INSERT INTO series (started_at, scale_kind, hard_level) "
                    "VALUES ('2024-01-01T00:00:00.000', 4, 0);");
    // The calls run on another thread because this one holds the lock: if they waited for it here,
    // nothing could ever release it.
    auto judging = std::async(std::launch::async, [&] {
        recorder->pressJudged(pressOf(ScaleKind::HarmonicMinor, false, 3, false));
        recorder->seriesFinished({{2024, 3, 14, 11, 0, 0, 0}, ScaleKind::HarmonicMinor, false, 1, 1, 1, 10});
    });
    // Kept in a variable and checked later. Leaving the test here on failure would destroy the
    // future before the holder, and a future from std::async waits for its task, which would still
    // be waiting for the lock.
    const bool returnedWhileHeld = judging.wait_for(writeLimit) == std::future_status::ready;
    // Another connection can still read under BEGIN IMMEDIATE. It sees one press, which shows that
    // the second was accepted but not yet written.
    const std::vector<std::string> whileHeld = rows("SELECT COUNT(*) FROM press");

    holder.reset();
    // Joins the task, after the lock has gone, and rethrows anything it threw.
    judging.get();
    EXPECT_TRUE(returnedWhileHeld) << "the calls waited for the other program's lock";
    EXPECT_EQ(whileHeld, std::vector<std::string>{"1"});
    ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
    EXPECT_EQ(rows("SELECT degree, is_right FROM press ORDER BY id"), (std::vector<std::string>{"2|1", "3|0"}));
    // Kind 2, one question, one right and one wrong: the end sent during the lock reached the row
    // made before it.
    EXPECT_EQ(rows("SELECT scale_kind, questions, right_count, wrong_count FROM series WHERE finished_at IS NOT NULL"),
              std::vector<std::string>{"2|1|1|1"});
}

// ---- Answers left when the program ends ----

class WaitingAnswers : public HistoryTest {
protected:
    // The folder is made here because holdWriteLock may open the database before any recorder
    // exists, and SQLite does not create missing directories.
    void SetUp() override
    {
        busyTimeout = std::chrono::milliseconds(20);
        std::filesystem::create_directories(folder);
    }

    // Another program's write transaction, held until the connection goes.
    [[nodiscard]] std::unique_ptr<SqliteConnection> holdWriteLock() const
    {
        auto holder = std::make_unique<SqliteConnection>(database, SqliteConnection::Access::readWriteCreate);
        // Nothing is changed inside the transaction, so ending it by closing the connection leaves
        // the database as it was.
        holder->execute("BEGIN IMMEDIATE");
        return holder;
    }

    // A run of the program that ends while another holds the history: its
    // series goes to the file of waiting answers.
    void endWhileLocked(ScaleKind scaleKind, int presses)
    {
        // Taken before the recorder starts and declared before it, so the lock still holds while
        // the recorder is destroyed.
        const auto holder = holdWriteLock();
        auto recorder = makeRecorder();
        recordSeries(*recorder, scaleKind, false, presses);
        recorder.reset();
    }

    // Stands for one later run of the program. The recorder is destroyed on return, so callers can
    // check the database and the waiting file straight away.
    void startAndWrite()
    {
        const auto recorder = makeRecorder();
        ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
    }

    // Presses and the figures of their series, by series.
    [[nodiscard]] std::vector<std::string> seriesWithPresses() const
    {
        // Columns are kind, level, questions, right, wrong, grade, presses stored and right
        // presses stored. The LEFT JOIN keeps a series that has no press, and the id order is the
        // order in which series were added.
        return rows("SELECT s.scale_kind, s.hard_level, s.questions, s.right_count, s.wrong_count, s.grade, "
                    "COUNT(p.id), SUM(p.is_right) FROM series s LEFT JOIN press p ON p.series_id = s.id "
                    "GROUP BY s.id ORDER BY s.id");
    }

    std::filesystem::path waitingFile = waitingAnswersPath(database);
};

TEST_F(WaitingAnswers, WhatCannotBeWrittenBeforeTheEndIsAddedOnceByTheNextStart)
{
    auto recorder = makeRecorder();
    recorder->seriesStarted(ScaleKind::Major, false);
    recorder->pressJudged(pressOf(ScaleKind::Major, false, 2, true));
    recorder->pressJudged(pressOf(ScaleKind::Major, false, 3, false));
    ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
    auto holder = holdWriteLock();
    // The end of a series that has its row already, and a series that has none.
    recorder->pressJudged(pressOf(ScaleKind::Major, false, 3, true));
    // Two right and one wrong in one question: 20 × 2 / 3 gives 13.33.
    recorder->seriesFinished({{2024, 3, 14, 11, 0, 0, 0}, ScaleKind::Major, false, 1, 2, 1, 13.3333333333333L});
    recordSeries(*recorder, ScaleKind::HarmonicMinor, true, 4);
    // Destroyed while the lock is held, so what is still queued goes to the waiting file. That is
    // 6 records: one press and one end for the first series, four presses for the second. The
    // start of a series is not counted.
    recorder.reset();
    EXPECT_TRUE(log.mentions("6 enregistrements n'ont pu être écrits avant la fin ; ils attendent dans « "
                             + waitingFile.string() + " » et seront ajoutés à l'historique au prochain démarrage."))
        << ::testing::PrintToString(log.lines());
    // Only what was written before the lock: two presses, one of them right, and no figures yet.
    EXPECT_EQ(seriesWithPresses(), std::vector<std::string>{"1|0|NULL|NULL|NULL|NULL|2|1"});

    holder.reset();
    startAndWrite();
    EXPECT_FALSE(std::filesystem::exists(waitingFile));
    EXPECT_TRUE(log.mentions("6 enregistrements qui attendaient dans « " + waitingFile.string()
                             + " » sont ajoutés à l'historique."));
    // A further start must find nothing left to add; the rows are compared only after it, so a
    // second addition would show in the counts.
    startAndWrite();
    EXPECT_EQ(seriesWithPresses(), (std::vector<std::string>{"1|0|1|2|1|13.3333333333333|3|2", "2|1|NULL|NULL|NULL|NULL|4|2"}));
}

TEST_F(WaitingAnswers, ARevisionSeriesKeepsItsLevelThroughTheFile)
{
    // The series has its row before the lock; its next press and its end wait in the file.
    auto recorder = makeRecorder();
    recorder->seriesStarted(ScaleKind::HarmonicMinor, false);
    JudgedPress press = pressOf(ScaleKind::HarmonicMinor, false, 2, false);
    // pressOf leaves this flag unset, and the level passed everywhere is false, so the stored
    // level 2 can only come from the revision flag.
    press.revision = true;
    recorder->pressJudged(press);
    ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
    auto holder = holdWriteLock();
    recorder->pressJudged(press);
    recorder->seriesFinished({{2024, 3, 14, 11, 0, 0, 0}, ScaleKind::HarmonicMinor, false, 1, 0, 2, 0.0L, true});
    recorder.reset();

    holder.reset();
    startAndWrite();
    // One row per press: the first was written directly and the second came through the file, yet
    // both must carry level 2, as must their series.
    EXPECT_EQ(rows("SELECT s.hard_level, p.hard_level FROM series s JOIN press p ON p.series_id = s.id"),
              (std::vector<std::string>{"2|2", "2|2"}));
}

TEST_F(WaitingAnswers, AStartThatStopsBeforeRemovingTheFileLeavesNothingToAddTwice)
{
    endWhileLocked(ScaleKind::MelodicMinorAscending, 5);
    const std::string waiting = readBytes(waitingFile);
    // Each press takes one line, and the start of the series adds none.
    ASSERT_EQ(std::count(waiting.begin(), waiting.end(), '\n'), 5);
    startAndWrite();
    // As if that start had stopped between its commit and the removal.
    writeBytes(waitingFile, waiting);
    // The same five lines are read a second time, when their rows already exist; the file must go
    // and the count must stay at 5.
    startAndWrite();
    EXPECT_FALSE(std::filesystem::exists(waitingFile));
    EXPECT_EQ(seriesWithPresses(), std::vector<std::string>{"3|0|NULL|NULL|NULL|NULL|5|3"});
}

TEST_F(WaitingAnswers, ALineCutShortByAStopIsLeftOutAndTheRestAdded)
{
    endWhileLocked(ScaleKind::MelodicMinorDescending, 2);
    std::string waiting = readBytes(waitingFile);
    // Copies the first line up to its second tab, without a newline: a last line with two fields,
    // as when writing stops midway.
    waiting += waiting.substr(0, waiting.find('\t', waiting.find('\t') + 1));
    writeBytes(waitingFile, waiting);
    startAndWrite();
    EXPECT_EQ(seriesWithPresses(), std::vector<std::string>{"4|0|NULL|NULL|NULL|NULL|2|1"});
    EXPECT_TRUE(log.mentions("lignes illisibles ignorées dans « " + waitingFile.string() + " » : 1."))
        << ::testing::PrintToString(log.lines());
}

// The first pair of processes ends under the lock and must share one waiting file; the second pair
// starts together and competes to add its content.
TEST_F(WaitingAnswers, TwoProgramsEndingAndTwoStartingAtOnceLoseNothingAndAddNothingTwice)
{
    constexpr int pressesEach = 30;
    {
        const auto holder = holdWriteLock();
        const auto endRun = [&](ScaleKind scaleKind) {
            return forkChild([&, scaleKind] {
                // A local object: its destructor runs as the child's function returns, while the
                // parent still holds the lock.
                HistoryRecorder recorder(database, quickOptions());
                recordSeries(recorder, scaleKind, false, pressesEach);
                return 0;
            });
        };
        const pid_t first = endRun(ScaleKind::Major);
        const pid_t second = endRun(ScaleKind::HarmonicMinor);
        EXPECT_EQ(waitForChild(first), 0);
        EXPECT_EQ(waitForChild(second), 0);
    }
    const auto startRun = [&] {
        return forkChild([&] {
            HistoryRecorder recorder(database, quickOptions());
            return recorder.waitUntilWritten(writeLimit) ? 0 : 1;
        });
    };
    // Both children are forked before either is waited for, so that their runs can overlap.
    const pid_t first = startRun();
    const pid_t second = startRun();
    EXPECT_EQ(waitForChild(first), 0);
    EXPECT_EQ(waitForChild(second), 0);
    EXPECT_FALSE(std::filesystem::exists(waitingFile));
    // Thirty presses in one series for each kind. A loss or a double would change the first count,
    // and a series split between the two runs would change the second.
    EXPECT_EQ(rows("SELECT scale_kind, COUNT(*), COUNT(DISTINCT series_id) FROM press GROUP BY scale_kind"),
              (std::vector<std::string>{"1|30|1", "2|30|1"}));
}

// ---- Places that cannot be written ----

struct PlaceCase {
    const char* name;
    // Puts an obstacle in the history's way; returns what to remove to clear it.
    std::filesystem::path (*block)(const std::filesystem::path& database);
    // Part of the log line that names this obstacle, so that each case fails for its own cause.
    const char* reason;
};

// The fixture has not made the folder, so its path is free for a plain file. Once that is removed,
// the recorder has to create the folder itself.
std::filesystem::path fileInPlaceOfTheFolder(const std::filesystem::path& database)
{
    writeBytes(database.parent_path(), "not a folder");
    return database.parent_path();
}

// SQLite cannot open a directory as a database. Only this inner directory is handed back for
// removal; its parent stays.
std::filesystem::path folderInPlaceOfTheHistory(const std::filesystem::path& database)
{
    std::filesystem::create_directories(database);
    return database;
}

class UnwritablePlace : public HistoryTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(UnwritablePlace, TellsTheLogAndWritesOnceThePlaceIsFree)
{
    busyTimeout = std::chrono::milliseconds(20);
    const std::filesystem::path obstacle = GetParam().block(database);
    auto recorder = makeRecorder();
    recordSeries(*recorder, ScaleKind::HarmonicMinor, false, 5);
    EXPECT_FALSE(recorder->waitUntilWritten(writeLimit));
    ASSERT_FALSE(log.lines().empty());
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(log.lines()[0].rfind("l'historique « " + database.string() + " » ne peut être écrit pour l'instant (", 0),
              0u)
        << log.lines()[0];
    EXPECT_TRUE(log.mentions(GetParam().reason)) << ::testing::PrintToString(log.lines());
    // Checked before the obstacle goes, while the recorder has been failing and retrying.
    EXPECT_EQ(log.lines().size(), 1u) << "the same problem is told once";

    std::filesystem::remove_all(obstacle);
    ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
    recorder.reset();
    EXPECT_EQ(rows("SELECT COUNT(*) FROM press"), std::vector<std::string>{"5"});
}

INSTANTIATE_TEST_SUITE_P(
    Places, UnwritablePlace,
    ::testing::Values(PlaceCase{"FileInPlaceOfTheFolder", fileInPlaceOfTheFolder,
                                "impossible de créer le dossier"},
                      PlaceCase{"FolderInPlaceOfTheHistory", folderInPlaceOfTheHistory,
                                "impossible d'ouvrir le fichier"}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

// ---- A newer program's history ----

TEST_F(Faults, AHistoryOfANewerProgramIsLeftUntouched)
{
    std::filesystem::create_directories(folder);
    {
        SqliteConnection newer(database, SqliteConnection::Access::readWriteCreate);
        // The version 3 is above the format 2 that the recorder knows, and the table is not one of
        // its own, so any attempt to prepare the file would change its bytes.
        newer.execute("CREATE TABLE answers (x); INSERT INTO answers VALUES (42); PRAGMA user_version = 3;");
    }
    const std::string before = readBytes(database);
    {
        const auto recorder = makeRecorder();
        recordSeries(*recorder, ScaleKind::Major, false, 6);
        EXPECT_TRUE(recorder->waitUntilWritten(writeLimit)) << "nothing is kept waiting for such a file";
        // A second series in the same run shows that the message is logged once and not for each
        // series.
        recordSeries(*recorder, ScaleKind::HarmonicMinor, false, 2);
    }
    EXPECT_EQ(readBytes(database), before);
    EXPECT_EQ(log.lines(), std::vector<std::string>{
                               "l'historique « " + database.string()
                               + " » n'est pas modifié : il a été écrit par une version plus récente du programme "
                                 "(format 3 ; celle-ci connaît le format 2). Les réponses de cette séance n'y sont "
                                 "pas enregistrées."});
}

// ---- Two programs at once ----

TEST_F(Faults, TwoRecordersOnOneFileBothKeepTheirRows)
{
    {
        // The default busy timeout of 5 seconds lets the two connections take turns instead of
        // reporting a lock.
        const auto first = makeRecorder();
        const auto second = makeRecorder();
        first->seriesStarted(ScaleKind::Major, false);
        second->seriesStarted(ScaleKind::MelodicMinorDescending, true);
        // The second recorder also gets a right press in rounds 0, 5, 10 and 15: 4 right and 20
        // wrong, 24 presses, hence a grade of 20 × 4 / 24 = 3.33.
        for (int round = 0; round < 20; ++round) {
            first->pressJudged(pressOf(ScaleKind::Major, false, 2 + round % 7, true));
            second->pressJudged(pressOf(ScaleKind::MelodicMinorDescending, true, 2 + round % 7, false));
            if (round % 5 == 0)
                second->pressJudged(pressOf(ScaleKind::MelodicMinorDescending, true, 8, true));
        }
        first->seriesFinished({{2024, 3, 14, 11, 0, 0, 0}, ScaleKind::Major, false, 3, 20, 0, 20});
        second->seriesFinished({{2024, 3, 14, 11, 0, 1, 0}, ScaleKind::MelodicMinorDescending, true, 3, 4, 20, 3.33333333L});
        ASSERT_TRUE(first->waitUntilWritten(writeLimit));
        ASSERT_TRUE(second->waitUntilWritten(writeLimit));
    }
    // The smallest and largest kind among a series' presses must equal the series' own kind; a
    // press filed under the other recorder's series would make them differ.
    EXPECT_EQ(rows("SELECT s.scale_kind, s.right_count, s.wrong_count, COUNT(p.id), SUM(p.is_right), "
                   "MIN(p.scale_kind), MAX(p.scale_kind) FROM series s JOIN press p ON p.series_id = s.id "
                   "GROUP BY s.id ORDER BY s.scale_kind"),
              (std::vector<std::string>{"1|20|0|20|20|1|1", "4|4|20|24|4|4|4"}));
    EXPECT_EQ(log.lines(), std::vector<std::string>{});
}

TEST_F(Faults, TwoProcessesAtOnceBothKeepTheirRows)
{
    constexpr int pressesEach = 40;
    const auto writeOneSeries = [&](ScaleKind scaleKind) {
        // The kind is copied because this lambda outlives the call that made it; the objects held
        // by reference belong to the test and last longer.
        return [&, scaleKind] {
            HistoryRecorder recorder(database, quickOptions());
            recordSeries(recorder, scaleKind, false, pressesEach);
            return recorder.waitUntilWritten(writeLimit) ? 0 : 1;
        };
    };
    const pid_t first = forkChild(writeOneSeries(ScaleKind::Major));
    const pid_t second = forkChild(writeOneSeries(ScaleKind::HarmonicMinor));
    EXPECT_EQ(waitForChild(first), 0);
    EXPECT_EQ(waitForChild(second), 0);
    // Two series and 80 presses in all, so the two processes neither shared a series id nor lost a
    // row.
    EXPECT_EQ(rows("SELECT COUNT(DISTINCT series_id), COUNT(*) FROM press"), std::vector<std::string>{"2|80"});
    EXPECT_EQ(rows("SELECT scale_kind, COUNT(*), COUNT(DISTINCT series_id) FROM press GROUP BY scale_kind"),
              (std::vector<std::string>{"1|40|1", "2|40|1"}));
}

} // namespace
} // namespace solvane::test
