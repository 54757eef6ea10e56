#include "platform/Processes.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <unistd.h>
#endif

#if defined(__linux__)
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

#else

ProcessId currentProcessId()
{
    return ::getpid();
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

} // namespace solvane
