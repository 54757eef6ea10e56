// SPDX-License-Identifier: GPL-3.0-or-later
// The teacher's reading of the class folder: one student's figures from their
// file, the faults of untrusted files costing only their own row, and the
// reading of a file that only grew from where it was left.
#include "HistoryTestSupport.h"

#include "classroom/ClassReport.h"
#include "classroom/ClassTable.h"
#include "history/HistoryCsv.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace solvane::test {
namespace {

// Handed to the summaries in place of the clock. Its week runs from Monday the 14th.
const CalendarDay today{2026, 12, 17}; // a Thursday

// One line of the export: a key press at the degree, right or wrong.
std::string line(const std::string& at, int series, const std::string& kind, int degree, bool right, int thinkingMs)
{
    // A right press has 62 twice and a 1, a wrong one 62, 63 and a 0, so the columns agree with
    // each other. The line brings its own line end, which lets the tests join lines and count
    // them.
    return at + ";" + std::to_string(series) + ";" + kind + ";Facile;DO;clavier;" + std::to_string(degree) + ";62;"
           + (right ? "62" : "63") + ";" + (right ? "1" : "0") + ";" + std::to_string(thinkingMs) + "\r\n";
}

// Spelt as in the kind column; the reader files them under ScaleKind::Major and
// ScaleKind::HarmonicMinor.
const std::string major = "Gamme Majeure";
const std::string harmonic = "Gamme mineure harmonique";

std::string header()
{
    return std::string(csvHeader) + "\r\n";
}

// Two harmonic series then a major one: marks 10, 20 then 20 on the major.
std::string smallFile()
{
    return header() + line("2026-12-07T10:00:00.000", 1, harmonic, 7, false, 1000)
           + line("2026-12-07T10:00:01.000", 1, harmonic, 7, true, 2000)
           + line("2026-12-14T10:00:00.000", 2, harmonic, 3, true, 3000)
           + line("2026-12-15T10:00:00.000", 3, major, 2, true, 4000);
}

TEST(ClassSummary, SumsUpAStudentsFile)
{
    StudentTally tally;
    const std::string text = smallFile();
    // read() returns how many bytes it took in: all of them here, since the text stops at the end
    // of a line.
    EXPECT_EQ(tally.read(text), text.size());
    const StudentSummary summary = summarise(tally, today);
    EXPECT_EQ(summary.series, 3);
    EXPECT_EQ(summary.presses, 4);
    EXPECT_EQ(summary.lastDay, "2026-12-15");
    EXPECT_FALSE(summary.inactive);
    EXPECT_EQ(summary.marks[positionOf(ScaleKind::HarmonicMinor)].latest, 20.0);
    // Harmonic goes from 10 to 20. The major has a mark as well, but a single one, which gives no
    // trend.
    EXPECT_EQ(summary.marks[positionOf(ScaleKind::HarmonicMinor)].trend, Trend::up);
    EXPECT_EQ(summary.marks[positionOf(ScaleKind::Major)].latest, 20.0);
    EXPECT_EQ(summary.marks[positionOf(ScaleKind::Major)].trend, Trend::none);
    // A kind never played has no mark at all, which is not the same as a mark of 0.
    EXPECT_FALSE(summary.marks[positionOf(ScaleKind::MelodicMinorAscending)].latest);
    EXPECT_EQ(summary.thinkingMsThisWeek, 3000 + 4000) << "the week begins on Monday the 14th";
    EXPECT_EQ(summary.weakestPoint, "") << "two answers are too few for a weak point";
}

TEST(ClassSummary, CountsEachThinkingTimeUpToFiveMinutes)
{
    // The student left the keyboard for two hours in the middle of a question.
    StudentTally tally;
    // The first time is 7,200,000 ms and counts as 300,000; with the 4,000 of the second answer
    // the week comes to 304,000. The limit bears on each answer, not on their sum.
    static_cast<void>(tally.read(header() + line("2026-12-16T10:00:00.000", 1, major, 2, true, 2 * 60 * 60 * 1000)
                                 + line("2026-12-16T12:00:01.000", 1, major, 3, true, 4000)));
    EXPECT_EQ(summarise(tally, today).thinkingMsThisWeek, 5 * 60 * 1000 + 4000);
}

TEST(ClassSummary, ThisWeekBeginsOnMonday)
{
    StudentTally tally;
    // Two minutes apart, on either side of the midnight between Sunday the 13th and Monday the
    // 14th.
    static_cast<void>(tally.read(header() + line("2026-12-13T23:59:00.000", 1, major, 2, true, 1000)
                                 + line("2026-12-14T00:01:00.000", 1, major, 3, true, 2000)));
    struct Case {
        const char* name;
        CalendarDay today;
        std::int64_t thinkingMs;
    };
    // One tally is summed up for three different days: the week is chosen in summarise(), not
    // while reading, so a tally read earlier still gives the right figure later. On the 21st both
    // answers belong to past weeks, hence 0.
    const Case cases[] = {
        {"that Monday", {2026, 12, 14}, 2000},
        {"the Sunday after", {2026, 12, 20}, 2000},
        {"the Monday after", {2026, 12, 21}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(summarise(tally, c.today).thinkingMsThisWeek, c.thinkingMs);
    }
}

TEST(ClassSummary, TheWeakestPointIsTheDegreeMostOftenWrong)
{
    std::string text = header();
    for (int index = 0; index < 10; ++index) {
        // A single digit is put after the 0, so the index must stay below 10 for the time to keep
        // its form.
        const std::string at = "2026-12-16T10:00:0" + std::to_string(index) + ".000";
        // Degree 7 is wrong at the odd indexes, 5 times out of 10; degree 3 on the next line is
        // wrong at 0 and 5, 2 times out of 10.
        text += line(at, 1, harmonic, 7, index % 2 == 0, 500);
        text += line(at, 1, harmonic, 3, index % 5 != 0, 500);
    }
    StudentTally tally;
    static_cast<void>(tally.read(text));
    EXPECT_EQ(summarise(tally, today).weakestPoint, "7e degré du mineur harmonique");
}

TEST(ClassSummary, StudentsWithoutAnAnswerThisWeekStandOut)
{
    struct Case {
        const char* name;
        std::string lastAt;
        bool inactive;
    };
    // The limit is a span of days back from today, not the week from Monday: Friday the 11th still
    // counts on Thursday the 17th. The 10th is out even in its last millisecond, as days are
    // counted and not hours.
    const Case cases[] = {
        {"yesterday", "2026-12-16T18:00:00.000", false},
        {"six days ago", "2026-12-11T08:00:00.000", false},
        {"seven days ago", "2026-12-10T23:59:59.999", true},
        {"last month", "2026-11-02T10:00:00.000", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StudentTally tally;
        static_cast<void>(tally.read(header() + line(c.lastAt, 1, major, 2, true, 100)));
        EXPECT_EQ(summarise(tally, today).inactive, c.inactive);
    }
    // A tally without an answer has no last day to compare, and must come out as inactive, not as
    // recent.
    EXPECT_TRUE(summarise(StudentTally{}, today).inactive) << "nothing answered at all";
}

TEST(ClassSummary, TrendOfTheLastMarks)
{
    struct Case {
        const char* name;
        std::vector<double> marks;
        Trend trend;
    };
    // Marks go from the oldest to the latest. The noisy row starts and ends at 14 and is flat,
    // while the last row climbs by only 0.25 each time, 1 in all, and must still count as rising.
    const Case cases[] = {
        {"one series", {12}, Trend::none},
        {"rising", {8, 10, 12, 14, 16}, Trend::up},
        {"falling at the end", {16, 16, 16, 12, 10}, Trend::down},
        {"steady with noise", {14, 15, 14, 15, 14}, Trend::flat},
        {"up by one point over five", {14, 14.25, 14.5, 14.75, 15}, Trend::up},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trendOf(c.marks), c.trend);
    }
}

TEST(ClassSummary, OnlyTheLastFiveSeriesOfAKindMakeItsTrend)
{
    std::string text = header();
    // Eight series of the major: 0, 0, 0 then five at 20.
    for (int series = 1; series <= 8; ++series)
        text += line("2026-12-16T10:00:0" + std::to_string(series) + ".000", series, major, 2, series > 3, 100);
    StudentTally tally;
    static_cast<void>(tally.read(text));
    // Series 4 to 8 are the last five, all at 20, hence flat. Were the three zeros taken in, the
    // leap from 0 to 20 would read as a rise.
    EXPECT_EQ(summarise(tally, today).marks[positionOf(ScaleKind::Major)].trend, Trend::flat);
    // The limit of five is for the trend alone: the count of series still takes in all eight.
    EXPECT_EQ(summarise(tally, today).series, 8);
}

TEST(ClassSummary, TheTallyKeptInTheCacheComesBackAlike)
{
    StudentTally tally;
    // Two different faults. The first line is ended but lacks columns, so it is counted as
    // skipped; the second has no line end yet and is not counted, hence 1 below.
    static_cast<void>(tally.read(smallFile() + "2026-12-15T10:00;3\r\n" + "2026-12-15T10:00:01.000;3;Gam"));
    ASSERT_EQ(tally.skippedLines, 1);
    // Values set by hand, so that a size or time written by toText() but lost by fromText() would
    // make the second text differ.
    tally.size = 1234;
    tally.modified = 5678;
    const std::optional<StudentTally> back = StudentTally::fromText(tally.toText());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toText(), tally.toText());
    const std::string text = tally.toText();
    EXPECT_FALSE(StudentTally::fromText(text.substr(0, text.size() / 2))) << "a cache cut short";
    EXPECT_FALSE(StudentTally::fromText("solvane-classe 3\nmarks 9 1\n")) << "a kind out of range";
    EXPECT_TRUE(StudentTally::fromText("solvane-classe 3\nmarks 2 1\n")) << "the same in range";
    // Only the number on the first line differs from the text accepted just above, so that number
    // alone is enough to have the cache refused and the file read afresh.
    EXPECT_FALSE(StudentTally::fromText("solvane-classe 2\nmarks 2 1\n")) << "a cache of the reading before";
}

// Each test has its own class folder, with the cache beside it and not inside, so that what the
// cache holds cannot be taken for students' files.
class ClassFolder : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directory(folder); }

    // Calls within one test share the cache, so a second read may go on from what the first one
    // kept. The default limit is 64 MiB; a test that needs a file to be too large passes a smaller
    // one.
    [[nodiscard]] ClassReport read(std::uint64_t largestFile = 64ULL << 20) const
    {
        return readClassFolder(folder, today, {cache, largestFile, 2});
    }

    // The reference points into the report, which must outlive it. With row(read(), ...) the
    // report is gone at the end of the statement, so the tests copy the row into a ClassStudent or
    // use it within that same statement. A login without a row throws, which fails the test with
    // the name.
    [[nodiscard]] static const ClassStudent& row(const ClassReport& report, const std::string& login)
    {
        for (const ClassStudent& student : report.students) {
            if (student.login == login)
                return student;
        }
        throw std::runtime_error("no row for " + login);
    }

    // Must stay declared before the two paths below: members are initialised in this order, and
    // both paths are built from root.
    TemporaryFolder root;
    std::filesystem::path folder = root.path() / "classe";
    std::optional<std::filesystem::path> cache = root.path() / "cache";
};

