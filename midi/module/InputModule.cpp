// The MIDI input module: the program's link to the ALSA sequencer and JACK,
// loaded at run time (see SoundModules.h).
#include "midi/MidiKeyboardInput.h"
#include "midi/SoundModules.h"

namespace {

class MachineInputModule final : public solvane::InputModule {
public:
    std::unique_ptr<solvane::KeyboardInput> listen(solvane::MidiInputHandlers handlers) override
    {
        return std::make_unique<solvane::MidiKeyboardInput>(std::move(handlers));
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) solvane::InputModule* solvane_input_module_1()
{
    // It holds no state; it lives as long as the module.
    static MachineInputModule module;
    return &module;
}
