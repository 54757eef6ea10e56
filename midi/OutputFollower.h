// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "midi/OutputPort.h"
#include "midi/SoundProblems.h"
#include "midi/keyboard/MidiInputHandlers.h"

#include <functional>
#include <optional>
#include <string>

namespace solvane {

class SoundSystem;
class SwitchablePort;

// Follows the system's MIDI outputs while the program runs, for the player's port.
// When the system output in use goes away, the sound moves to the built-in
// synthesizer from the first note after it is made, on a thread of its own;
// an output that appears before that note takes its place. When a system
// output appears while the built-in synthesizer or nothing plays, it is used
// from the next question. A system output in use is kept while others come
// and go, except for the output that the user configured (see
// configuredOutputSetting), which takes over from the next question when it
// appears. What plays and what waits is the port's to say. Nothing is shown
// to the student; problems are reported as lines.
//
// Runs on the thread that plays, which is the window's: the MIDI input's
// notices are handed to it there.
class OutputFollower {
public:
    // Makes a port away from the player's thread.
    using Preparation = std::function<ComingPort(std::function<OpenedPort()> make)>;
    [[nodiscard]] static ComingPort prepareOnAThreadOfItsOwn(std::function<OpenedPort()> make);

    // The sound system and the report must outlive the port, which may
    // finish making a synthesizer after the follower is gone.
    // configuredOutput: the part of an output's name that the user configured.
    // prepare: how the built-in synthesizer is made (tests make it at once).
    OutputFollower(SwitchablePort& port, SoundSystem& sound, ProblemReport report,
                   std::optional<std::string> configuredOutput = std::nullopt,
                   Preparation prepare = &prepareOnAThreadOfItsOwn);

    void outputChanged(const MidiOutputChange& change);

private:
    void outputGone(const std::string& name);
    void outputAppeared(const std::string& name);
    [[nodiscard]] bool configured(const std::string& output) const;

    SwitchablePort& port_;
    SoundSystem& sound_;
    ProblemReport report_;
    Preparation prepare_;
    std::optional<std::string> configuredOutput_;
};

} // namespace solvane
