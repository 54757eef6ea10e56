// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "midi/OutputPort.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace solvane {

class Clock;

// The port the player plays on: it owns the port in use and the ones coming
// to take over, at the next note (the built-in synthesizer replacing an
// output that went away) or at the next question (an output that appeared).
// The port opened at start-up: messages that start no sound (the silencing
// that comes with opening) wait for it, in order, without holding up the
// caller; a note waits until the port is ready. A port coming at the next
// note is never waited for: notes go to no port until it is ready, and the
// first note after that goes to it. A port that could not be made refuses
// every message. A coming port replaced before it is ready is closed once it
// is, without holding up the caller. Used by the player's thread only.
class SwitchablePort {
public:
    SwitchablePort() = default;
    ~SwitchablePort();
    SwitchablePort(const SwitchablePort&) = delete;
    SwitchablePort& operator=(const SwitchablePort&) = delete;

    // The port to play on from now; the one in use is closed.
    void use(ComingPort port);
    bool send(ShortMessage message);

    // A later switch for the same moment replaces the earlier one, whose
    // port is closed. After close() switches are dropped. systemOutput:
    // the name of the system output that the port plays on, empty for the
    // built-in synthesizer.
    void switchAtNextNote(ComingPort port, std::string systemOutput = {});
    void switchAtNextQuestion(ComingPort port, std::string systemOutput = {});
    void cancelSwitchAtNextQuestion();
    [[nodiscard]] bool switchWaitsForNextNote() const { return nextNote_.port.valid(); }
    // The system output that plays from the next note: the one that waits
    // for it, else the one in use (waiting for the port opened at start-up);
    // empty for the built-in synthesizer or nothing.
    [[nodiscard]] const std::string& systemOutputInUse();
    // The system output that waits for the next question; empty when none does.
    [[nodiscard]] const std::string& systemOutputAtNextQuestion() const { return nextQuestion_.systemOutput; }
    // Takes the switches waiting for this moment.
    void questionStarts();

    // Closes the port in use, then the coming ones once they are made;
    // later messages are refused.
    void close();

private:
    // Waits for the port in use to be ready and hands it what waited.
    void settle();
    struct Switch {
        ComingPort port;
        std::string systemOutput;
    };
    void replaceSwitch(Switch& waiting, Switch next);
    void take(Switch& next);
    // Drops a switch: its port is closed once it is ready, without waiting for it.
    void discard(Switch& waiting);
    void closeDiscardedThatAreReady();

    std::unique_ptr<OutputPort> port_;
    std::string systemOutput_; // port_'s
    ComingPort coming_; // the port in use while it is not ready
    std::vector<ShortMessage> waiting_;
    Switch nextNote_;
    Switch nextQuestion_;
    std::vector<ComingPort> discarded_; // replaced before they were ready
    bool closed_ = false;
};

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
    void sendShort(ShortMessage message);
    void allNotesOff(std::uint8_t channel);
    // The length counts from the note on, however long sending it took.
    void playNote(std::uint8_t note, std::int32_t milliseconds);
    // The notes one after another, each for that long.
    void playMelody(std::span<const std::uint8_t> notes, std::int32_t milliseconds);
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
    void trace(ShortMessage message);

    Clock& clock_;
    MidiOutputs& outputs_;
    SwitchablePort port_;
    std::int32_t openResult_ = 0;
    bool shutDown_ = false;
    std::string tracePath_;
    std::ofstream traceFile_;
};

} // namespace solvane
