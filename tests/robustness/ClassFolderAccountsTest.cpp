// The class folder between real accounts: two students and a teacher made
// for the test (useradd, groupadd; removed afterwards), the folder owned by
// root with the teachers' group and mode 3773, each program run as its
// student through setpriv.

#include "LogTestSupport.h"

#include "history/HistoryCsv.h"
#include "history/HistoryExport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <chrono>
#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace solvane {
namespace {

using test::readBytes;

struct ProgramRun {
    int exitCode = -1;
    std::string output;
};

// Runs a program and gathers what it prints; the program's name is looked up in PATH.
ProgramRun run(std::vector<std::string> words, const std::vector<std::string>& environment = {})
{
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
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
    pid_t child = -1;
    const int error = ::posix_spawnp(&child, argv.front(), &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    ProgramRun result;
    if (error != 0) {
        ::close(ends[0]);
        throw std::system_error(error, std::generic_category(), "cannot start " + words.front());
    }
    char buffer[4096];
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
void runAdministration(const std::vector<std::string>& words)
{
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

std::filesystem::path helperProgram()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "class_student";
}

std::string pressLines(const std::string& csv)
{
    return csv.substr(csv.find('\n') + 1);
}

class ClassFolderAccounts : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "only root can make accounts and run programs as them";
        const std::string suffix = std::to_string(::getpid());
        teachers = "svprof" + suffix;
        anne = "svanne" + suffix;
        bruno = "svbruno" + suffix;
        teacher = "svmme" + suffix;
        runAdministration({"groupadd", teachers});
        madeGroup = true;
        for (const std::string& student : {anne, bruno}) {
            runAdministration({"useradd", "-M", "-U", "-s", "/usr/sbin/nologin", student});
            madeAccounts.push_back(student);
        }
        runAdministration({"useradd", "-M", "-U", "-G", teachers, "-s", "/usr/sbin/nologin", teacher});
        madeAccounts.push_back(teacher);

        ASSERT_EQ(::chmod(base.path().c_str(), 0755), 0);
        std::filesystem::create_directory(folder);
        ASSERT_EQ(::chown(folder.c_str(), 0, groupId(teachers)), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 03773), 0);
        for (const std::string& account : {anne, bruno, teacher}) {
            const std::filesystem::path home = homeOf(account);
            std::filesystem::create_directory(home);
            ASSERT_EQ(::chown(home.c_str(), userId(account), groupId(account)), 0);
            ASSERT_EQ(::chmod(home.c_str(), 0755), 0);
        }
        if (as(anne, {helperProgram().string(), "--version"}).exitCode != 2)
            GTEST_SKIP() << helperProgram() << " cannot be run by another account: make the build folder readable";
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
        return homeOf(login) / "solvane" / "historique.sqlite";
    }

    ProgramRun as(const std::string& login, const std::vector<std::string>& words) const
    {
        std::vector<std::string> command = {"setpriv", "--reuid=" + login, "--regid=" + login, "--init-groups"};
        command.insert(command.end(), words.begin(), words.end());
        const std::string home = homeOf(login).string();
        return run(command, {"HOME=" + home, "XDG_DATA_HOME=" + home, "XDG_CACHE_HOME=" + home + "/cache",
                             "XDG_CONFIG_HOME=" + home + "/config", "XDG_CONFIG_DIRS=" + home + "/config",
                             "SOLVANE_CLASSE=" + folder.string(), "QT_QPA_PLATFORM=offscreen"});
    }

    // The student's program answers one question.
    ProgramRun answer(const std::string& login, int wrongKeys) const
    {
        return as(login, {helperProgram().string(), (homeOf(login) / "Ardenza").string(), std::to_string(wrongKeys)});
    }

    [[nodiscard]] std::string exportOf(const std::string& login) const
    {
        const std::filesystem::path csv = base.path() / (login + "-export.csv");
        EXPECT_EQ(exportHistoryCsv(historyOf(login), csv), std::nullopt);
        return readBytes(csv);
    }

    test::TemporaryFolder base;
    std::filesystem::path folder = base.path() / "classe";
    std::string teachers, anne, bruno, teacher;
    bool madeGroup = false;
    std::vector<std::string> madeAccounts;
};

