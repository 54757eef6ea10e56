// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercise/ResultsLog.h"

#include "LogTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace solvane {
namespace {

using test::entriesOf;
using test::readBytes;
using test::expectedFailure;
using test::resultsFileName;
using test::resultsHeader;
using test::writeBytes;

// A series line as given and as Windows-1252 bytes on disk.
const std::string lineUtf8 = "14/03/2003 10:15:42 Construction de gammes sur le clavier "
                             "Gamme mineure (mélodique ascendant)  Facile , Questions: 1, "
                             "Justes: 7, Fausses: 0, Note: 20";
// The two UTF-8 bytes of "é" become the single byte E9, and a CR LF closes the line. The
// hexadecimal escape ends at "l" because that is no hexadecimal digit; a letter from a to f there
// would be read as part of the escape.
const std::string lineOnDisk = "14/03/2003 10:15:42 Construction de gammes sur le clavier "
                               "Gamme mineure (m\xE9lodique ascendant)  Facile , Questions: 1, "
                               "Justes: 7, Fausses: 0, Note: 20\r\n";

// These ids serve twice: KeepsFileFacts gives the log to them, and withoutRootRights takes them
// on. Both acts need root, so each place looks at geteuid() first.
static constexpr uid_t nobody = 65534;
static constexpr gid_t nogroup = 65534;

class AppendResultsLine : public test::ResultsFolderTest {};

TEST_F(AppendResultsLine, FirstSeriesWritesHeaderAndLine)
{
    // The mask can only be read by setting it, so it is set to 0 and put back at once, before any
    // file is made.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    for (const bool folderExists : {false, true}) {
        SCOPED_TRACE(folderExists ? "folder already there" : "neither folder nor file");
        // Each pass starts from nothing, so the second one does not find the log the first one
        // wrote.
        std::filesystem::remove_all(folder);
        if (folderExists) {
            std::filesystem::create_directory(folder);
        }

        EXPECT_EQ(appendResultsLine(folder, file, lineUtf8), std::nullopt);

        EXPECT_EQ(readBytes(file), resultsHeader + lineOnDisk);
        EXPECT_EQ(entriesOf(folder), std::vector<std::string>{resultsFileName}) << "no lock or temporary file is left";
        struct stat status {};
        ASSERT_EQ(::stat(file.c_str(), &status), 0);
        // A new log gets the ordinary mode of a created file: with a mask of 022, 0666 becomes
        // 0644. A log built in a private temporary file and left at 0600 would fail here.
        EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
    }
}

TEST_F(AppendResultsLine, LinesFollowInTheOrderWritten)
{
    // The first call creates the file with its header; the second finds it there and must add its
    // line alone, without a second header.
    ASSERT_EQ(appendResultsLine(folder, file, "premier"), std::nullopt);
    ASSERT_EQ(appendResultsLine(folder, file, "second"), std::nullopt);

    EXPECT_EQ(readBytes(file), resultsHeader + "premier\r\nsecond\r\n");
}

struct ExistingContents {
    const char* name;
    // A std::string and not a char pointer, since one row holds NUL bytes in the middle of its
    // text.
    std::string before;
    std::string after; // what precedes the new line
};

// GoogleTest finds this overload through the namespace of the type, so it must stay beside the
// struct; failures then show the row's name instead of its raw contents.
void PrintTo(const ExistingContents& row, std::ostream* out)
{
    *out << row.name;
}

class KeepsExistingContents : public AppendResultsLine,
                              public ::testing::WithParamInterface<ExistingContents> {};

// The old bytes are written as they stand, and the append must both bring their line ends to CR LF
// and add its own line. An existing file gets no header, even when it is empty.
TEST_P(KeepsExistingContents, AndAppendsTheLine)
{
    std::filesystem::create_directory(folder);
    writeBytes(file, GetParam().before);

    ASSERT_EQ(appendResultsLine(folder, file, lineUtf8), std::nullopt);

    EXPECT_EQ(readBytes(file), GetParam().after + lineOnDisk);
}

