// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classroom/Assignment.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace solvane {

// The class's assignments are kept in the folder "devoirs" of the class
// folder, one file each, "devoir-<id>.txt". The newest one (by its id) is the
// current one, unless the teacher ended it or its due day is past.
//
// Students may create files in the class folder, so an assignment counts only
// when the "devoirs" folder and its file are the teachers': owned by root or
// by a member of the class folder's group, not writable by others, and not a
// symbolic link (a regular file, a real folder). Anything else is ignored.
inline constexpr std::string_view assignmentFolderName = "devoirs";

[[nodiscard]] std::filesystem::path assignmentFileName(std::string_view id);

// What one look at the folder found.
struct AssignmentLook {
    // The newest assignment that can be trusted and read, ended or not.
    std::optional<Assignment> newest;
    // Each thing ignored, with its French reason ("… : appartient à anne,
    // qui n'est pas du groupe du dossier de classe").
    std::vector<std::string> ignored;
    // Why the folder could not be looked at (missing folder: empty, and
    // nothing found).
    std::string problem;
    // Whether the "devoirs" folder was there to be read (trusted or not):
    // a class folder that cannot be read, or has no "devoirs" folder, may be
    // a share that is not mounted.
    bool answered = false;
};
[[nodiscard]] AssignmentLook lookAtAssignments(const std::filesystem::path& classFolder);

// The result of the teacher's commands: empty, or what went wrong in French.
using AssignmentFailure = std::string;

// Gives a new assignment to the class: writes its file whole in one step
// (never seen half-written), mode 0644, making the "devoirs" folder (mode
// 2775) when there is none; the assignments that were running end on its
// given day. The id must be new.
[[nodiscard]] AssignmentFailure giveAssignment(const std::filesystem::path& classFolder, const Assignment& assignment);

// Ends the current assignment on that day; a failure when none runs.
[[nodiscard]] AssignmentFailure endAssignment(const std::filesystem::path& classFolder, const std::string& day);

// Follows the class's assignments for a student's program: what a look
// ignores is told to the log once, not again at each look while it stays.
class AssignmentWatch {
public:
    using Log = std::function<void(const std::string&)>;
    AssignmentWatch(std::filesystem::path classFolder, Log log);

    // What the folder holds now, its newest trustworthy assignment first.
    [[nodiscard]] AssignmentLook look();

private:
    std::filesystem::path classFolder_;
    Log log_;
    std::set<std::string> said_;
};

} // namespace solvane
