#pragma once

#include "midi/FluidSynthPort.h"
#include "midi/MidiPort.h"

#include <future>
#include <memory>
#include <string>
#include <vector>

namespace solvane {

// The machine's MIDI outputs as the program's MIDI mapper: the system's MIDI
// outputs that can make sound, then the built-in synthesizer.
class SystemOutputs final : public MidiOutputs {
public:
    // Result of openMapper() when the chosen output does not open.
    static constexpr std::int32_t openFailed = 1;

    explicit SystemOutputs(std::string soundFontPath = builtInSoundFontPath());
    ~SystemOutputs() override;
    SystemOutputs(const SystemOutputs&) = delete;
    SystemOutputs& operator=(const SystemOutputs&) = delete;

    // Starts asking the system in the background, so that the asking overlaps
    // other start-up work; the first question below waits for the answer.
    void startProbing();

    // Usable system outputs plus one for the built-in synthesizer when its
    // SoundFont loads and an audio output opens. Asks the system once.
    int deviceCount() override;
    // The first system output if there is one, else the built-in synthesizer.
    Opened openMapper() override;

    [[nodiscard]] const std::vector<std::string>& systemOutputNames();
    [[nodiscard]] bool builtInSynthesizerUsable();
    // Why outputs are missing or did not open, one line each; never shown to
    // the student, who is told only that no instrument was found.
    [[nodiscard]] const std::vector<std::string>& problems() const;

private:
    void probe();
    void probeNow();

    std::string soundFontPath_;
    bool probed_ = false;
    std::future<void> probing_;
    std::vector<std::string> systemOutputs_;
    bool builtInUsable_ = false;
    // Made while probing and handed out by openMapper(), so that the
    // SoundFont loads once.
    std::unique_ptr<FluidSynthPort> probedSynth_;
    std::vector<std::string> problems_;
};

} // namespace solvane
