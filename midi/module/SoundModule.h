// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "midi/OutputPort.h"
#include "midi/SoundDiagnosis.h"
#include "midi/SoundProblems.h"
#include "midi/keyboard/MidiInputHandlers.h"
#include "midi/keyboard/MidiKeyboardInput.h"
#include "platform/SharedLibrary.h"

#include <functional>
#include <future>
#include <memory>
#include <string>

namespace solvane {

class SoundSystem;

// Whether the machine may have anything to play on or listen to, looked at
// without loading anything: an ALSA device (the sequencer, a sound card), the
// socket of a PulseAudio or PipeWire server, or a JACK server's socket; on
// Windows always (its General MIDI synthesizer is always there).
[[nodiscard]] bool machineMayHaveSound();
// The part of that look that the environment steers: a PulseAudio socket
// ($PULSE_SERVER when it names one, else $XDG_RUNTIME_DIR/pulse/native) or a
// PipeWire socket ($XDG_RUNTIME_DIR/$PIPEWIRE_REMOTE, pipewire-0 by default).
[[nodiscard]] bool audioServerSocketPresent();

// The first system output that sounds, else the built-in synthesizer, which
// is not made at all when a system output sounds. `counted` learns how many
// outputs can sound before the synthesizer reads its SoundFont; `report`
// learns why each output is missing or did not open.
[[nodiscard]] OpenedPort openFirstOutput(SoundSystem& sound, const std::function<void(int count)>& counted,
                                         const ProblemReport& report);

// What `solvane --diagnostic` tells: the module loaded from modulePath
// whatever the machine shows, its first output opened and closed again, and
// what it sees.
[[nodiscard]] SoundDiagnosis diagnoseSound(const std::string& modulePath);

// The MIDI keyboard input, started once the sound module is loaded; no
// handler runs once it has gone.
class KeyboardListening {
public:
    explicit KeyboardListening(std::future<std::unique_ptr<MidiKeyboardInput>> starting)
        : starting_(std::move(starting))
    {
    }
    ~KeyboardListening();
    KeyboardListening(const KeyboardListening&) = delete;
    KeyboardListening& operator=(const KeyboardListening&) = delete;

    // Waits for the start; nullptr when there is no input.
    [[nodiscard]] MidiKeyboardInput* input();

private:
    std::future<std::unique_ptr<MidiKeyboardInput>> starting_;
    std::unique_ptr<MidiKeyboardInput> input_;
};

// The machine's sound through the sound module: a shared library, the only
// part of the program that links RtMidi, FluidSynth, ALSA and JACK, so that
// the window never waits for those libraries and a machine without sound
// never loads them. When the machine may have sound, a thread of its own
// loads the module, counts the outputs and opens the first one while the
// window comes up; the first note waits for that opening (see SwitchablePort).
class SoundModule final : public MidiOutputs {
public:
    // Nothing is loaded when mayHaveSound is false: there is no output and no
    // input. Each problem of the loading, the opening and the input's start
    // goes to report, from the module's threads (the input's own go to its
    // handlers); report must outlive the module.
    SoundModule(const std::string& modulePath, bool mayHaveSound, ProblemReport report);
    ~SoundModule() override;
    SoundModule(const SoundModule&) = delete;
    SoundModule& operator=(const SoundModule&) = delete;

    // Waits for the count.
    int deviceCount() override;
    // Once: the port that the thread is opening.
    FirstPort openFirst() override;

    // The module's sound system, nullptr when none is loaded. Waits for the loading.
    [[nodiscard]] SoundSystem* system();
    // Waits until the loading and the opening have told their problems.
    void waitForOpening() const { opening_.wait(); }
    // The listening must go before what the handlers reach.
    [[nodiscard]] KeyboardListening listen(MidiInputHandlers handlers);

private:
    void loadAndOpen(const std::string& modulePath);

    // Written by the thread, read by others once the futures below are ready.
    ProblemReport report_;
    SharedLibrary library_;
    SoundSystem* system_ = nullptr;
    std::promise<void> loadedPromise_;
    std::shared_future<void> loaded_ = loadedPromise_.get_future().share();
    std::promise<int> countPromise_;
    std::shared_future<int> count_ = countPromise_.get_future().share();
    std::promise<OpenedPort> portPromise_;
    bool portHandedOut_ = false;
    std::shared_future<void> opening_;
};

} // namespace solvane
