#pragma once

#include "midi/MachineProbes.h"
#include "midi/MidiPort.h"
#include "midi/OutputProbes.h"

#include <future>
#include <memory>
#include <string>
#include <vector>

namespace solvane {

// The machine's MIDI outputs as the program's MIDI mapper: the system's MIDI
// outputs that can make sound, else the built-in synthesizer.
class SystemOutputs final : public MidiOutputs {
public:
    // Result of openMapper() when the chosen output does not open.
    static constexpr std::int32_t openFailed = 1;

    explicit SystemOutputs(std::unique_ptr<OutputProbes> probes = std::make_unique<MachineProbes>());
    ~SystemOutputs() override;
    SystemOutputs(const SystemOutputs&) = delete;
    SystemOutputs& operator=(const SystemOutputs&) = delete;

    // Starts asking the system in the background, so that the asking overlaps
    // other start-up work; the first question below waits for the answer.
    void startProbing();

    // The system outputs that sound; when there is none, one for the built-in
    // synthesizer if its SoundFont is there and an audio output opens. The
    // built-in synthesizer is not made at all when a system output sounds.
    int deviceCount() override;
    // The first system output if there is one, else the built-in synthesizer.
    Opened openMapper() override;

    [[nodiscard]] const std::vector<std::string>& systemOutputNames();
    // The system output that openMapper() opened; empty when it gave the
    // built-in synthesizer or nothing.
    [[nodiscard]] const std::string& openedSystemOutput() const { return openedSystemOutput_; }
    // How outputs are opened, for following them while the program runs.
    [[nodiscard]] OutputProbes& probes() { return *probes_; }
    [[nodiscard]] bool builtInSynthesizerUsable();
    // Why outputs are missing or did not open, one line each; never shown to
    // the student, who is told only that no instrument was found.
    [[nodiscard]] const std::vector<std::string>& problems() const;

private:
    void probe();
    void probeNow();

    std::unique_ptr<OutputProbes> probes_;
    bool probed_ = false;
    std::future<void> probing_;
    std::vector<std::string> systemOutputs_;
    std::string openedSystemOutput_;
    bool builtInUsable_ = false;
    // Made while probing and handed out by openMapper(), so that the
    // SoundFont loads once.
    std::unique_ptr<MidiPort> probedSynth_;
    std::vector<std::string> problems_;
};

} // namespace solvane
