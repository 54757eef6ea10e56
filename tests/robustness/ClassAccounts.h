// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Real accounts for the class folder's tests: two students and a teacher made
// for the test (useradd, groupadd; removed afterwards), the folder owned by
// root with the teachers' group and mode 3773, each program run as its
// account through setpriv.

#include "LogTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace solvane::test {

// Gives tests real system accounts and a way to run programs as them. The fixture's set-up makes a
// teachers' group, two students and a teacher, then the shared class folder and a home for each;
// its tear-down removes the accounts and the group. A test's command is wrapped in setpriv with an
// environment pointing into the account's home, then spawned with output and errors gathered into
// one string. Making accounts needs root, so without it the tests are skipped.
struct ProgramRun {
    // Stays -1 when the program was ended by a signal instead of exiting.
    int exitCode = -1;
    std::string output;
};

// Runs a program and gathers what it prints; the program's name is looked up in PATH.
inline ProgramRun run(std::vector<std::string> words, const std::vector<std::string>& environment = {})
{
    // Close-on-exec keeps the pipe's own descriptors out of the child; the copies made on its
    // standard output and error lack the flag and stay open.
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe");
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = environment;
    for (char** variable = environ; *variable != nullptr; ++variable)
        variables.emplace_back(*variable); // the first of a name wins
    // Pointers are taken only once the list is complete, since a growing vector moves its strings
    // and would leave earlier pointers dangling.
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
    pid_t child = -1;
    // posix_spawnp returns the error number itself, so errno isn't consulted.
    const int error = ::posix_spawnp(&child, argv.front(), &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    ProgramRun result;
    if (error != 0) {
        ::close(ends[0]);
        throw std::system_error(error, std::generic_category(), "cannot start " + words.front());
    }
    char buffer[4096];
    // Reading ends at 0, once no write end is open; that's why the parent closed its own above.
    // Reading comes before waiting, or a child that filled the pipe would block for ever.
    for (ssize_t count; (count = ::read(ends[0], buffer, sizeof buffer)) != 0;) {
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            break;
        result.output.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(ends[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// useradd and groupadd wait for no one: another test holding the account
// files' lock makes them fail at once, so they are tried a few times.
inline void runAdministration(const std::vector<std::string>& words)
{
    // Twenty tries with 250 ms after each allow about five seconds for the lock to be released.
    // Any failure is retried, and the last output goes into the exception.
    constexpr int attempts = 20;
    ProgramRun result;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        result = run(words);
        if (result.exitCode == 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    throw std::runtime_error(words.front() + " failed: " + result.output);
}

// A program built beside the tests.
inline std::filesystem::path testProgram(const char* name)
{
    // The link leads to the running test program, so its neighbours are found whatever the working
    // directory is.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
}

class ClassAccounts : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "only root can make accounts and run programs as them";
        // The process id keeps the names of test programs running at the same time apart.
        const std::string suffix = std::to_string(::getpid());
        teachers = "svprof" + suffix;
        anne = "svanne" + suffix;
        bruno = "svbruno" + suffix;
        teacher = "svmme" + suffix;
        runAdministration({"groupadd", teachers});
        // Noted only after success, as with madeAccounts, so that TearDown removes just what
        // exists when SetUp stops early.
        madeGroup = true;
        for (const std::string& student : {anne, bruno}) {
            // No home is made here (-M), as one is set up below. -U makes a group named like the
            // account, which as() relies on for --regid.
            runAdministration({"useradd", "-M", "-U", "-s", "/usr/sbin/nologin", student});
            madeAccounts.push_back(student);
        }
        // The teachers' group is a supplementary one, so the teacher's programs have it only when
        // their groups are initialised.
        runAdministration({"useradd", "-M", "-U", "-G", teachers, "-s", "/usr/sbin/nologin", teacher});
        madeAccounts.push_back(teacher);

        // The other accounts must be able to pass through the base folder to reach anything in it.
        ASSERT_EQ(::chmod(base.path().c_str(), 0755), 0);
        std::filesystem::create_directory(folder);
        ASSERT_EQ(::chown(folder.c_str(), 0, groupId(teachers)), 0);
        // Setgid and sticky make up the leading 3: new entries take the teachers' group, and users
        // other than root can remove or rename only their own. The last 3 lets students create and
        // enter but not list.
        ASSERT_EQ(::chmod(folder.c_str(), 03773), 0);
        for (const std::string& account : {anne, bruno, teacher}) {
            const std::filesystem::path home = homeOf(account);
            std::filesystem::create_directory(home);
            ASSERT_EQ(::chown(home.c_str(), userId(account), groupId(account)), 0);
            ASSERT_EQ(::chmod(home.c_str(), 0755), 0);
        }
        // A trial run: exit code 2 shows that class_student started and answered; any other means
        // that the account couldn't run it.
        if (as(anne, {testProgram("class_student").string(), "--version"}).exitCode != 2)
            GTEST_SKIP() << testProgram("class_student")
                         << " cannot be run by another account: make the build folder readable";
    }

    void TearDown() override
    {
        for (const std::string& account : madeAccounts)
            runAdministration({"userdel", account});
        if (madeGroup)
            runAdministration({"groupdel", teachers});
    }

    static uid_t userId(const std::string& login)
    {
        const passwd* entry = ::getpwnam(login.c_str());
        // An unknown name gives -1, which chown takes as "leave unchanged", so the account must
        // exist before this is used.
        return entry != nullptr ? entry->pw_uid : static_cast<uid_t>(-1);
    }

    static gid_t groupId(const std::string& name)
    {
        const group* entry = ::getgrnam(name.c_str());
        return entry != nullptr ? entry->gr_gid : static_cast<gid_t>(-1);
    }

    [[nodiscard]] std::filesystem::path homeOf(const std::string& login) const { return base.path() / login; }
    [[nodiscard]] std::filesystem::path historyOf(const std::string& login) const
    {
        // Matches the XDG_DATA_HOME that as() sets to the account's home.
        return homeOf(login) / "solvane" / "historique.sqlite";
    }

    // `groups`: how the program's groups are set; by default the account's
    // own, as a session that began after the account joined them.
    ProgramRun as(const std::string& login, const std::vector<std::string>& words,
                  const std::string& groups = "--init-groups") const
    {
        // Login names serve for both the user and the group.
        std::vector<std::string> command = {"setpriv", "--reuid=" + login, "--regid=" + login, groups};
        command.insert(command.end(), words.begin(), words.end());
        const std::string home = homeOf(login).string();
        // These come before the inherited variables and so override them, keeping data, cache and
        // configuration inside the account's home.
        return run(command, {"HOME=" + home, "XDG_DATA_HOME=" + home, "XDG_CACHE_HOME=" + home + "/cache",
                             "XDG_CONFIG_HOME=" + home + "/config", "XDG_CONFIG_DIRS=" + home + "/config",
                             "SOLVANE_CLASSE=" + folder.string(), "QT_QPA_PLATFORM=offscreen"});
    }

    // Must stay declared before folder, whose initialiser uses it: members are initialised in
    // order of declaration.
    TemporaryFolder base;
    std::filesystem::path folder = base.path() / "classe";
    std::string teachers, anne, bruno, teacher;
    bool madeGroup = false;
    std::vector<std::string> madeAccounts;
};

} // namespace solvane::test