using namespace std::string_literals;

// CR LF counts as one end, and a CR or LF outside such a pair as one each: "a\r\r\nb" is a, CR, CR
// LF, b, so it gives "a\r\n\r\nb\r\n". Text without a final end gets one, or the new line would
// run on from it. The NUL row needs the s suffix, as a plain literal would be cut at its first
// NUL.
INSTANTIATE_TEST_SUITE_P(
    Rewrite, KeepsExistingContents,
    ::testing::Values(
        ExistingContents{"EmptyFileGetsNoHeader", "", ""},
        ExistingContents{"CrLfLinesUnchanged", resultsHeader + "old\r\n", resultsHeader + "old\r\n"},
        ExistingContents{"LoneLfBecomesCrLf", "a\nb\n", "a\r\nb\r\n"},
        ExistingContents{"LoneCrBecomesCrLf", "a\rb\r", "a\r\nb\r\n"},
        ExistingContents{"MixedEndsAndNoFinalEnd", "a\r\nb\rc\nd", "a\r\nb\r\nc\r\nd\r\n"},
        ExistingContents{"EmptyLinesInsideStay", "a\r\n\r\n\nb\r\n", "a\r\n\r\n\r\nb\r\n"},
        ExistingContents{"CrBeforeCrLfIsTwoEnds", "a\r\r\nb", "a\r\n\r\nb\r\n"},
        ExistingContents{"LfThenCrIsTwoEnds", "a\n\rb", "a\r\n\r\nb\r\n"},
        ExistingContents{"OnlyALineEnd", "\n", "\r\n"},
        ExistingContents{"TextAfterNulKept", "a\0b\r\n\0\r\nc"s, "a\0b\r\n\0\r\nc\r\n"s},
        ExistingContents{"NonUtf8BytesKept", "caf\xE9 \x80\x81\xFF\xC3\r\n", "caf\xE9 \x80\x81\xFF\xC3\r\n"}),
    [](const ::testing::TestParamInfo<ExistingContents>& info) { return std::string(info.param.name); });

struct FactsCase {
    const char* name;
    mode_t mode;
    bool ofNobody;    // else of this process's account
    bool secondName;  // a hard link beside it
    bool replaced;    // else written in place
};

void PrintTo(const FactsCase& row, std::ostream* out)
{
    *out << row.name;
}

class KeepsFileFacts : public AppendResultsLine, public ::testing::WithParamInterface<FactsCase> {};

// The log is replaced in one step where the new file can have everything the
// old one had; where it cannot, it is written in place.
TEST_P(KeepsFileFacts, OwnerGroupModeAndNames)
{
    const FactsCase& row = GetParam();
    std::filesystem::create_directory(folder);
    writeBytes(file, resultsHeader);
    // The skip comes before the chown, which would fail without root and turn the row into a
    // failure.
    if (row.ofNobody && ::geteuid() != 0) {
        GTEST_SKIP() << "giving the log to another account needs root rights";
    }
    ASSERT_TRUE(!row.ofNobody || ::chown(file.c_str(), nobody, nogroup) == 0);
    // The mode is set after the owner because a change of owner can clear the set-user-ID bit that
    // one row relies on.
    ASSERT_EQ(::chmod(file.c_str(), row.mode), 0);
    // The second name lies beside the folder, not in it, so the listing at the end still expects
    // the log alone.
    const std::filesystem::path secondName = root.path() / "copie.txt";
    if (row.secondName) {
        std::filesystem::create_hard_link(file, secondName);
    }
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    // Taken before the append, so that isAt can tell afterwards whether the path still leads to
    // this same file or to a new one put in its place.
    const test::HeldFile original(file);

    ASSERT_EQ(appendResultsLine(folder, file, lineUtf8), std::nullopt);

    EXPECT_EQ(readBytes(file), resultsHeader + lineOnDisk);
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // The mask 07777 drops the file type bits but keeps the set-user-ID bit, which 0777 would
    // lose: the 04666 row must come back whole.
    EXPECT_EQ(after.st_mode & 07777, row.mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(!original.isAt(file), row.replaced) << (row.replaced ? "not replaced" : "not written in place");
    if (row.secondName) {
        // Replacing the log would leave the second name on the old file, with a link count of 1
        // and without the new line. Two links and equal contents show that both names still share
        // one file.
        EXPECT_EQ(after.st_nlink, 2u);
        EXPECT_EQ(readBytes(secondName), resultsHeader + lineOnDisk);
    }
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{resultsFileName});
}

