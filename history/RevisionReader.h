// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exercise/RevisionScheduler.h"

#include <cstddef>
#include <filesystem>

namespace solvane {

// Reads what a revision series needs of a history, by scale kind, never
// changing the file: the kind's latest series, newest first until they hold
// at least recentPresses presses, given oldest first; and the tonics with a
// wrong press, from the index of mistakes. However long the history, it
// reads about recentPresses rows a kind. A history not made yet is an empty
// one. One that cannot be read (locked, damaged, written by a newer program)
// gives its error line, in French, and no presses.
[[nodiscard]] RevisionHistory readRevisionHistory(const std::filesystem::path& file,
                                                  std::size_t recentPresses = revisionRecentPresses);

} // namespace solvane
