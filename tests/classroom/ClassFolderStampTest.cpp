// SPDX-License-Identifier: GPL-3.0-or-later
// The cheap look at a class folder that tells the teacher's window when to
// read it again: what a student's program or the teacher's command changes
// makes the look differ; a look at a folder left alone does not.
#include "HistoryTestSupport.h"

#include "classroom/AssignmentFolder.h"
#include "classroom/ClassFolderStamp.h"
#include "history/HistoryCsv.h"

#include <gtest/gtest.h>

#include <fstream>

namespace solvane::test {
namespace {

// The clock is passed in as 17 December 2026, 9:00, a week before the date in the request, so the
// result does not hang on the day the tests run. If the request were refused, value() would throw
// and stop the test here.
Assignment anAssignment()
{
    const AssignmentReading request =
        assignmentFromRequest({"Majeures", "majeure", "facile", "5", "12", "2026-12-24"}, {2026, 12, 17, 9, 0, 0, 0});
    return request.assignment.value();
}

TEST(ClassFolderStamp, DiffersOnceAFileOrAnAssignmentChanges)
{
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas below can capture nothing: the folder reaches
        // them as their argument.
        void (*change)(const std::filesystem::path& folder);
        bool differs;
    };
    const Case cases[] = {
        {"nothing done", [](const std::filesystem::path&) {}, false},
        {"a file read again, unchanged", [](const std::filesystem::path& f) { static_cast<void>(readBytes(f / "anne.csv")); },
         false},
        {"a line added", [](const std::filesystem::path& f) { std::ofstream(f / "anne.csv", std::ios::app) << "x\r\n"; },
         true},
        {"the same size, written again later",
         [](const std::filesystem::path& f) {
             // Size and bytes stay as they were. The time is moved by hand because two writes in
             // quick succession could end up with the same one.
             const auto before = std::filesystem::last_write_time(f / "anne.csv");
             std::filesystem::last_write_time(f / "anne.csv", before + std::chrono::seconds(1));
         },
         true},
        {"a new student", [](const std::filesystem::path& f) { writeBytes(f / "bruno.csv", std::string(csvHeader)); },
         true},
        {"a file removed", [](const std::filesystem::path& f) { std::filesystem::remove(f / "anne.csv"); }, true},
        {"a link in place of a file",
         [](const std::filesystem::path& f) {
             // The name has to be free first: create_symlink fails on one that exists.
             std::filesystem::remove(f / "anne.csv");
             std::filesystem::create_symlink("/dev/null", f / "anne.csv");
         },
         true},
        {"an assignment given", [](const std::filesystem::path& f) { ASSERT_EQ(giveAssignment(f, anAssignment()), ""); },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so no change carries over into the next.
        TemporaryFolder root;
        writeBytes(root.path() / "anne.csv", std::string(csvHeader) + "\r\n");
        const ClassFolderStamp before = stampClassFolder(root.path());
        ASSERT_EQ(before.listingError, 0);
        // Shows that the stamp saw the file. Two empty stamps would be equal too, and the cases
        // expecting no difference would prove nothing.
        ASSERT_EQ(before.entries.size(), 1U);
        c.change(root.path());
        EXPECT_EQ(stampClassFolder(root.path()) != before, c.differs);
    }
}

TEST(ClassFolderStamp, AnAssignmentEndedIsAChange)
{
    TemporaryFolder root;
    ASSERT_EQ(giveAssignment(root.path(), anAssignment()), "");
    // Taken once the assignment is there, so that ending it is the one thing between the two
    // stamps.
    const ClassFolderStamp before = stampClassFolder(root.path());
    ASSERT_EQ(endAssignment(root.path(), "2026-12-18"), "");
    EXPECT_NE(stampClassFolder(root.path()), before);
}

TEST(ClassFolderStamp, AFolderThatCannotBeListedIsSeenAsSuch)
{
    TemporaryFolder root;
    const ClassFolderStamp missing = stampClassFolder(root.path() / "absent");
    EXPECT_NE(missing.listingError, 0);
    std::filesystem::create_directory(root.path() / "absent");
    // The new folder is empty, so no student file can make the difference: that the folder can now
    // be listed must count by itself.
    EXPECT_NE(stampClassFolder(root.path() / "absent"), missing) << "a folder back is a change";
}

} // namespace
} // namespace solvane::test
