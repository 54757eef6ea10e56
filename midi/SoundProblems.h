// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace solvane {

// Where the parts of the sound side tell a problem, in French: the program's
// SoundProblems, or what a diagnosis or a test collects.
using ProblemReport = std::function<void(std::string_view problem)>;

// Why there is no sound, said where a teacher finds it: each problem of the
// sound side once, in French, as a line of its own on standard error (the
// desktop keeps a program's standard error in its journal). The module, the
// MIDI input and the output follower all report here. Any thread may call it.
class SoundProblems {
public:
    using WriteLine = std::function<void(std::string_view line)>;
    // Beyond this many, one last line says that the others are not said.
    static constexpr std::size_t mostProblems = 64;
    static constexpr std::string_view linePrefix = "solvane : son : ";

    explicit SoundProblems(WriteLine writeLine = &writeToStandardError);

    // Says the problem unless it was said already.
    void say(std::string_view problem);
    // Everything said so far, in order.
    [[nodiscard]] std::vector<std::string> said() const;

    static void writeToStandardError(std::string_view line);

private:
    WriteLine writeLine_;
    mutable std::mutex mutex_;
    std::set<std::string, std::less<>> known_; // guarded by mutex_
    std::vector<std::string> said_;            // guarded by mutex_
};

} // namespace solvane
