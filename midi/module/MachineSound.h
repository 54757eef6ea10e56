#pragma once

#include "midi/module/SoundSystem.h"
#include "midi/outputs/FluidSynthPort.h"

#include <string>

namespace solvane {

// The machine's sound as the sound module gives it: the system's MIDI
// outputs through RtMidi, the built-in synthesizer on the system's audio
// output, the MIDI keyboards through the ALSA sequencer and JACK.
class MachineSound final : public SoundSystem {
public:
    explicit MachineSound(std::string soundFontPath = builtInSoundFontPath());

    Listing systemOutputs() override;
    Opened openSystemOutput(const std::string& name) override;
    std::string synthesizerProblem() override;
    Opened makeSynthesizer() override;
    std::unique_ptr<MidiKeyboardInput> listen(MidiInputHandlers handlers) override;

private:
    std::string soundFontPath_;
};

} // namespace solvane
