/*
 * Runs another program with its standard output on a pipe and reads one whole number back from it.
 * start() leaves either a process and a reading descriptor or the text of a problem; result()
 * blocks until a line or the end of the output arrives, then closes the descriptor. The process
 * itself is waited for in reap(), which the destructor and move assignment call. In both process_
 * and output_, -1 marks nothing held, so that each is released once. Windows and POSIX differ in
 * how they start, wait and close, but share the reading and the parsing.
 */
#include "platform/ChildProcess.h"

#if defined(_WIN32)
#include "platform/WindowsText.h"
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#if !defined(_WIN32)
// POSIX leaves this declaration to the program; start() passes it on so that the child gets this
// process's environment.
extern char** environ;
#endif

namespace solvane {
namespace {

constexpr int readEnd = 0;
constexpr int writeEnd = 1;
// More than any whole number and its line end.
constexpr std::size_t longestAnswer = 32;

#if !defined(_WIN32)
std::string systemError(const char* what, int error)
{
    return std::string(what) + ": " + std::strerror(error);
}
#endif

// The answer's text up to its line end, or up to the end of the output.
std::string readAnswer(int descriptor)
{
    std::string text;
    char buffer[longestAnswer];
    // A pipe may deliver the answer in pieces, so reading goes on until a line end, the end of the
    // output or an error. The length check stops a program that keeps writing without a line end;
    // the text can still exceed longestAnswer, since the last piece is added whole.
    while (text.size() < longestAnswer && text.find('\n') == std::string::npos) {
#if defined(_WIN32)
        const int got = ::_read(descriptor, buffer, sizeof buffer);
#else
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
#endif
        // A signal that interrupts the read is not the end of the output: read again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    // Without a line end, find gives npos and substr keeps the whole text.
    text = text.substr(0, text.find('\n'));
#if defined(_WIN32)
    // Windows programs end their lines with CR LF.
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
#endif
    return text;
}

#if defined(_WIN32)

// One argument of a command line as Windows programs split it again
// (CommandLineToArgvW's rules: backslashes count only before a quote).
std::wstring quoted(const std::wstring& argument)
{
    std::wstring text = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are held back until the next character shows whether they count. Before a
        // quote they are doubled and one more escapes the quote, so one backslash and a quote
        // become three and a quote; before anything else they stay as they were.
        text.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        text += c;
    }
    text.append(backslashes * 2, L'\\');
    return text + L"\"";
}

int closeDescriptor(int descriptor)
{
    return ::_close(descriptor);
}

#else

int closeDescriptor(int descriptor)
{
    return ::close(descriptor);
}

#endif

} // namespace

#if defined(_WIN32)

ChildProcess ChildProcess::start(const std::string& program, const std::vector<std::string>& arguments)
{
    ChildProcess child;
    SECURITY_ATTRIBUTES inherited{};
    inherited.nLength = sizeof inherited;
    inherited.bInheritHandle = TRUE;
    HANDLE reading = nullptr;
    HANDLE writing = nullptr;
    if (!::CreatePipe(&reading, &writing, &inherited, 0)) {
        child.problem_ = "CreatePipe: error " + std::to_string(::GetLastError());
        return child;
    }
    // Only the writing end goes to the program, as its standard output.
    ::SetHandleInformation(reading, HANDLE_FLAG_INHERIT, 0);
    const std::wstring wideProgram = windows::wideOf(program);
    std::wstring commandLine = quoted(wideProgram);
    for (const std::string& argument : arguments)
        commandLine += L" " + quoted(windows::wideOf(argument));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // With this flag the three handles below replace the default ones, and CreateProcessW must be
    // told to let handles be inherited.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writing;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    // CreateProcessW may write into its command line, hence data() on a string of our own.
    const bool created = ::CreateProcessW(wideProgram.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                          CREATE_NO_WINDOW, nullptr, nullptr, &startup, &started);
    // Read before CloseHandle, which could replace the error code.
    const DWORD error = ::GetLastError();
    ::CloseHandle(writing);
    if (!created) {
        child.problem_ = "cannot start " + program + ": error " + std::to_string(error);
        ::CloseHandle(reading);
        return child;
    }
    ::CloseHandle(started.hThread);
    // The descriptor takes over the pipe handle: closing it with _close closes the handle too.
    child.output_ = ::_open_osfhandle(reinterpret_cast<intptr_t>(reading), _O_RDONLY | _O_BINARY);
    if (child.output_ < 0)
        ::CloseHandle(reading);
    child.process_ = reinterpret_cast<std::intptr_t>(started.hProcess);
    return child;
}

#else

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
    // These pointers borrow the callers' strings, which outlive the posix_spawn call. The first is
    // the program itself, by convention, and a null pointer ends the list.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t process = -1;
    // posix_spawn returns its error code rather than setting errno, and takes program as a path,
    // without searching PATH.
    const int error = ::posix_spawn(&process, program.c_str(), &actions, nullptr, argv.data(), environ);
    // The parent's copy of the writing end must then be closed, or readAnswer would never see the
    // end of the output.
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

#endif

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
    // Assigning to itself must not reap the program it holds. Otherwise the old one is waited for
    // before the new one is taken over, so this can block.
    if (this != &other) {
        reap();
        process_ = std::exchange(other.process_, -1);
        output_ = std::exchange(other.output_, -1);
        problem_ = std::move(other.problem_);
    }
    return *this;
}

// Works once for each start: the descriptor is closed after the reading, and a later call finds no
// output to read.
std::optional<int> ChildProcess::result()
{
    if (output_ < 0) {
        if (problem_.empty())
            problem_ = "no program under way";
        return std::nullopt;
    }
    const std::string text = readAnswer(output_);
    closeDescriptor(std::exchange(output_, -1));
    int answer = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), answer);
    // The whole text must be the number: "42" passes, while "42 " and "+42" do not, nor does a
    // value too large for int or an empty answer.
    if (error == std::errc() && end == text.data() + text.size() && !text.empty())
        return answer;
    problem_ = "the program answered \"" + text + "\" instead of a number";
    return std::nullopt;
}

void ChildProcess::reap()
{
    // Closed before the wait: a program still writing to a full pipe then gets an error instead of
    // blocking for ever, with this process waiting for it.
    if (output_ >= 0)
        closeDescriptor(std::exchange(output_, -1));
    if (process_ < 0)
        return;
#if defined(_WIN32)
    const auto process = reinterpret_cast<HANDLE>(std::exchange(process_, -1));
    // How the program ended tells nothing more than its answer did.
    ::WaitForSingleObject(process, INFINITE);
    ::CloseHandle(process);
#else
    const auto process = static_cast<pid_t>(std::exchange(process_, -1));
    int status = 0;
    // How the program ended tells nothing more than its answer did.
    while (::waitpid(process, &status, 0) < 0 && errno == EINTR)
        continue;
#endif
}

#if defined(_WIN32)

std::string runningProgramFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (size == 0)
            return {};
        // A path that does not fit is cut and the size returned equals the buffer's, so only a
        // smaller size proves it complete. Otherwise the buffer doubles, from 260 characters to
        // 520 and so on.
        if (size < path.size()) {
            path.resize(size);
            break;
        }
        path.resize(path.size() * 2);
    }
    return windows::utf8Of(std::filesystem::path(path).parent_path().native());
}

#else

std::string runningProgramFolder()
{
    std::error_code error;
    // This link names the running executable whatever the working directory. With the error code
    // passed in, a failure gives an empty string instead of an exception.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.parent_path().string();
}

#endif

} // namespace solvane
