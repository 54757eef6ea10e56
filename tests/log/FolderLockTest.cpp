// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FolderLock.h"

#include "LogTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace solvane {
namespace {

// Checks that a lock on a folder keeps other processes out while its object lives, and lets them
// in afterwards. The probe runs in a forked child and reports through its exit code, so the three
// outcomes stay clear of 2, which forkChild gives for an exception, and of -1 from waitForChild.
static constexpr int lockTaken = 0;
static constexpr int lockBusy = 10;
static constexpr int lockFailed = 20;

// Tries, from another process, to take the folder's lock without waiting.
int tryLockFromAnotherProcess(const std::filesystem::path& folder)
{
    return test::waitForChild(test::forkChild([&] {
        const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        if (descriptor < 0) {
            return lockFailed;
        }
        // The child's exit closes the descriptor, which gives the lock back, so a probe that
        // succeeds leaves nothing held.
        if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
            return lockTaken;
        }
        return errno == EWOULDBLOCK ? lockBusy : lockFailed;
    }));
}

TEST(FolderLock, HoldsOffOtherProcessesUntilReleased)
{
    const test::TemporaryFolder root;
    {
        const FolderLock lock(root.path());
        ASSERT_TRUE(lock.held());
        EXPECT_EQ(tryLockFromAnotherProcess(root.path()), lockBusy);
        EXPECT_TRUE(test::entriesOf(root.path()).empty()) << "the lock leaves no file";
    }
    EXPECT_EQ(tryLockFromAnotherProcess(root.path()), lockTaken);
}

TEST(FolderLock, MissingFolderIsNotHeld)
{
    const test::TemporaryFolder root;
    const FolderLock lock(root.path() / "absent");

    EXPECT_FALSE(lock.held());
    EXPECT_EQ(lock.error(), ENOENT);
}

} // namespace
} // namespace solvane
