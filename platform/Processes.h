#pragma once

#include <cstdint>

namespace solvane {

using ProcessId = std::int64_t;
using ThreadId = std::int64_t;

[[nodiscard]] ProcessId currentProcessId();
// True only when no process of that number exists any more; a process that
// this account may not signal still exists.
[[nodiscard]] bool processHasEnded(ProcessId process);

#if defined(__linux__)
// The calling thread's number, as the system knows it; safe in a signal
// handler and in a library's callback that allows nothing else.
[[nodiscard]] ThreadId currentThreadId();
// True only when no thread of this process has that number any more.
[[nodiscard]] bool threadHasEnded(ThreadId thread);
#endif

} // namespace solvane
