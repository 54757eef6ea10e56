// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace solvane {

using ProcessId = std::int64_t;
using ThreadId = std::int64_t;

[[nodiscard]] ProcessId currentProcessId();
// The folder of the program running in this process; empty when the system
// does not tell.
[[nodiscard]] std::string runningProgramFolder();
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

// Names the calling thread, for debuggers and process lists; a name only
// helps to tell threads apart, so a system that refuses it is not told.
void nameThisThread(const char* name);
// Makes the calling thread the last to get a processor for good, for a thread
// of its own whose work must not hold up the window (a SoundFont read at
// start-up). A refusal only leaves the work less polite.
void lowerThisThreadPriority();

} // namespace solvane
