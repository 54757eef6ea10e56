// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "midi/MidiPortRules.h"

#include <optional>
#include <string>
#include <vector>

namespace solvane {

// What the sound module sees of the machine (see SoundSystem::survey).
struct SoundSurvey {
    std::string midiSystemProblem;         // why the MIDI outputs could not be listed
    std::vector<AlsaPortFacts> alsaPorts;  // Linux: every port of the ALSA sequencer
    std::vector<std::string> namedOutputs; // elsewhere: the MIDI outputs by name
    std::string soundFont;                 // the built-in synthesizer's, empty where there is none
    std::string synthesizerProblem;        // why the built-in synthesizer cannot play, empty when it can
    std::vector<std::string> keyboards;    // the MIDI sources heard
    bool jackServerHeard = false;          // the input reached a JACK server
    std::vector<std::string> inputProblems;
};

// Everything `solvane --diagnostic` says.
struct SoundDiagnosis {
    bool mayHaveSound = false; // see machineMayHaveSound()
    bool audioServer = false;  // a PulseAudio or PipeWire server's socket
    bool jackServer = false;   // what may be a JACK server's socket (of this account's or another's)
    std::optional<std::string> configuredOutput;
    bool moduleLoaded = false;
    std::optional<SoundSurvey> survey; // none when the module did not load
    std::string openedOutput; // what the program opened: a system output's name, empty for the built-in synthesizer
    bool outputOpened = false;
    std::vector<std::string> problems; // of the loading and opening
};

// The diagnosis as a teacher reads it: in French, one fact a line, the
// outputs with their types, the one the program plays on and why, the
// keyboards heard and every reason for something missing.
[[nodiscard]] std::string describeSound(const SoundDiagnosis& diagnosis);

} // namespace solvane