// Only the row with a second name expects writing in place, since a new file cannot take over the
// other link. The two rows of another account run under root alone and are skipped otherwise.
INSTANTIATE_TEST_SUITE_P(
    Facts, KeepsFileFacts,
    ::testing::Values(FactsCase{"OwnGroupReadableFile", 0640, false, false, true},
                      FactsCase{"OwnFileWithSecondName", 0644, false, true, false},
                      FactsCase{"AnotherAccountsFile", 0604, true, false, true},
                      FactsCase{"AnotherAccountsSetUserIdFile", 04666, true, false, true}),
    [](const ::testing::TestParamInfo<FactsCase>& info) { return std::string(info.param.name); });

TEST_F(AppendResultsLine, WritesThroughASymbolicLink)
{
    const std::filesystem::path elsewhere = root.path() / "elsewhere.txt";
    writeBytes(elsewhere, resultsHeader);
    std::filesystem::create_directory(folder);
    std::filesystem::create_symlink(elsewhere, file);

    ASSERT_EQ(appendResultsLine(folder, file, lineUtf8), std::nullopt);

    // is_symlink looks at the link itself without following it. A rename over the link would turn
    // it into a regular file and leave the target without the new line.
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    EXPECT_EQ(readBytes(elsewhere), resultsHeader + lineOnDisk);
}

TEST_F(AppendResultsLine, FolderInPlaceOfTheFileIsReported)
{
    // This makes the parent folder too, so the only thing wrong is that a directory stands at the
    // log's own path.
    std::filesystem::create_directories(file);

    EXPECT_EQ(appendResultsLine(folder, file, lineUtf8),
              expectedFailure("Impossible de créer", file, EISDIR));

    EXPECT_TRUE(std::filesystem::is_directory(file));
    EXPECT_TRUE(std::filesystem::is_empty(file));
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{resultsFileName});
}

TEST_F(AppendResultsLine, FileInPlaceOfTheFolderIsReported)
{
    // A regular file stands where the folder belongs, so the path to the log cannot be resolved
    // and the error is ENOTDIR. The message names the log, not the folder, and the one byte must
    // survive.
    writeBytes(folder, "x");

    EXPECT_EQ(appendResultsLine(folder, file, lineUtf8),
              expectedFailure("Impossible de créer", file, ENOTDIR));

    EXPECT_EQ(readBytes(folder), "x");
}

// Root writes any file; the attempt is made by "nobody" in a child, so that
// the file's permission bits really apply.
std::string withoutRootRights(const std::function<std::string()>& work)
{
    // The order matters: setgroups and setgid need the rights that setuid gives up, so setuid
    // comes last. The process cannot take root back afterwards, hence the call belongs in a child.
    // Without root at the start, the work runs under the current account.
    if (::geteuid() == 0
        && (::setgroups(0, nullptr) != 0 || ::setgid(nogroup) != 0 || ::setuid(nobody) != 0)) {
        // A child cannot skip the parent's test, so it sends back a text starting with "SKIP: ",
        // which the parent recognises and turns into GTEST_SKIP.
        return "SKIP: cannot drop root rights";
    }
    return work();
}

struct UnwritableCase {
    const char* name;
    mode_t folderMode;
};

void PrintTo(const UnwritableCase& row, std::ostream* out)
{
    *out << row.name;
}

