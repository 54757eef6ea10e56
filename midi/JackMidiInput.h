#pragma once

#include "midi/MidiMessageFilter.h"
#include "midi/MidiPortRules.h"

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace solvane {

// A client of a running JACK server with one MIDI input port, connected to
// every source of notes. JACK's process thread reads the notes and keeps
// the presses; JACK's notification thread notes ports that come and go and
// graph changes (a client that becomes active). Both only call `wake`;
// everything else runs on the thread that owns the input.
class JackMidiInput {
public:
    // Why there is no input when no server runs.
    static constexpr std::string_view noServer = "no JACK server is running";

    struct Opened {
        std::unique_ptr<JackMidiInput> input;
        std::string error; // why there is none, e.g. no server running
    };
    // Never starts a server. alsaListened: the ALSA sequencer is listened to
    // as well (see isJackSourceToListen). wake must not block and must be
    // safe to call from a real-time thread.
    [[nodiscard]] static Opened open(const std::string& clientName, bool alsaListened, std::function<void()> wake);

    ~JackMidiInput();
    JackMidiInput(const JackMidiInput&) = delete;
    JackMidiInput& operator=(const JackMidiInput&) = delete;

    // Hands the presses read since the last call to notePressed, in order.
    void deliverPresses(const std::function<void(int note)>& notePressed);

    // The sources that the ALSA side hears now: the physical ports that
    // bridge them are left out at the next followPortChanges().
    void alsaSourcesHeard(std::vector<AlsaPortFacts> sources);

    // Listens to the sources that appeared since the last call and forgets
    // those gone; true when the sources listened to changed.
    bool followPortChanges();

    // The server has stopped; the input hears nothing more and should go.
    [[nodiscard]] bool serverGone() const { return serverGone_.load(); }

    [[nodiscard]] std::vector<std::string> sources() const;
    // What went wrong since the last call (a source that refused, lost presses).
    [[nodiscard]] std::vector<std::string> takeProblems();

private:
    struct Client;
    JackMidiInput(bool alsaListened, std::function<void()> wake);

    static int process(std::uint32_t frames, void* self);
    static void portRegistered(std::uint32_t port, int registered, void* self);
    static int graphReordered(void* self);

    AlsaHearing alsa_;
    std::function<void()> wake_;
    std::unique_ptr<Client> client_;
    MidiMessageFilter filter_; // JACK's process thread only
    std::atomic<bool> portsChanged_{true};
    std::atomic<bool> serverGone_{false};
    std::atomic<bool> pressesLost_{false};
    std::set<std::string> sources_;
    std::set<std::string> refused_; // sources that refused the connection, already told
    std::vector<std::string> problems_;
};

} // namespace solvane