TEST_F(ClassFolderAccounts, EachStudentAddsToTheirOwnFileThatOnlyTheTeachersRead)
{
    const ProgramRun anneRun = answer(anne, 0);
    ASSERT_EQ(anneRun.exitCode, 0) << anneRun.output;
    const ProgramRun brunoRun = answer(bruno, 1);
    ASSERT_EQ(brunoRun.exitCode, 0) << brunoRun.output;
    EXPECT_EQ(anneRun.output + brunoRun.output, "");

    for (const auto& [login, presses] : {std::pair{anne, 14}, std::pair{bruno, 15}}) {
        SCOPED_TRACE(login);
        const std::filesystem::path file = folder / (login + ".csv");
        struct stat status {};
        ASSERT_EQ(::lstat(file.c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_uid, userId(login));
        EXPECT_EQ(status.st_gid, groupId(teachers)) << "the file did not take the folder's group";
        EXPECT_EQ(status.st_mode & 07777, 0640u);
        const std::string text = readBytes(file);
        EXPECT_EQ(text, exportOf(login));
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), presses + 1);
    }

    const std::string anneFile = (folder / (anne + ".csv")).string();
    EXPECT_EQ(as(teacher, {"cat", anneFile}).output, readBytes(anneFile)) << "a teacher reads the file";
    EXPECT_NE(as(bruno, {"cat", anneFile}).exitCode, 0) << "a classmate reads the file";
    EXPECT_NE(as(bruno, {"ls", folder.string()}).exitCode, 0) << "a classmate lists the folder";
    EXPECT_NE(as(bruno, {"sh", "-c", "echo faux >> \"$0\"", anneFile}).exitCode, 0) << "a classmate writes the file";
    EXPECT_NE(as(bruno, {"rm", "-f", anneFile}).exitCode, 0) << "a classmate removes the file";
    EXPECT_EQ(readBytes(anneFile), exportOf(anne));
}

// Through the built programs: two students answer a question each, and the
// teacher's solvane-progres reads the class folder the school set.
TEST_F(ClassFolderAccounts, TheTeachersTableHoldsBothStudentsFigures)
{
    ASSERT_EQ(answer(anne, 0).exitCode, 0);
    ASSERT_EQ(answer(bruno, 1).exitCode, 0);
    const std::string table = (homeOf(teacher) / "classe.csv").string();
    const ProgramRun teacherRun = as(teacher, {SOLVANE_PROGRESS_PROGRAM, "--classe", "--exporter", table});
    ASSERT_EQ(teacherRun.exitCode, 0) << teacherRun.output;
    const std::string text = readBytes(table);
    // One series each, on the day of the virtual clock; bruno's one wrong key
    // of fifteen answers gives 20 × 14 / 15.
    EXPECT_NE(text.find("\r\n" + anne + ";" + anne + ";1;14/12/2026;20,0;;"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n" + bruno + ";" + bruno + ";1;14/12/2026;18,7;;"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
}

TEST_F(ClassFolderAccounts, AClassmatesLinkAtTheStudentsNameIsNeverFollowed)
{
    // The link leads to a file of the classmate's that the student could write.
    const std::string trap = (homeOf(bruno) / "piege.csv").string();
    const std::string planted = (folder / (anne + ".csv")).string();
    ASSERT_EQ(as(bruno, {"sh", "-c", "echo piege > \"$0\" && chmod 0666 \"$0\" && ln -s \"$0\" \"$1\"", trap, planted})
                  .exitCode,
              0);

    const ProgramRun anneRun = answer(anne, 0);
    EXPECT_EQ(anneRun.exitCode, 1);
    EXPECT_NE(anneRun.output.find("est un lien symbolique : il n'est pas suivi"), std::string::npos) << anneRun.output;
    EXPECT_EQ(readBytes(trap), "piege\n");
    EXPECT_TRUE(std::filesystem::is_symlink(planted));
    EXPECT_EQ(std::count(anneRun.output.begin(), anneRun.output.end(), '\n'), 1) << "said once: " << anneRun.output;
    EXPECT_FALSE(pressLines(exportOf(anne)).empty()) << "the answers are in the student's own history";
}

TEST_F(ClassFolderAccounts, AnotherAccountsFileIsLeftAloneAndTheAnswersArriveOnceItIsGone)
{
    const std::string planted = (folder / (anne + ".csv")).string();
    ASSERT_EQ(as(bruno, {"sh", "-c", "echo faux > \"$0\" && chmod 0666 \"$0\"", planted}).exitCode, 0);

    const ProgramRun refused = answer(anne, 1);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.output.find("appartient à un autre compte : il n'est pas modifié"), std::string::npos)
        << refused.output;
    EXPECT_EQ(readBytes(planted), "faux\n");
    struct stat status {};
    ASSERT_EQ(::lstat(planted.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, userId(bruno));
    EXPECT_EQ(status.st_mode & 07777, 0666u);

    // The teacher takes the planted file away; the next session adds both.
    std::filesystem::remove(planted);
    const ProgramRun next = answer(anne, 0);
    EXPECT_EQ(next.exitCode, 0) << next.output;
    const std::string text = readBytes(planted);
    EXPECT_EQ(text, exportOf(anne));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 15 + 14);
}

} // namespace
} // namespace solvane
