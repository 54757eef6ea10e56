// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exercise/PracticeChoice.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace solvane {

// What the program is asked to do by its command line.
struct CommandLine {
    enum class Action {
        exercise, // no option: the exercise as always
        revision, // --revision: a revision series from the history
        exportHistory,
        help,
        version,
        diagnostic, // --diagnostic: what the program sees of the machine's sound, without a window
        mistake, // an option that does not exist or lacks its argument
    };
    Action action = Action::exercise;
    // The CSV file to write, or the French message of a mistake.
    std::string argument;
    // --gamme and --niveau: the kind and level of the first series.
    std::optional<ScaleKind> scaleKind;
    std::optional<bool> hardLevel;
};

// Reads the arguments after the program's name.
[[nodiscard]] CommandLine readCommandLine(std::span<const std::string_view> arguments);

// Why the kind or level asked for cannot be had, in French; empty when both
// are opened (or not asked for).
[[nodiscard]] std::string notOpenedProblem(const CommandLine& commandLine, const OpenedItems& opened);
// The first series: the kind and level asked for, the others as a run starts.
[[nodiscard]] SeriesChoice firstSeries(const CommandLine& commandLine, const OpenedItems& opened);

// The text of --help, in French, ending with a line end.
[[nodiscard]] std::string helpText();

} // namespace solvane
