// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "midi/keyboard/MidiMessageFilter.h"
#include "midi/MidiPortRules.h"
#include "midi/SoundProblems.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace solvane {

// A client of a running JACK server with one MIDI input port, connected to
// every source of notes. JACK's process thread reads the notes and keeps
// the presses; JACK's notification thread notes ports that come and go,
// graph changes (a client that becomes active) and the server's end. Both
// only call `wake`; everything else runs on the thread that owns the input.
//
// Once the server has gone, the client is closed only when JACK's
// notification thread has ended: closing cancels that thread wherever it is,
// and one cancelled while it holds a lock of JACK's library leaves every
// later client of the process waiting for good. JACK's process thread may still
// run a cycle on it later, which then does nothing: its owner keeps such an
// input to its own end.
class JackMidiInput {
public:
    // Why there is no input when no server runs.
    static constexpr std::string_view noServer = "aucun serveur JACK ne tourne";

    struct Opened {
        std::unique_ptr<JackMidiInput> input;
        std::string error; // why there is none, e.g. no server running
    };
    // Never starts a server. alsaListened: the ALSA sequencer is listened to
    // as well (see isJackSourceToListen). wake must not block and must be
    // safe to call from a real-time thread; it goes with the client, so it
    // may be called until the end of the process (see ~JackMidiInput).
    // report learns, on the owner's thread, of a source that refused and of
    // presses lost.
    [[nodiscard]] static Opened open(const std::string& clientName, bool alsaListened, std::function<void()> wake,
                                     ProblemReport report);

    // Closes the client when closable(); else leaves it, and what JACK's
    // threads may still reach, to the end of the process.
    ~JackMidiInput();
    JackMidiInput(const JackMidiInput&) = delete;
    JackMidiInput& operator=(const JackMidiInput&) = delete;

    // Hands the presses read since the last call to notePressed, in order.
    void deliverPresses(const std::function<void(int note)>& notePressed);

    // What the ALSA side hears now: the ports that bridge it are left out
    // at the next followPortChanges().
    void alsaHeard(AlsaHearing hearing);

    // Listens to the sources that appeared since the last call and forgets
    // those gone; true when the sources listened to changed.
    bool followPortChanges();

    // The server has stopped; the input hears nothing more and should go.
    [[nodiscard]] bool serverGone() const;
    // The client can be closed without harm: its server runs, or JACK's
    // notification thread has ended since the server went.
    [[nodiscard]] bool closable() const;

    [[nodiscard]] std::vector<std::string> sources() const;

private:
    // What JACK's threads reach, kept apart so that it can outlive the input.
    struct Client;
    JackMidiInput(bool alsaListened, std::function<void()> wake, ProblemReport report);

    static int process(std::uint32_t frames, void* client);
    static void portRegistered(std::uint32_t port, int registered, void* client);
    static int graphReordered(void* client);

    AlsaHearing alsa_;
    std::unique_ptr<Client> client_;
    std::set<std::string> sources_;
    ProblemReport report_;
};

} // namespace solvane
