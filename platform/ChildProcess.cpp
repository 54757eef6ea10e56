#include "platform/ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

extern char** environ;

namespace solvane {
namespace {

constexpr int readEnd = 0;
constexpr int writeEnd = 1;
// More than any whole number and its line end.
constexpr std::size_t longestAnswer = 32;

std::string systemError(const char* what, int error)
{
    return std::string(what) + ": " + std::strerror(error);
}

// The answer's text up to its line end, or up to the end of the output.
std::string readAnswer(int descriptor)
{
    std::string text;
    char buffer[longestAnswer];
    while (text.size() < longestAnswer && text.find('\n') == std::string::npos) {
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text.substr(0, text.find('\n'));
}

} // namespace

ChildProcess ChildProcess::start(const std::string& program, const std::vector<std::string>& arguments)
{
    ChildProcess child;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        child.problem_ = systemError("pipe", errno);
        return child;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The program's standard output is the pipe; nothing else of this
    // process's open files goes with it (they are all close-on-exec here).
    posix_spawn_file_actions_adddup2(&actions, ends[writeEnd], STDOUT_FILENO);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t process = -1;
    const int error = ::posix_spawn(&process, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[writeEnd]);
    if (error != 0) {
        child.problem_ = systemError(("cannot start " + program).c_str(), error);
        ::close(ends[readEnd]);
        return child;
    }
    child.process_ = process;
    child.output_ = ends[readEnd];
    return child;
}

ChildProcess::~ChildProcess()
{
    reap();
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : process_(std::exchange(other.process_, -1))
    , output_(std::exchange(other.output_, -1))
    , problem_(std::move(other.problem_))
{
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        reap();
        process_ = std::exchange(other.process_, -1);
        output_ = std::exchange(other.output_, -1);
        problem_ = std::move(other.problem_);
    }
    return *this;
}

std::optional<int> ChildProcess::result()
{
    if (output_ < 0) {
        if (problem_.empty())
            problem_ = "no program under way";
        return std::nullopt;
    }
    const std::string text = readAnswer(output_);
    ::close(std::exchange(output_, -1));
    int answer = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), answer);
    if (error == std::errc() && end == text.data() + text.size() && !text.empty())
        return answer;
    problem_ = "the program answered \"" + text + "\" instead of a number";
    return std::nullopt;
}

void ChildProcess::reap()
{
    if (output_ >= 0)
        ::close(std::exchange(output_, -1));
    if (process_ < 0)
        return;
    const pid_t process = std::exchange(process_, -1);
    int status = 0;
    // How the program ended tells nothing more than its answer did.
    while (::waitpid(process, &status, 0) < 0 && errno == EINTR)
        continue;
}

std::string runningProgramFolder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.parent_path().string();
}

} // namespace solvane
