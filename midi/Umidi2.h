#pragma once

#include "midi/MidiPort.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace solvane {

class Clock;

// The program's one MIDI output and the ways of sounding notes through it.
// Every note is a note on, a wait of the calling thread and a note off.
class TMidi {
public:
    using NoDeviceNotice = std::function<void(std::string_view message)>;

    static constexpr std::string_view noDeviceMessage = "Aucun instrument MIDI n'a été trouvé";

    // Opens the output at once (OpenDevice). When the machine has no output,
    // noDeviceNotice is called with noDeviceMessage and returns once the user
    // has seen it. When tracePath is not empty every message sent is appended
    // to that file.
    TMidi(Clock& clock, MidiOutputs& outputs, NoDeviceNotice noDeviceNotice, std::string tracePath = {});
    ~TMidi();
    TMidi(const TMidi&) = delete;
    TMidi& operator=(const TMidi&) = delete;

    // Silences the 16 channels and closes the output; later calls do nothing.
    void Shutdown();
    void SendShort(std::uint32_t message);
    void AllNotesOff(std::uint8_t channel);
    void PlayNote(std::uint8_t note, std::int32_t milliseconds);
    void PlayMelody(std::string_view notes, std::int32_t milliseconds);
    void PlayScale(std::string_view key, std::uint8_t tonic, std::int32_t milliseconds);
    void PlaySuccess();
    void PlayFailure();

    // 0 when the output opened, the error code when opening failed, -1 when
    // there was no output at all.
    [[nodiscard]] std::int32_t openResult() const { return FOpenResult; }

private:
    std::int32_t OpenDevice(const NoDeviceNotice& noDeviceNotice);

    Clock& clock_;
    MidiOutputs& outputs_;
    std::unique_ptr<MidiPort> FHandle;
    std::int32_t FOpenResult = 0;
    bool shutDown_ = false;
    std::string tracePath_;
};

} // namespace solvane