class UnwritableFile : public AppendResultsLine, public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(UnwritableFile, IsReportedAndKept)
{
    static constexpr mode_t reachable = 0755;
    static constexpr mode_t readOnly = 0444;
    const std::string before = resultsHeader + "old\r\n";
    std::filesystem::create_directory(folder);
    writeBytes(file, before);
    // "nobody" has to pass through the temporary root to reach the log, so others are given the
    // right to enter it.
    ASSERT_EQ(::chmod(root.path().c_str(), reachable), 0);
    ASSERT_EQ(::chmod(file.c_str(), readOnly), 0);
    // Comes after the log is written, because a folder with mode 0555 would stop an ordinary
    // account from creating it.
    ASSERT_EQ(::chmod(folder.c_str(), GetParam().folderMode), 0);

    const std::optional<std::string> message = test::runInChild([&] {
        return withoutRootRights([&]() -> std::string {
            // access() checks the real user id, which setuid called by root has changed along with
            // the effective one. A closed folder higher up the path leads to a skip, not to a
            // misleading EACCES.
            if (::access(file.c_str(), R_OK) != 0) {
                return "SKIP: the test folder cannot be reached without root rights";
            }
            // Success becomes a text of its own, which matches neither the expected failure nor
            // the skip prefix.
            return appendResultsLine(folder, file, lineUtf8).value_or("no error");
        });
    });

    ASSERT_TRUE(message.has_value()) << "the child did not finish";
    if (message->starts_with("SKIP: ")) {
        GTEST_SKIP() << message->substr(6);
    }
    EXPECT_EQ(*message, expectedFailure("Impossible d'ouvrir", file, EACCES));
    EXPECT_EQ(readBytes(file), before);
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{resultsFileName});
}

// In the 0777 folder, "nobody" could rename a new file over the log, whatever the log's own mode.
// The append must refuse there just as in the 0555 folder.
INSTANTIATE_TEST_SUITE_P(
    Permissions, UnwritableFile,
    ::testing::Values(UnwritableCase{"ReadOnlyFileInWritableFolder", 0777},
                      UnwritableCase{"ReadOnlyFileInReadOnlyFolder", 0555}),
    [](const ::testing::TestParamInfo<UnwritableCase>& info) { return std::string(info.param.name); });

struct PartWayCase {
    const char* name;
    const char* lineEnd; // of the old lines
    bool secondName;     // a hard link beside it, so that it is written in place
};

void PrintTo(const PartWayCase& row, std::ostream* out)
{
    *out << row.name;
}

class WriteFailingPartWay : public AppendResultsLine, public ::testing::WithParamInterface<PartWayCase> {};

TEST_P(WriteFailingPartWay, KeepsTheOldContents)
{
    const PartWayCase& row = GetParam();
    std::filesystem::create_directory(folder);
    std::string before = resultsHeader;
    // The number of lines counts when they end in LF: rewriting them adds a CR to each, 20 bytes
    // in all, which exceeds the 10 bytes of room before the new line is even added.
    for (int series = 0; series < 20; ++series) {
        before += "ancienne s\xE9rie " + std::to_string(series) + row.lineEnd;
    }
    writeBytes(file, before);
    if (row.secondName) {
        std::filesystem::create_hard_link(file, root.path() / "copie.txt");
    }
    // Room for the old text and a few bytes more: the write stops part-way
    // through the new line, as on a full disk (or part-way through the line
    // ends, when they are rewritten).
    const rlim_t sizeLimit = before.size() + 10;

    const std::optional<std::string> message = test::runInChild([&]() -> std::string {
        // Both the soft and the hard limit are lowered, which an ordinary process cannot undo, so
        // this is done in the child and the parent can go on writing files.
        const rlimit limit{sizeLimit, sizeLimit};
        // By default SIGXFSZ kills the process that passes the limit. Once it is ignored, the
        // write fails with EFBIG instead and the append can clean up and report it.
        if (std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return "SKIP: cannot limit the file size";
        }
        return appendResultsLine(folder, file, lineUtf8).value_or("no error");
    });

    ASSERT_TRUE(message.has_value()) << "the child did not finish";
    if (message->starts_with("SKIP: ")) {
        GTEST_SKIP() << message->substr(6);
    }
    EXPECT_EQ(*message, expectedFailure("Impossible d'écrire", file, EFBIG));
    // For the rows written in place, the same file must get its old bytes back, LF ends included,
    // after the write has stopped.
    EXPECT_EQ(readBytes(file), before);
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{resultsFileName}) << "no temporary file is left";
}

