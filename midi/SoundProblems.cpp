// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/SoundProblems.h"

#include <iostream>
#include <utility>

namespace solvane {

SoundProblems::SoundProblems(WriteLine writeLine)
    : writeLine_(std::move(writeLine))
{
}

void SoundProblems::say(std::string_view problem)
{
    // Written under the lock too, so that the lines keep the order of the list.
    const std::lock_guard lock(mutex_);
    if (known_.size() > mostProblems || known_.contains(problem))
        return;
    known_.emplace(problem);
    std::string line = known_.size() > mostProblems ? "les autres problèmes du son ne sont plus signalés" : std::string(problem);
    writeLine_(std::string(linePrefix) + line);
    said_.push_back(std::move(line));
}

std::vector<std::string> SoundProblems::said() const
{
    const std::lock_guard lock(mutex_);
    return said_;
}

void SoundProblems::writeToStandardError(std::string_view line)
{
    std::cerr << line << '\n' << std::flush;
}

} // namespace solvane
