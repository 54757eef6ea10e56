// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "midi/OutputPort.h"
#include "midi/SwitchablePort.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace solvane {

class Clock;

// The program's one MIDI output and the ways of sounding notes through it.
// Every note is a note on, a wait of the calling thread and a note off.
class MidiPlayer {
public:
    using NoDeviceNotice = std::function<void(std::string_view message)>;

    static constexpr std::string_view noDeviceMessage = "Aucun instrument MIDI n'a été trouvé";

    // Opens the output at once. When the machine has no output, noDeviceNotice
    // is called with noDeviceMessage and returns once the user has seen it.
    // When tracePath is not empty every message sent is appended to that file.
    MidiPlayer(Clock& clock, MidiOutputs& outputs, NoDeviceNotice noDeviceNotice, const std::string& tracePath = {});
    ~MidiPlayer();
    MidiPlayer(const MidiPlayer&) = delete;
    MidiPlayer& operator=(const MidiPlayer&) = delete;

    // Silences the 16 channels and closes the output; later calls do nothing.
    void shutdown();
    void sendShort(std::uint32_t message);
    void allNotesOff(std::uint8_t channel);
    // The length counts from the note on, however long sending it took.
    void playNote(std::uint8_t note, std::int32_t milliseconds);
    // A text of two-digit note numbers; a pair that is not a number is skipped.
    void playMelody(std::string_view notes, std::int32_t milliseconds);
    // The scale of that key (see ScaleTemplates.h) upwards from the tonic,
    // 10 to 87; any other tonic or an unknown key plays nothing.
    void playScale(std::string_view key, std::uint8_t tonic, std::int32_t milliseconds);
    void playSuccess();
    void playFailure();

    // 0 when the output opened, the error code when opening failed, -1 when
    // there was no output at all. No operation of the program consults it: a
    // seam for the tests.
    [[nodiscard]] std::int32_t openResult() const { return openResult_; }

    // The port the notes go to, for switching to another output while the
    // program runs (see OutputFollower).
    [[nodiscard]] SwitchablePort& port() { return port_; }
    // Called by the exercise before a question sounds anything.
    void questionStarts() { port_.questionStarts(); }

private:
    std::int32_t openDevice(const NoDeviceNotice& noDeviceNotice);
    void playNotes(std::span<const std::uint8_t> notes, std::int32_t milliseconds);
    void trace(std::uint32_t message);

    Clock& clock_;
    MidiOutputs& outputs_;
    SwitchablePort port_;
    std::int32_t openResult_ = 0;
    bool shutDown_ = false;
    std::string tracePath_;
    std::ofstream traceFile_;
};

} // namespace solvane
