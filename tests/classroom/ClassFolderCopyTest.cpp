// SPDX-License-Identifier: GPL-3.0-or-later
// The copy of the history to the class folder, as the student's own account:
// the file holds exactly what the export writes, presses that wait while the
// folder is away arrive once each, and the file is never taken through a
// link or from another account. (The same cases between real accounts are in
// the robustness tests.)
#include "HistoryTestSupport.h"

#include "classroom/ClassFolderCopy.h"
#include "classroom/ClassTally.h"
#include "history/HistoryCsv.h"
#include "history/HistoryExport.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace solvane::test {
namespace {

// Presses a millisecond apart from `first` on, so that no two lines are alike.
void recordPresses(AnswerListener& listener, int count, int first = 0)
{
    listener.seriesStarted(ScaleKind::Major, false);
    for (int index = first; index < first + count; ++index) {
        JudgedPress press = pressOf(ScaleKind::Major, false, 2 + index % 7, index % 3 != 0);
        press.when.second = index / 1000 % 60;
        press.when.millisecond = index % 1000;
        listener.pressJudged(press);
    }
}

class ClassCopy : public HistoryTest {
protected:
    void SetUp() override { std::filesystem::create_directory(classFolder); }

    [[nodiscard]] std::unique_ptr<ClassFolderCopy> makeCopy()
    {
        return std::make_unique<ClassFolderCopy>(
            ClassFolderCopySettings{database, classFolder, "anne", log.sink(), std::chrono::milliseconds(10)});
    }

    // The recorder tells the copy, as the program wires them.
    [[nodiscard]] std::unique_ptr<HistoryRecorder> makeRecorderFor(ClassFolderCopy& copy)
    {
        HistoryRecorderOptions options = quickOptions();
        options.written = [&copy] { copy.historyWritten(); };
        return std::make_unique<HistoryRecorder>(database, options);
    }

    [[nodiscard]] std::string exported() const
    {
        const std::filesystem::path csv = root.path() / "export.csv";
        EXPECT_EQ(exportHistoryCsv(database, csv), std::nullopt);
        return readBytes(csv);
    }