// make writes the faulty file at the path it is given; reason is a piece of the message expected
// on its row, not the whole of it.
struct UntrustedCase {
    const char* name;
    std::function<void(const std::filesystem::path& file)> make;
    const char* reason;
};

class UntrustedFiles : public ClassFolder, public ::testing::WithParamInterface<UntrustedCase> {};

TEST_P(UntrustedFiles, CostOnlyTheirOwnRow)
{
    // A good file beside the faulty one: its row must come out whole whatever the other holds.
    writeBytes(folder / "anne.csv", smallFile());
    GetParam().make(folder / "zoe.csv");
    // The limit is 1 MiB here, so that the "enormous" case goes over it with 5 MiB and the others
    // stay well under.
    const ClassReport report = read(1 << 20);
    ASSERT_EQ(report.error, "");
    ASSERT_EQ(report.students.size(), 2u);
    EXPECT_EQ(row(report, "anne").unreadable, "");
    EXPECT_EQ(row(report, "anne").summary.series, 3);
    EXPECT_NE(row(report, "zoe").unreadable.find(GetParam().reason), std::string::npos)
        << row(report, "zoe").unreadable;
}

// The names become test names, where GoogleTest takes only letters, digits and underscores. In the
// binary case the literal is split after \x7F because the E would be read as one more hexadecimal
// digit, and the length 10 is given because the text holds a zero byte, where a plain C string
// would end.
INSTANTIATE_TEST_SUITE_P(
    Faults, UntrustedFiles,
    ::testing::Values(
        UntrustedCase{"nothing_but_malformed_lines",
                      [](const auto& file) { writeBytes(file, header() + "2026-12-16;1;2;3\r\n"); },
                      "ligne 2 : la ligne a 4 colonnes"},
        UntrustedCase{"truncated",
                      [](const auto& file) { writeBytes(file, smallFile() + "2026-12-16T10:00:00.000;4;Ga"); },
                      "la dernière ligne est incomplète"},
        UntrustedCase{"binary",
                      [](const auto& file) { writeBytes(file, std::string("\x7F" "ELF\0\1\2\n\3\4", 10)); },
                      "la première ligne n'est pas l'en-tête"},
        UntrustedCase{"one_endless_line",
                      [](const auto& file) { writeBytes(file, header() + std::string(5000, 'x')); },
                      "dépasse"},
        UntrustedCase{"enormous", [](const auto& file) { writeBytes(file, std::string(5 << 20, '\n')); },
                      "le fichier fait 5 Mo"},
        UntrustedCase{"empty", [](const auto& file) { writeBytes(file, ""); }, "vide"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClassFolder, TheByteOrderMarkAtTheHeadOfAFileIsTakenOff)
{
    // The class copy starts each file with it, as the export does.
    writeBytes(folder / "anne.csv", std::string(csvByteOrderMark) + smallFile());
    // Left in place, the mark would be part of the first line, which would no longer equal the
    // header, and the whole file would be refused.
    const ClassStudent anne = row(read(), "anne");
    EXPECT_EQ(anne.unreadable, "");
    EXPECT_EQ(anne.summary.series, 3);
}

TEST_F(ClassFolder, ABrokenLineCostsOnlyItself)
{
    const std::string broken = "2026-12-15T10:00:01.000;3;Gamme Maj\r\n";
    writeBytes(folder / "anne.csv", smallFile() + broken + line("2026-12-16T10:00:00.000", 4, major, 2, false, 1000)
                                        + "2026-12-16;1;2;3\r\n");
    const ClassStudent anne = row(read(), "anne");
    EXPECT_EQ(anne.unreadable, "");
    // The message gives the number of lines left out but explains only the first. As good lines
    // remain, it goes into skipped and unreadable stays empty.
    EXPECT_EQ(anne.skipped, "2 lignes illisibles ignorées (la première : ligne 6 : la ligne a 3 colonnes au lieu de "
                            "12)");
    // The four answers of smallFile() and the one between the broken lines, which opens a fourth
    // series.
    EXPECT_EQ(anne.summary.presses, 5);
    EXPECT_EQ(anne.summary.series, 4);
    EXPECT_EQ(anne.summary.lastDay, "2026-12-16");
}

TEST_F(ClassFolder, TheTableForASpreadsheetStartsWithTheByteOrderMarkAndNamesTheLinesLeftOut)
{
    writeBytes(folder / "anne.csv", smallFile() + "2026-12-16;1;2;3\r\n");
    const std::string csv = classTableCsv(read());
    // The mark has to be the very first bytes, ahead of the column names.
    EXPECT_TRUE(csv.starts_with(std::string(csvByteOrderMark) + "eleve;compte;series;")) << csv;
    EXPECT_NE(csv.find("\r\nanne;anne;3;15/12/2026;"), std::string::npos) << csv;
    // Anne's is the only row and the lines left out fill the last column, so the table ends with
    // this message, in the singular for one line.
    EXPECT_TRUE(csv.ends_with(";1 ligne illisible ignorée (ligne 6 : la ligne a 4 colonnes au lieu de 12)\r\n")) << csv;
}

// Root is the one account that gives files to others.
class ClassFolderOfAccounts : public ClassFolder {
protected:
    // GTEST_SKIP returns from here and GoogleTest then leaves out the test body, so the folder is
    // not needed in that case.
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "only root gives a file to another account";
        ClassFolder::SetUp();
    }

    // The file is first written as root, then handed over; the group gets the same number as the
    // owner. A failed ASSERT ends this helper only, not the test that called it.
    void writeAs(const std::string& name, const std::string& text, uid_t owner) const
    {
        const std::filesystem::path file = folder / name;
        writeBytes(file, text);
        ASSERT_EQ(::chown(file.c_str(), owner, owner), 0);
    }

    static constexpr uid_t nobody = 65534; // an account of every Debian system
};

TEST_F(ClassFolderOfAccounts, AFileAtAnAccountsNameThatItDoesNotOwnIsListedApartWithItsOwner)
{
    // The name is that of an existing account, but the owner is another one: the file must not
    // become a row for daemon, nor one for nobody.
    writeAs("daemon.csv", smallFile(), nobody);
    const ClassReport report = read();
    EXPECT_TRUE(report.students.empty());
    ASSERT_EQ(report.strayFiles.size(), 1u);
    EXPECT_EQ(report.strayFiles[0].file, folder / "daemon.csv");
    EXPECT_EQ(report.strayFiles[0].owner, "nobody");
    EXPECT_EQ(report.strayFiles[0].reason, "il porte le nom du compte daemon mais ne lui appartient pas");
}

TEST_F(ClassFolderOfAccounts, AFileAtANameOfNoAccountIsListedApartUnlessItsOwnerMadeItTheirs)
{
    // None of the three names is an account. The second is the owner's name, a dash and more, so
    // it goes to nobody's row; the third merely begins with the same letters, with no dash after
    // "nobody", and stays apart like the first.
    writeAs("zz-inconnu.csv", smallFile(), nobody);
    writeAs("nobody-0123456789abcdef.csv", smallFile(), nobody);
    writeAs("nobodyx-1.csv", smallFile(), nobody);
    const ClassReport report = read();
    ASSERT_EQ(report.students.size(), 1u);
    EXPECT_EQ(report.students[0].login, "nobody");
    EXPECT_EQ(report.students[0].summary.series, 3);
    ASSERT_EQ(report.strayFiles.size(), 2u);
    // The files listed apart come in the order of their names, not in the order they were written.
    EXPECT_EQ(report.strayFiles[0].file.filename(), "nobodyx-1.csv");
    EXPECT_EQ(report.strayFiles[1].file.filename(), "zz-inconnu.csv");
    for (const StrayFile& stray : report.strayFiles) {
        EXPECT_EQ(stray.owner, "nobody");
        EXPECT_EQ(stray.reason, "aucun compte ne porte ce nom");
    }
}

TEST_F(ClassFolderOfAccounts, AStudentsFilesAreGatheredByTheirOwner)
{
    // The first file holds two harmonic series and a major one; the other,
    // made when the first name was taken, a later major series and more.
    writeAs("nobody.csv", smallFile(), nobody);
    // In byte order "nobody-" sorts before "nobody.", so joining the files by name would put these
    // later answers first. The marks asserted below hold only if the answers of the 15th come
    // before those of the 16th.
    writeAs("nobody-0123456789abcdef.csv",
            header() + line("2026-12-16T10:00:00.000", 7, major, 2, false, 1000)
                + line("2026-12-16T10:00:01.000", 7, major, 3, true, 2000)
                + line("2026-12-16T10:01:00.000", 8, harmonic, 4, true, 500),
            nobody);
    const ClassReport report = read();
    ASSERT_EQ(report.students.size(), 1u);
    const ClassStudent& student = report.students[0];
    EXPECT_EQ(student.file, folder / "nobody-0123456789abcdef.csv");
    EXPECT_EQ(student.moreFiles, std::vector<std::filesystem::path>{folder / "nobody.csv"});
    // 4 and 3 presses, 3 and 2 series: the two files add up.
    EXPECT_EQ(student.summary.presses, 7);
    EXPECT_EQ(student.summary.series, 5);
    EXPECT_EQ(student.summary.lastDay, "2026-12-16");
    // Series 7 has one right press out of two, so 10, after the 20 of the first file: the trend
    // goes down.
    EXPECT_EQ(student.summary.marks[positionOf(ScaleKind::Major)].latest, 10.0) << "the later file's major series is the last";
    EXPECT_EQ(student.summary.marks[positionOf(ScaleKind::Major)].trend, Trend::down);
    EXPECT_EQ(student.summary.marks[positionOf(ScaleKind::HarmonicMinor)].latest, 20.0);
    // The two answers of 7 December are left out, being of an earlier week; the rest comes to
    // 10,500 ms.
    EXPECT_EQ(student.summary.thinkingMsThisWeek, 3000 + 4000 + 1000 + 2000 + 500);
    EXPECT_TRUE(report.strayFiles.empty());
}

TEST_F(ClassFolderOfAccounts, LinksAndOtherFilesThatAreNotRegularAreListedApart)
{
    writeAs("nobody.csv", smallFile(), nobody);
    // The link leads to a good file, so following it would find nothing wrong with the content: it
    // has to be set aside for being a link.
    std::filesystem::create_symlink(folder / "nobody.csv", folder / "daemon.csv");
    // lchown changes the owner of the link itself; chown would follow it to nobody.csv.
    ASSERT_EQ(::lchown((folder / "daemon.csv").c_str(), nobody, nobody), 0);
    // Opening a pipe to read it normally waits for a writer, and there is none: a reader that
    // opened it like any file would hang. It is left to root, hence the owner expected below.
    ASSERT_EQ(::mkfifo((folder / "zoe.csv").c_str(), 0644), 0);
    const ClassReport report = read();
    ASSERT_EQ(report.students.size(), 1u);
    EXPECT_EQ(report.students[0].summary.series, 3);
    ASSERT_EQ(report.strayFiles.size(), 2u);
    EXPECT_EQ(report.strayFiles[0].owner, "nobody");
    EXPECT_EQ(report.strayFiles[0].reason, "c'est un lien symbolique, qui n'est pas suivi");
    EXPECT_EQ(report.strayFiles[1].owner, "root");
    EXPECT_EQ(report.strayFiles[1].reason, "ce n'est pas un fichier ordinaire");
}

TEST_F(ClassFolder, AFileThatOnlyGrewIsReadFromWhereItWasLeft)
{
    const std::filesystem::path file = folder / "anne.csv";
    const std::string first = smallFile();
    writeBytes(file, first);
    // This first read also leaves in the cache the tally that the next one goes on from.
    EXPECT_EQ(row(read(), "anne").summary.series, 3);

    // The lines read are spoilt but the end is kept: were they read again,
    // the row would be unreadable.
    std::string spoilt = first;
    // Four characters for the four of the year, so the length stays the same and the new line
    // starts exactly where the first reading stopped.
    spoilt.replace(header().size(), 4, "XXXX");
    writeBytes(file, spoilt + line("2026-12-16T10:00:00.000", 4, major, 2, false, 1000));
    const ClassStudent grown = row(read(), "anne");
    EXPECT_EQ(grown.unreadable, "");
    // Three series from the cache and one from the new line. That line is a single wrong press,
    // hence the major mark of 0 below.
    EXPECT_EQ(grown.summary.series, 4);
    EXPECT_EQ(grown.summary.marks[positionOf(ScaleKind::Major)].latest, 0.0);
    EXPECT_EQ(grown.summary.lastDay, "2026-12-16");

    // Without the cache the whole file is read, and its fault shows.
    cache.reset();
    EXPECT_NE(row(read(), "anne").skipped.find("ligne 2"), std::string::npos);
}

TEST_F(ClassFolder, FilesReadInPiecesAddUpAsFilesReadWhole)
{
    // A few megabytes, so that lines straddle the reader's pieces; the two
    // files' lines differ in length, so that they are cut at other places.
    for (const auto& [login, thinkingMs] : {std::pair{"anne", 700}, std::pair{"zoe", 12345}}) {
        std::string text = header();
        for (int press = 0; press < 30000; ++press) {
            const int second = press % 60;
            // 5,000 presses a day take the 30,000 from the 10th to the 15th, the last day expected
            // below. Minutes and seconds are padded to two digits by hand.
            const std::string at = "2026-12-" + std::to_string(10 + press / 5000) + "T10:"
                                   + (press / 60 % 60 < 10 ? "0" : "") + std::to_string(press / 60 % 60) + ":"
                                   + (second < 10 ? "0" : "") + std::to_string(second) + ".000";
            // The kind changes within a series number, since it follows the press modulo 3 while
            // the number moves on every 14 presses. The figures are therefore not worked out by
            // hand but compared with those of a reading in one go.
            text += line(at, 1 + press / 14, press % 3 == 0 ? harmonic : major, 2 + press % 7, press % 5 != 0,
                         thinkingMs);
        }
        writeBytes(folder / (std::string(login) + ".csv"), text);
        // The reference: the same text given to read() in a single call, with no file, pieces or
        // cache in between.
        StudentTally whole;
        ASSERT_EQ(whole.read(text), text.size());
        const StudentSummary expected = summarise(whole, today);
        // The new variable hides the member function of the same name, even in its own
        // initialiser, hence this->.
        const ClassStudent read = row(this->read(), login);
        EXPECT_EQ(read.unreadable, "") << login;
        EXPECT_EQ(read.summary.presses, 30000) << login;
        EXPECT_EQ(read.summary.series, expected.series) << login;
        EXPECT_EQ(read.summary.thinkingMsThisWeek, expected.thinkingMsThisWeek) << login;
        EXPECT_EQ(read.summary.weakestPoint, expected.weakestPoint) << login;
        EXPECT_EQ(read.summary.lastDay, "2026-12-15") << login;
    }
}

TEST_F(ClassFolder, AFileRewrittenOtherwiseIsReadAgainWhole)
{
    const std::filesystem::path file = folder / "anne.csv";
    writeBytes(file, smallFile());
    static_cast<void>(read());
    // Five answers in place of four make the file longer than before, so its size alone would pass
    // for growth. What must give it away is that the text before the place where the first reading
    // stopped is no longer the same.
    writeBytes(file, header() + line("2026-12-16T10:00:00.000", 9, major, 2, true, 1000)
                         + line("2026-12-16T10:00:01.000", 9, major, 3, true, 1000)
                         + line("2026-12-16T10:00:02.000", 9, major, 4, true, 1000)
                         + line("2026-12-16T10:00:03.000", 9, major, 5, true, 1000)
                         + line("2026-12-16T10:00:04.000", 9, major, 6, true, 1000));
    const ClassStudent again = row(read(), "anne");
    // Had the kept tally been carried on, the three old series and their presses would still be
    // counted here.
    EXPECT_EQ(again.summary.series, 1);
    EXPECT_EQ(again.summary.presses, 5);
}

TEST_F(ClassFolder, AFolderThatCannotBeReadIsSaid)
{
    // The failure comes back in the report's error, with no rows, and is not thrown. The options
    // are left at their defaults.
    const ClassReport report = readClassFolder(root.path() / "absent", today, {});
    EXPECT_NE(report.error.find("Impossible de lire le dossier de classe"), std::string::npos) << report.error;
    EXPECT_TRUE(report.students.empty());
}

} // namespace
} // namespace solvane::test
