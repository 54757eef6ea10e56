// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "midi/OutputPort.h"
#include "midi/keyboard/MidiInputHandlers.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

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
// appears. Nothing is shown to the student; problems are reported as lines.
//
// Runs on the thread that plays, which is the window's: the MIDI input's
// notices are handed to it there.
class OutputFollower {
public:
    using ProblemReport = std::function<void(std::string_view problem)>;
    // The system output the player opened at start-up, empty when it plays
    // through the built-in synthesizer or nothing.
    using StartUpOutput = std::function<std::string()>;
    // Makes a port away from the player's thread.
    using Preparation = std::function<ComingPort(std::function<std::unique_ptr<OutputPort>()> make)>;
    [[nodiscard]] static ComingPort prepareOnAThreadOfItsOwn(std::function<std::unique_ptr<OutputPort>()> make);

    // startUpOutput is asked when the first change comes, not before: at
    // start-up the output may still be opening, and the window need not wait
    // for it. The sound system and the report must outlive the port, which
    // may finish making a synthesizer after the follower is gone.
    // configuredOutput: the part of an output's name that the user configured.
    // prepare: how the built-in synthesizer is made (tests make it at once).
    OutputFollower(SwitchablePort& port, SoundSystem& sound, StartUpOutput startUpOutput, ProblemReport report,
                   std::optional<std::string> configuredOutput = std::nullopt,
                   Preparation prepare = &prepareOnAThreadOfItsOwn);

    void outputChanged(const MidiOutputChange& change);

private:
    void outputGone(const std::string& name);
    void outputAppeared(const std::string& name);
    [[nodiscard]] bool configured(const std::optional<std::string>& output) const;
    void learnStartUpOutput();
    void noteSwitchesMade();

    SwitchablePort& port_;
    SoundSystem& sound_;
    ProblemReport report_;
    StartUpOutput startUpOutput_;
    Preparation prepare_;
    std::optional<std::string> configuredOutput_;
    std::optional<std::string> systemOutputInUse_;
    std::optional<std::string> comingAtNextQuestion_;
};

} // namespace solvane
