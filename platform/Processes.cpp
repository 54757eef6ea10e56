// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Processes.h"

#if defined(_WIN32)
#include "platform/WindowsText.h"
#include <filesystem>
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <unistd.h>
#endif

#if defined(__linux__)
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#endif

namespace solvane {

#if defined(_WIN32)

ProcessId currentProcessId()
{
    return ::GetCurrentProcessId();
}

bool processHasEnded(ProcessId process)
{
    if (process <= 0 || static_cast<DWORD>(process) != process) {
        return false;
    }
    const HANDLE handle = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(process));
    if (handle == nullptr) {
        // Windows says "invalid parameter" for a number no process has; a
        // process of another account that may not be opened still exists.
        return ::GetLastError() == ERROR_INVALID_PARAMETER;
    }
    // A process that has ended stays known while handles to it remain.
    const bool ended = ::WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
    ::CloseHandle(handle);
    return ended;
}

std::string runningProgramFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (size == 0)
            return {};
        if (size < path.size()) {
            path.resize(size);
            break;
        }
        path.resize(path.size() * 2); // the name was cut short
    }
    return windows::utf8Of(std::filesystem::path(path).parent_path().native());
}

#else

ProcessId currentProcessId()
{
    return ::getpid();
}

std::string runningProgramFolder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.parent_path().string();
}

bool processHasEnded(ProcessId process)
{
    // Numbers that do not fit, or that name a group of processes, name no
    // single process that could have ended.
    if (process <= 0 || static_cast<pid_t>(process) != process) {
        return false;
    }
    return ::kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH;
}

#endif

#if defined(__linux__)
ThreadId currentThreadId()
{
    return ::gettid();
}

bool threadHasEnded(ThreadId thread)
{
    if (thread <= 0 || static_cast<pid_t>(thread) != thread) {
        return false;
    }
    return ::syscall(SYS_tgkill, ::getpid(), static_cast<pid_t>(thread), 0) != 0 && errno == ESRCH;
}
#endif

void nameThisThread(const char* name)
{
#if defined(__linux__)
    static_cast<void>(::pthread_setname_np(::pthread_self(), name));
#else
    static_cast<void>(name);
#endif
}

void lowerThisThreadPriority()
{
#if defined(__linux__)
    constexpr int lowestPriority = 19;
    static_cast<void>(::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), lowestPriority));
#endif
}

} // namespace solvane