    std::filesystem::path classFolder = root.path() / "classe";
    std::filesystem::path studentFile = classFolder / "anne.csv";
};

TEST(ClassFileLines, FindsTheLinesAlreadyAtTheEndFromTheFirst)
{
    const std::vector<std::string> lines = {"a;1\r\n", "b;2\r\n", "c;3\r\n"};
    struct Case {
        const char* name;
        std::string tail;
        std::size_t expected;
    };
    const Case cases[] = {
        {"empty file", "", 0},
        {"none of them", "x;0\r\n", 0},
        {"the first two", "x;0\r\na;1\r\nb;2\r\n", 2},
        {"all, then another program's lines", "a;1\r\nb;2\r\nc;3\r\nz;9\r\n", 3},
        {"the second without the first", "b;2\r\nc;3\r\n", 0},
        {"only as the end of a longer line", "xa;1\r\n", 0},
        {"the first in the middle of a line, then whole", "xa;1\r\na;1\r\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(linesAlreadyThere(c.tail, lines), c.expected);
    }
}

TEST_F(ClassCopy, TheStudentsFileIsTheExportMadeWithMode0640)
{
    const auto copy = makeCopy();
    {
        const auto recorder = makeRecorderFor(*copy);
        recordSmallHistory(*recorder);
        ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
    }
    ASSERT_TRUE(copy->waitUntilCopied(writeLimit)) << ::testing::PrintToString(log.lines());
    EXPECT_EQ(readBytes(studentFile), exported());
    struct stat status {};
    ASSERT_EQ(::stat(studentFile.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_TRUE(log.lines().empty()) << ::testing::PrintToString(log.lines());
}

// The umask of the session narrows the mode of new files; teachers must read them all the same.
TEST_F(ClassCopy, TheStudentsFileIs0640UnderAnyUmask)
{
    // The process's mask, put back however the case ends.
    struct Umask {
        explicit Umask(mode_t mask)
            : saved(::umask(mask))
        {
        }
        ~Umask() { ::umask(saved); }
        Umask(const Umask&) = delete;
        Umask& operator=(const Umask&) = delete;
        mode_t saved;
    };
    for (const mode_t mask : {mode_t{077}, mode_t{027}, mode_t{0}}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        std::filesystem::remove(studentFile);
        {
            const Umask set(mask);
            const auto copy = makeCopy();
            {
                const auto recorder = makeRecorderFor(*copy);
                recordPresses(*recorder, 2);
                ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
            }
            EXPECT_TRUE(copy->waitUntilCopied(writeLimit)) << ::testing::PrintToString(log.lines());
        }
        struct stat status {};
        ASSERT_EQ(::stat(studentFile.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0640u);
    }
}

TEST_F(ClassCopy, PressesRecordedWhileTheFolderIsAwayArriveOnceWhenItIsBack)
{
    std::filesystem::remove(classFolder);
    const auto copy = makeCopy();
    const auto recorder = makeRecorderFor(*copy);
    recordPresses(*recorder, 40);
    ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
    EXPECT_FALSE(copy->waitUntilCopied(writeLimit));
    recordPresses(*recorder, 30, 40);
    ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
    EXPECT_FALSE(copy->waitUntilCopied(writeLimit));

    std::filesystem::create_directory(classFolder);
    ASSERT_TRUE(copy->waitUntilCopied(writeLimit));
    recordPresses(*recorder, 5, 70);
    ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
    ASSERT_TRUE(copy->waitUntilCopied(writeLimit));
    EXPECT_EQ(readBytes(studentFile), exported());

    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
    EXPECT_NE(lines[0].find("n'est pas accessible"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("est de nouveau écrit"), std::string::npos) << lines[1];
}

TEST_F(ClassCopy, AnAttemptThatHangsHoldsUpNeitherTheEndNorLosesAnAnswer)
{
    {
        const auto recorder = std::make_unique<HistoryRecorder>(database, quickOptions());
        recordPresses(*recorder, 12);
        ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
    }
    // The copy's attempt waits on the history's lock for ten minutes, as it
    // would on a network folder whose server is down.
    SqliteConnection holder(database, SqliteConnection::Access::readWriteCreate);
    holder.execute("BEGIN EXCLUSIVE");
    auto hanging = std::make_unique<ClassFolderCopy>(ClassFolderCopySettings{
        database, classFolder, "anne", log.sink(), std::chrono::milliseconds(10), std::chrono::minutes(10)});
    const auto endAsked = std::chrono::steady_clock::now();
    hanging.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - endAsked, std::chrono::minutes(1)) << "the end waited for the attempt";
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_NE(lines[0].find("ne répond pas"), std::string::npos) << lines[0];

    // The answers wait in the history: the next start copies them.
    holder.execute("COMMIT");
    const auto next = makeCopy();
    ASSERT_TRUE(next->waitUntilCopied(writeLimit));
    EXPECT_EQ(readBytes(studentFile), exported());
}

TEST_F(ClassCopy, AnAppendWhoseMarkWasLostIsNotMadeTwice)
{
    {
        const auto copy = makeCopy();
        const auto recorder = makeRecorderFor(*copy);
        recordPresses(*recorder, 1200); // more than one append's worth
        ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
        ASSERT_TRUE(copy->waitUntilCopied(writeLimit));
    }
    // The program stopped after its last append, before marking it.
    {
        SqliteConnection history(database, SqliteConnection::Access::readWriteCreate);
        history.execute("UPDATE class_copy SET last_press_id = last_press_id - 150");
    }
    const auto copy = makeCopy();
    const auto recorder = makeRecorderFor(*copy);
    recordPresses(*recorder, 3, 1200);
    ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
    ASSERT_TRUE(copy->waitUntilCopied(writeLimit));
    EXPECT_EQ(readBytes(studentFile), exported());
}

// The lines are added, then the history stays locked past the copy's busy
// timeout before it can record them as copied: the next attempts must find
// them in the file rather than add them again.
TEST_F(ClassCopy, AnAppendWhoseMarkCannotBeWrittenIsNotMadeTwice)
{
    auto copy = std::make_unique<ClassFolderCopy>(ClassFolderCopySettings{
        database, classFolder, "anne", log.sink(), std::chrono::milliseconds(10), std::chrono::milliseconds(50)});
    {
        const auto recorder = makeRecorderFor(*copy);
        recordPresses(*recorder, 3);
        ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
        ASSERT_TRUE(copy->waitUntilCopied(writeLimit)) << ::testing::PrintToString(log.lines());
    }
    {
        // Recorded without waking the copy, which waits for its next call.
        const auto recorder = std::make_unique<HistoryRecorder>(database, quickOptions());
        recordPresses(*recorder, 4, 3);
        ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
    }
    SqliteConnection holder(database, SqliteConnection::Access::readWriteCreate);
    holder.execute("BEGIN IMMEDIATE"); // readers go on; the copy's mark waits
    EXPECT_FALSE(copy->waitUntilCopied(writeLimit));
    EXPECT_FALSE(copy->waitUntilCopied(writeLimit)) << "a second attempt, still locked out";
    holder.execute("COMMIT");
    ASSERT_TRUE(copy->waitUntilCopied(writeLimit)) << ::testing::PrintToString(log.lines());
    EXPECT_EQ(readBytes(studentFile), exported());
    EXPECT_TRUE(log.mentions("ne peut être copié")) << ::testing::PrintToString(log.lines());
}

TEST_F(ClassCopy, AHalfLineLeftAtTheEndIsFollowedByWholeLines)
{
    const std::string header = std::string(csvByteOrderMark) + std::string(csvHeader) + "\r\n";
    writeBytes(studentFile, header + "2024-03-14T10:20:00.000;1;Gam");
    const auto copy = makeCopy();
    {
        const auto recorder = makeRecorderFor(*copy);
        recordPresses(*recorder, 2);
        ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
    }
    ASSERT_TRUE(copy->waitUntilCopied(writeLimit));
    const std::string csv = exported();
    EXPECT_EQ(readBytes(studentFile), header + "2024-03-14T10:20:00.000;1;Gam\r\n" + csv.substr(header.size()));
}

struct RefusedCase {
    const char* name;
    std::function<void(const std::filesystem::path& file, const std::filesystem::path& elsewhere)> plant;
    const char* said;
};

class ClassCopyRefuses : public ClassCopy, public ::testing::WithParamInterface<RefusedCase> {};

// Root's own tests of what a classmate can plant; the accounts' tests show
// the same for a student.
TEST_P(ClassCopyRefuses, LeavesWhatIsAtTheStudentsNameAsItIsAndGoesOnUnderANameOfItsOwn)
{
    const std::filesystem::path elsewhere = root.path() / "ailleurs.csv";
    writeBytes(elsewhere, "rien\n");
    GetParam().plant(studentFile, elsewhere);
    struct stat before {};
    ASSERT_EQ(::lstat(studentFile.c_str(), &before), 0);

    {
        const auto copy = makeCopy();
        const auto recorder = makeRecorderFor(*copy);
        recordPresses(*recorder, 3);
        ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
        ASSERT_TRUE(copy->waitUntilCopied(writeLimit)) << ::testing::PrintToString(log.lines());
    }

    EXPECT_EQ(readBytes(elsewhere), "rien\n");
    struct stat after {};
    ASSERT_EQ(::lstat(studentFile.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_size, before.st_size);

    const std::vector<std::string> ownNames = rows("SELECT name FROM class_file");
    ASSERT_EQ(ownNames.size(), 1u);
    EXPECT_TRUE(std::regex_match(ownNames[0], std::regex("anne-[0-9a-f]{16}\\.csv"))) << ownNames[0];
    const std::filesystem::path ownFile = classFolder / ownNames[0];
    EXPECT_EQ(readBytes(ownFile), exported());
    struct stat own {};
    ASSERT_EQ(::lstat(ownFile.c_str(), &own), 0);
    EXPECT_EQ(own.st_mode & 07777, 0640u);

    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_NE(lines[0].find(GetParam().said), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("laissé tel quel"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(ownNames[0]), std::string::npos) << lines[0];

    // The next session goes on in the same file, and says nothing more.
    const auto copy = makeCopy();
    const auto recorder = makeRecorderFor(*copy);
    recordPresses(*recorder, 2, 3);
    ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
    ASSERT_TRUE(copy->waitUntilCopied(writeLimit));
    EXPECT_EQ(readBytes(ownFile), exported());
    EXPECT_EQ(log.lines().size(), 1u) << ::testing::PrintToString(log.lines());
}

TEST(ClassFileNames, AStudentsOwnNameCannotBeGuessed)
{
    std::set<std::string> names;
    for (int draw = 0; draw < 100; ++draw) {
        const std::string name = unguessableClassFileName("anne");
        EXPECT_TRUE(std::regex_match(name, std::regex("anne-[0-9a-f]{16}\\.csv"))) << name;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 100u);
}

TEST(ClassFileLines, TheLastWholeLineOfATail)
{
    struct Case {
        const char* name;
        std::string_view tail;
        bool wholeFile;
        std::string_view expected;
    };
    const Case cases[] = {
        {"nothing", "", true, ""},
        {"no line end", "abc", true, ""},
        {"the only line of a whole file", "h\r\n", true, "h\r\n"},
        {"the only line of a file's end may be cut at its start", "h\r\n", false, ""},
        {"the last of several", "h\r\na;1\r\nb;2\r\n", false, "b;2\r\n"},
        {"before a cut line", "h\r\na;1\r\nb;2\r\nc;", false, "b;2\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lastWholeLine(c.tail, c.wholeFile), c.expected);
    }
}

// The student's file lost lines that were copied: the copy notices it by the
// size it recorded, and copies again every press the file no longer holds.
class ClassCopyLosses : public ClassCopy {
protected:
    void copyPresses(int count, int first)
    {
        const auto copy = makeCopy();
        const auto recorder = makeRecorderFor(*copy);
        recordPresses(*recorder, count, first);
        ASSERT_TRUE(recorder->waitUntilWritten(writeLimit));
        ASSERT_TRUE(copy->waitUntilCopied(writeLimit)) << ::testing::PrintToString(log.lines());
    }
};

TEST_F(ClassCopyLosses, AFileRemovedIsMadeAgainWithTheWholeHistory)
{
    copyPresses(45, 0);
    std::filesystem::remove(studentFile);
    copyPresses(14, 45);
    EXPECT_EQ(readBytes(studentFile), exported());
}

TEST_F(ClassCopyLosses, AFileEmptiedGetsTheWholeHistoryAgain)
{
    copyPresses(30, 0);
    writeBytes(studentFile, "");
    copyPresses(1, 30);
    EXPECT_EQ(readBytes(studentFile), exported());
}

// How many lines the cut leaves whole, the header included.
class ClassCopyCuts : public ClassCopyLosses, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ClassCopyCuts, AFileCutInALineKeepsTheCutLineApartAndGetsEveryLineItLost)
{
    copyPresses(600, 0); // more than one append's worth
    const std::string whole = readBytes(studentFile);
    ASSERT_EQ(whole, exported());
    std::size_t lineStart = 0;
    for (std::size_t line = 0; line < GetParam(); ++line)
        lineStart = whole.find('\n', lineStart) + 1;
    const std::size_t cut = lineStart + (whole.find('\n', lineStart) - lineStart) / 2;
    writeBytes(studentFile, whole.substr(0, cut));

    copyPresses(2, 600);
    const std::string now = exported();
    // What was left whole, the cut line on a line of its own, then the
    // presses from the cut one on.
    const std::string text = readBytes(studentFile);
    EXPECT_EQ(text, whole.substr(0, cut) + "\r\n" + now.substr(lineStart));
    // The teacher's reader counts every press once and leaves the cut line out.
    StudentTally tally;
    ASSERT_EQ(tally.read(text), text.size());
    EXPECT_EQ(tally.error, "");
    EXPECT_EQ(tally.presses, 602);
    EXPECT_EQ(tally.skippedLines, 1);
    EXPECT_EQ(tally.firstSkipped.rfind("ligne " + std::to_string(GetParam() + 1) + " : ", 0), 0u)
        << tally.firstSkipped;
}

INSTANTIATE_TEST_SUITE_P(LinesLeft, ClassCopyCuts, ::testing::Values(1, 14, 550),
                         [](const auto& info) { return "after_" + std::to_string(info.param) + "_lines"; });

INSTANTIATE_TEST_SUITE_P(
    Plants, ClassCopyRefuses,
    ::testing::Values(
        RefusedCase{"symbolic_link",
                    [](const auto& file, const auto& elsewhere) { std::filesystem::create_symlink(elsewhere, file); },
                    "lien symbolique"},
        RefusedCase{"dangling_symbolic_link",
                    [](const auto& file, const auto& elsewhere) {
                        std::filesystem::create_symlink(elsewhere.parent_path() / "nulle-part.csv", file);
                    },
                    "lien symbolique"},
        RefusedCase{"another_accounts_file",
                    [](const auto& file, const auto&) {
                        writeBytes(file, "fichier d'un autre\n");
                        ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
                        ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
                    },
                    "un fichier d'un autre compte"},
        RefusedCase{"fifo",
                    [](const auto& file, const auto&) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
                    "fichier ordinaire"},
        RefusedCase{"folder", [](const auto& file, const auto&) { std::filesystem::create_directory(file); },
                    "fichier ordinaire"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace solvane::test
