// The MIDI outputs module: the program's link to RtMidi, FluidSynth and ALSA,
// loaded at run time (see SoundModules.h).
#include "midi/FluidSynthPort.h"
#include "midi/MachineProbes.h"
#include "midi/RtMidiPort.h"
#include "midi/SoundModules.h"

namespace {

class MachineOutputModule final : public solvane::OutputModule {
public:
    std::unique_ptr<solvane::OutputProbes> makeProbes() override { return std::make_unique<solvane::MachineProbes>(); }

    // As SystemOutputs counts, without making the built-in synthesizer.
    int countOutputs() override
    {
        const auto systemOutputs = static_cast<int>(solvane::RtMidiPort::soundingOutputs().names.size());
        if (systemOutputs > 0)
            return systemOutputs;
        return solvane::FluidSynthPort::couldPlay(solvane::builtInSoundFontPath()) ? 1 : 0;
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) solvane::OutputModule* solvane_output_module_1()
{
    // It holds no state; it lives as long as the module.
    static MachineOutputModule module;
    return &module;
}
