// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "midi/OutputPort.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace solvane {

// The SoundFont of the built-in synthesizer.
[[nodiscard]] std::string builtInSoundFontPath();

// The built-in synthesizer: FluidSynth with a General MIDI SoundFont, playing
// through the system's audio output, or rendering on request (Offline).
class FluidSynthPort final : public OutputPort {
public:
    enum class Output { AudioDevice, Offline };
    static constexpr double sampleRate = 44100.0;

    // Usable only when the SoundFont loads and, for AudioDevice, the audio
    // output opens. Reading the SoundFont takes the longest: for AudioDevice
    // the file is first checked to be one and the output opened, then it is
    // read at the lowest priority; call it on a thread of its own.
    [[nodiscard]] static OpenedPort create(const std::string& soundFontPath, Output output);

    // Whether create(soundFontPath, AudioDevice) would make a port, learnt
    // without making the synthesizer or reading more of the SoundFont than
    // its header: the file is a SoundFont and an audio output opens.
    [[nodiscard]] static bool couldPlay(const std::string& soundFontPath);
    // Whether the file is a SoundFont, from its header.
    [[nodiscard]] static bool isSoundFont(const std::string& soundFontPath);

    ~FluidSynthPort() override;
    FluidSynthPort(const FluidSynthPort&) = delete;
    FluidSynthPort& operator=(const FluidSynthPort&) = delete;

    // Takes note on, note off and control change; refuses other messages.
    bool send(ShortMessage message) override;
    // Seams for the tests, which hear the synthesizer without an audio
    // output: stops the sound for good, later messages refused;
    void close();
    // and, Offline only, renders the next left.size() frames at sampleRate.
    // Both spans have the same size. False when the port is not offline or closed.
    bool render(std::span<float> left, std::span<float> right);

private:
    struct Engine;
    explicit FluidSynthPort(std::unique_ptr<Engine> engine);

    std::unique_ptr<Engine> engine_;
};

} // namespace solvane
