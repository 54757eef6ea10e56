// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "midi/OutputPort.h"
#include "midi/SoundDiagnosis.h"
#include "midi/keyboard/MidiKeyboardInput.h"

#include <memory>
#include <string>

namespace solvane {

// What the sound module gives the program (see SoundModule): the machine's
// MIDI outputs, the built-in synthesizer and the MIDI keyboard input. Its
// calls may come from any thread, one at a time.
class SoundSystem {
public:
    [[nodiscard]] virtual OutputListing systemOutputs() = 0;
    [[nodiscard]] virtual OpenedPort openSystemOutput(const std::string& name) = 0;
    // Whether makeSynthesizer() would make a port, learnt without reading
    // more of the SoundFont than its header; why not when it would not.
    [[nodiscard]] virtual std::string synthesizerProblem() = 0;
    // Reads the SoundFont: long enough to be called on a thread of its own.
    [[nodiscard]] virtual OpenedPort makeSynthesizer() = 0;
    // Starts listening at once.
    [[nodiscard]] virtual std::unique_ptr<MidiKeyboardInput> listen(MidiInputHandlers handlers) = 0;
    // Looks at the outputs, the synthesizer and the keyboards, for a diagnosis.
    [[nodiscard]] virtual SoundSurvey survey() = 0;

protected:
    ~SoundSystem() = default;
};

// The module's one exported function: its sound system, or nullptr when the
// program that asks is of another build (the version the program was built
// with differs from the module's).
inline constexpr const char* soundModuleEntry = "solvane_sound_system";
using SoundModuleEntry = SoundSystem* (*)(const char* programVersion);

} // namespace solvane
