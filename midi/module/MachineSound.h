// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "midi/module/SoundSystem.h"
#if !defined(_WIN32)
#include "midi/outputs/FluidSynthPort.h"
#endif
#if defined(__linux__)
#include "midi/outputs/AlsaPorts.h"
#endif

#include <string>

namespace solvane {

// The machine's sound as the sound module gives it: the system's MIDI
// outputs through RtMidi, the built-in synthesizer on the system's audio
// output, the MIDI keyboards through the ALSA sequencer and JACK. On Windows
// the outputs and keyboards are WinMM's, and the synthesizer is Windows' own
// (a MIDI output), so there is no built-in one.
class MachineSound final : public SoundSystem {
public:
#if defined(_WIN32)
    MachineSound() = default;
#else
    explicit MachineSound(std::string soundFontPath = builtInSoundFontPath());
#endif

    OutputListing systemOutputs() override;
    OpenedPort openSystemOutput(const std::string& name) override;
    std::string synthesizerProblem() override;
    OpenedPort makeSynthesizer() override;
    std::unique_ptr<MidiKeyboardInput> listen(MidiInputHandlers handlers) override;
    SoundSurvey survey() override;

private:
#if !defined(_WIN32)
    std::string soundFontPath_;
#endif
#if defined(__linux__)
    AlsaLookout lookout_;
#endif
};

} // namespace solvane
