// SPDX-License-Identifier: GPL-3.0-or-later
// The results log as the unprivileged account "nobody" appends to it, as a
// student would: a log of mode 0666 shared by every account and owned by
// another, or a log of nobody's own.

#include "LogTestSupport.h"
#include "WriterProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace solvane {
namespace {

using namespace std::string_literals;
using test::resultsFileName;
using test::resultsHeader;

// Checks what appends by nobody do to a log's bytes, owner, group, mode and place on disk. Each
// table row describes a starting log and folder; the test builds them, holds the original file,
// runs the writer once under the other account and compares. The setup must be complete before the
// writer starts, and the writer must have ended before the file is read. The rows expect root's
// log to be written in place and nobody's own log to be replaced.
static constexpr mode_t reachable = 0755;
static constexpr uid_t root = 0;
static constexpr gid_t rootGroup = 0;
static constexpr uid_t nobody = 65534;
static constexpr gid_t nogroup = 65534;

// Two lines, so that the second append works on the file the first one left. Each é is expected on
// disk as the single byte E9, and each line ends in CR LF.
const std::vector<std::string> newLines = {"série de nobody", "seconde série"};
const std::string newLinesOnDisk = "s\xE9rie de nobody\r\nseconde s\xE9rie\r\n";

struct AccountCase {
    const char* name;
    bool nobodysLog;   // else root's
    mode_t logMode;
    mode_t folderMode; // the folder belongs to root
    std::string before;
    std::string kept;  // what precedes the new lines afterwards
    bool replaced;     // else written in place
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const AccountCase& row, std::ostream* out)
{
    *out << row.name;
}

class ResultsFileAsNobody : public ::testing::TestWithParam<AccountCase> {
protected:
    void SetUp() override
    {
        if (const std::optional<std::string> reason = test::whyNobodyCannotRunTheWriter()) {
            GTEST_SKIP() << reason.value();
        }
    }

    test::TemporaryFolder base;
    std::filesystem::path folder = base.path() / "Ardenza";
    std::filesystem::path file = folder / resultsFileName;
};

TEST_P(ResultsFileAsNobody, KeepsEveryByteTheOwnerAndTheMode)
{
    const AccountCase& row = GetParam();
    const uid_t owner = row.nobodysLog ? nobody : root;
    const gid_t group = row.nobodysLog ? nogroup : rootGroup;
    std::filesystem::create_directory(folder);
    test::writeBytes(file, row.before);
    // nobody needs search permission on the parent too, or it cannot reach the folder.
    ASSERT_EQ(::chmod(base.path().c_str(), reachable), 0);
    // The mode is set after the owner because chown may clear the set-user-ID bit, which the 04666
    // row needs.
    ASSERT_EQ(::chown(file.c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(file.c_str(), row.logMode), 0);
    ASSERT_EQ(::chown(folder.c_str(), root, rootGroup), 0);
    ASSERT_EQ(::chmod(folder.c_str(), row.folderMode), 0);
    const test::HeldFile original(file);

    std::vector<std::string> arguments{folder.string(), file.string()};
    arguments.insert(arguments.end(), newLines.begin(), newLines.end());
    test::Writer writer(arguments, test::asNobody());

    EXPECT_EQ(writer.wait().exitCode, 0) << "nobody's appends failed, so the quit button would not close the window";
    EXPECT_EQ(test::readBytes(file), row.kept + newLinesOnDisk);
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, owner);
    EXPECT_EQ(status.st_gid, group);
    // The mask drops the file type but keeps the set-user-ID, set-group-ID and sticky bits.
    EXPECT_EQ(status.st_mode & 07777, row.logMode);
    EXPECT_EQ(!original.isAt(file), row.replaced)
        << (row.replaced ? "not replaced in one step" : "not written in place");
    EXPECT_EQ(test::entriesOf(folder), std::vector<std::string>{resultsFileName}) << "nothing else is left";
}

const std::string crLfLog = resultsHeader + "ancienne s\xE9rie\r\n";

// In the first row to rewrite, an LF, a lone CR and a missing last ending all become CR LF, and
// the s suffix keeps the NUL from cutting the string short. In the 01777 folder nobody may create
// files but not rename one over root's log. Row names become test names, so they must be unique
// and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Logs, ResultsFileAsNobody,
    ::testing::Values(
        AccountCase{"SharedLogFolderNotWritable", false, 0666, 0755, crLfLog, crLfLog, false},
        AccountCase{"SharedLogToRewriteFolderNotWritable", false, 0666, 0755, "a\nb\rc\0d"s, "a\r\nb\r\nc\0d\r\n"s,
                    false},
        AccountCase{"EmptySharedLogFolderNotWritable", false, 0666, 0755, "", "", false},
        AccountCase{"SharedLogFolderWritable", false, 0666, 0777, crLfLog, crLfLog, false},
        AccountCase{"SharedLogToRewriteFolderWritable", false, 0666, 0777, resultsHeader + "a\n\nb",
                    resultsHeader + "a\r\n\r\nb\r\n", false},
        AccountCase{"SharedLogStickyFolder", false, 0666, 01777, crLfLog, crLfLog, false},
        AccountCase{"OwnLogFolderWritable", true, 0640, 0777, crLfLog, crLfLog, true},
        AccountCase{"OwnSetUserIdLogFolderWritable", true, 04666, 0777, crLfLog, crLfLog, true}),
    [](const ::testing::TestParamInfo<AccountCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace solvane
