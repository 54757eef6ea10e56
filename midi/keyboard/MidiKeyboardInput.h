// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "midi/keyboard/MidiInputHandlers.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace solvane {

// Listens to every MIDI source of the machine, for keys pressed on a MIDI
// keyboard: the ALSA sequencer's ports and, while a JACK server runs, JACK's
// MIDI ports. Not listened to: the program's own ports, "Midi Through" and
// the sequencer's announce port. Sources that appear later are listened to
// as the MIDI systems announce them (the sequencer's announce port, JACK's
// port registrations); a JACK server that starts later is noticed by the
// socket it makes. A source that goes away is forgotten and listened to
// again when it comes back. A JACK server that stops is let go safely (see
// JackMidiInput) and one that starts again is followed; should JACK's library
// keep the old client, JACK is left for the rest of the process, which is
// said on stderr. Nothing is polled: with no MIDI system the input does not
// wake up at all. On Windows the sources are WinMM's MIDI inputs there at
// start-up (WinMM announces none that come later).
//
// Handlers run on the input's own thread (see MidiInputHandlers); the window
// hands each press to its own thread before judging it. The program reaches
// it through the sound module (see SoundSystem): it sees only this interface.
class MidiKeyboardInput {
public:
    static constexpr std::string_view defaultClientName = "Solvane input";

    // Starts listening at once; a missing MIDI system is no error, only a
    // problem told to the handlers.
    [[nodiscard]] static std::unique_ptr<MidiKeyboardInput> start(MidiInputHandlers handlers,
                                                                  std::string clientName = std::string(defaultClientName));
    // No handler runs any more once it has returned.
    virtual ~MidiKeyboardInput() = default;

    // The sources listened to now: ALSA ports as "Client:Port 20:0", JACK
    // ports as "client:port".
    [[nodiscard]] virtual std::vector<std::string> listenedSources() const = 0;
};

} // namespace solvane