// The first row goes through a replacement file. The second keeps its CR LF lines and only grows
// at the end; the third has LF lines, so its old text changes as well.
INSTANTIATE_TEST_SUITE_P(
    Limits, WriteFailingPartWay,
    ::testing::Values(PartWayCase{"Replaced", "\r\n", false},
                      PartWayCase{"AppendedInPlace", "\r\n", true},
                      PartWayCase{"RewrittenInPlace", "\n", true}),
    [](const ::testing::TestParamInfo<PartWayCase>& info) { return std::string(info.param.name); });

TEST_F(AppendResultsLine, ConcurrentAppendsKeepEveryLine)
{
    static constexpr int writers = 2;
    static constexpr int linesEach = 100;
    // A pipe used as a starting gate: nothing is written to it, and a read returns 0 only once
    // every copy of the write end is closed. Each child therefore closes its own copy first, or it
    // would wait for itself forever.
    int gate[2] = {-1, -1};
    ASSERT_EQ(::pipe(gate), 0);

    std::vector<pid_t> children;
    for (int writer = 0; writer < writers; ++writer) {
        // The writer's number is captured by value, since the loop variable changes from one child
        // to the next.
        children.push_back(test::forkChild([&, writer] {
            ::close(gate[1]);
            char ignored = 0;
            // Both start when the parent closes the gate.
            if (::read(gate[0], &ignored, 1) != 0) {
                return 3;
            }
            for (int line = 0; line < linesEach; ++line) {
                const std::string text = "processus " + std::to_string(writer) + " ligne " + std::to_string(line);
                // The append returns a message only on failure, so a value here ends the child
                // with status 1; status 3 stands for a gate that did not open as expected.
                if (appendResultsLine(folder, file, text)) {
                    return 1;
                }
            }
            return 0;
        }));
    }
    ::close(gate[0]);
    ::close(gate[1]);
    // The file is read only after both children have ended, so no append is still under way.
    for (const pid_t child : children) {
        EXPECT_EQ(test::waitForChild(child), 0) << "a writer failed";
    }

    const std::string bytes = readBytes(file);
    ASSERT_TRUE(bytes.starts_with(resultsHeader));
    // Holds the next number expected from each writer. The two may interleave freely, but each
    // one's own lines must stay in order: after "0 ligne 0", "1 ligne 0", "0 ligne 1" it holds {2,
    // 1}.
    std::vector<int> nextOf(writers, 0);
    std::size_t start = resultsHeader.size();
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << "the last line has no CR LF";
        const std::string line = bytes.substr(start, end - start);
        start = end + 2;
        int writer = -1;
        int number = -1;
        // A second header or a line torn by the other writer does not have this form and stops the
        // test here.
        ASSERT_EQ(std::sscanf(line.c_str(), "processus %d ligne %d", &writer, &number), 2) << line;
        ASSERT_TRUE(writer >= 0 && writer < writers) << line;
        // sscanf ignores whatever follows the last number, so the line is rebuilt and compared
        // whole: "ligne 7x" would pass the scan but not this.
        EXPECT_EQ(line, "processus " + std::to_string(writer) + " ligne " + std::to_string(number));
        EXPECT_EQ(number, nextOf[writer]) << "a line of this writer is missing or repeated";
        // Goes on from the number just read, so a single gap is reported once and not again for
        // every later line.
        nextOf[writer] = number + 1;
    }
    // Lines lost at the end leave no gap for the loop to notice; only the final count of 100 for
    // each writer shows them.
    EXPECT_EQ(nextOf, std::vector<int>(writers, linesEach)) << "every writer's last lines are there";
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{resultsFileName});
}

} // namespace
} // namespace solvane
