// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classroom/AssignmentRecord.h"

#include <filesystem>
#include <string>

namespace solvane {

// The presses of the student's history made under an assignment before a
// moment (an ISO 8601 local time: later ones are counted as they come), as
// the student's program sums them up. `error` holds a French reason when the
// history cannot be read; the record is then empty.
struct AssignmentHistory {
    AssignmentRecord record;
    std::string error;
};
[[nodiscard]] AssignmentHistory readAssignmentHistory(const std::filesystem::path& history, const std::string& assignment,
                                                      const std::string& before);

} // namespace solvane
