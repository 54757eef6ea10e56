// SPDX-License-Identifier: GPL-3.0-or-later
#include "WriterProcess.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace solvane::test {

namespace {

// Starts the writer as a child process, talks to it over one socket and reports how it ended. The
// constructor spawns it; with a paced writer the test then repeats heard for ready, go, and heard
// for done. wait collects the child and sets reaped_, which keeps the destructor from killing and
// collecting it again. Call kill only before wait, because afterwards the pid may belong to
// another process.
static constexpr char goAhead = 'g';

std::filesystem::path writerProgram()
{
    // The build puts the writer beside the test programs that start it.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "results_log_writer";
}

} // namespace

std::vector<std::string> asNobody()
{
    // setpriv replaces itself with the program it starts, so pid_ stays the writer's own and kill
    // reaches it.
    return {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
}

std::optional<std::string> whyNobodyCannotRunTheWriter()
{
    if (::geteuid() != 0) {
        return "only root can run the writer as another account";
    }
    // A paced writer says that it is ready before it touches any file; it
    // goes no further, since it is killed when the probe goes.
    try {
        // The three dummy words satisfy the writer's argument count; with fewer it would exit with
        // its usage error and never say that it is ready.
        Writer probe({Writer::pacedOption, "-", "-", "-"}, asNobody());
        if (probe.heard() != Writer::ready) {
            return "nobody cannot run " + writerProgram().string()
                   + " through setpriv: make the build folder readable by others";
        }
    } catch (const std::system_error& error) {
        return std::string("setpriv cannot be started: ") + error.what();
    }
    return std::nullopt;
}

Writer::Writer(const std::vector<std::string>& arguments, const std::vector<std::string>& launcher)
{
    int ends[2] = {-1, -1};
    // Close-on-exec keeps the original descriptors out of the writer; the copies that dup2 makes
    // lack the flag and stay open.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        throw std::system_error(errno, std::generic_category(), "socketpair");
    }
    std::vector<std::string> words = launcher;
    words.push_back(writerProgram().string());
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    // posix_spawnp returns its error instead of setting errno. Closing ends[1] afterwards lets
    // heard see the end of output once the writer is gone.
    const int error = ::posix_spawnp(&pid_, words.front().c_str(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    channel_ = ends[0];
    // A destructor does not run when its constructor throws, so the channel is closed here.
    if (error != 0) {
        ::close(channel_);
        throw std::system_error(error, std::generic_category(), "cannot start " + words.front());
    }
}

Writer::~Writer()
{
    if (!reaped_) {
        kill();
        static_cast<void>(wait());
    }
    ::close(channel_);
}

char Writer::heard()
{
    char byte = 0;
    ssize_t count = 0;
    while ((count = ::read(channel_, &byte, 1)) < 0 && errno == EINTR) {
    }
    return count == 1 ? byte : 0;
}

bool Writer::go()
{
    return ::send(channel_, &goAhead, 1, MSG_NOSIGNAL) == 1;
}

void Writer::kill()
{
    ::kill(pid_, SIGKILL);
}

Ending Writer::wait()
{
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0) {
        if (errno != EINTR) {
            throw std::system_error(errno, std::generic_category(), "waitpid");
        }
    }
    reaped_ = true;
    // Only SIGKILL counts as killed; a crash by another signal, such as SIGSEGV, gives killed
    // false and exit code -1.
    if (WIFSIGNALED(status)) {
        return {WTERMSIG(status) == SIGKILL, -1};
    }
    return {false, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

} // namespace solvane::test
