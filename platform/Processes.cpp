#include "platform/Processes.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

#if defined(__linux__)
#include <sys/syscall.h>
#endif

namespace solvane {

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
