// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a history as another account: POSIX accounts and modes only.
#include "HistoryTestSupport.h"

#include "history/ProgressReader.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace solvane::test {
namespace {

using ReadFiles = HistoryTest;

// As an account that is not root, which reads every file: the reason is the
// system's, not a reading cut short.
TEST_F(ReadFiles, AFileThatMayNotBeReadSaysPermissionRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can become the unprivileged account nobody";
    constexpr uid_t nobody = 65534;
    ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);
    for (const char* name : {"eleve.csv", "eleve.sqlite"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path locked = root.path() / name;
        writeBytes(locked, "horodatage;serie\r\n");
        ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
        int ends[2] = {-1, -1};
        ASSERT_EQ(::pipe(ends), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ends[0]);
            std::string said = "cannot become nobody";
            if (::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0)
                said = loadProgress(locked).error;
            const bool written = ::write(ends[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
            ::_exit(written ? 0 : 1);
        }
        ::close(ends[1]);
        std::string said;
        char buffer[512];
        for (ssize_t count; (count = ::read(ends[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, static_cast<std::size_t>(count));
        ::close(ends[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_EQ(said, "Impossible de lire « " + locked.string() + " » : permission refusée.");
    }
}

} // namespace
} // namespace solvane::test
