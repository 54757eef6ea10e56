#pragma once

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
};

// Reads the arguments after the program's name.
[[nodiscard]] CommandLine readCommandLine(std::span<const std::string_view> arguments);

// The text of --help, in French, ending with a line end.
[[nodiscard]] std::string helpText();

} // namespace solvane
