#pragma once

#include "midi/KeyboardInput.h"
#include "midi/MidiInputHandlers.h"
#include "midi/MidiPort.h"
#include "midi/OutputProbes.h"
#include "platform/SharedLibrary.h"

#include <memory>
#include <string>

namespace solvane {

// The program's sound modules: shared libraries loaded while it runs, the
// only parts of it that link the system's sound libraries, so that its window
// never waits for them and a machine without sound never loads them. Each
// module exports one C function, named below, that returns its services; the
// number in the name changes whenever these classes do, so that a module of
// another version is refused rather than called.

// The MIDI outputs module (RtMidi, FluidSynth, ALSA).
class OutputModule {
public:
    // How the machine's outputs are asked for and opened (see MachineProbes).
    [[nodiscard]] virtual std::unique_ptr<OutputProbes> makeProbes() = 0;
    // What SystemOutputs over those probes would count, learnt without
    // opening or making any output (the built-in synthesizer counts when its
    // SoundFont is one and an audio output opens).
    [[nodiscard]] virtual int countOutputs() = 0;

protected:
    ~OutputModule() = default;
};

// The MIDI input module (ALSA sequencer, JACK).
class InputModule {
public:
    // Starts listening at once (see MidiKeyboardInput).
    [[nodiscard]] virtual std::unique_ptr<KeyboardInput> listen(MidiInputHandlers handlers) = 0;

protected:
    ~InputModule() = default;
};

inline constexpr const char* outputModuleEntry = "solvane_output_module_1";
inline constexpr const char* inputModuleEntry = "solvane_input_module_1";
using OutputModuleEntry = OutputModule* (*)();
using InputModuleEntry = InputModule* (*)();

struct LoadedModule {
    SharedLibrary library;
    void* entry = nullptr; // the entry function, when the module loads and has it
    std::string problem;   // why there is no entry
};
// Loads a module and finds its entry function.
[[nodiscard]] LoadedModule loadSoundModule(const std::string& path, const char* entryName);

} // namespace solvane
