#include "platform/Processes.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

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

} // namespace solvane
