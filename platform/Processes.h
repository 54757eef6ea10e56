#pragma once

#include <cstdint>

namespace solvane {

using ProcessId = std::int64_t;

[[nodiscard]] ProcessId currentProcessId();
// True only when no process of that number exists any more; a process that
// this account may not signal still exists.
[[nodiscard]] bool processHasEnded(ProcessId process);

} // namespace solvane
