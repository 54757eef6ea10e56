// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "midi/keyboard/MidiInputHandlers.h"
#include "midi/MidiPortRules.h"

#include <compare>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace solvane {

struct AlsaAddress {
    int client = 0;
    int port = 0;
    friend auto operator<=>(const AlsaAddress&, const AlsaAddress&) = default;
};

// The ALSA sequencer event types that the follower uses (the sequencer's
// snd_seq_event_type numbers, alsa-lib's include/seq_event.h); the
// sequencer's own code checks that they are the library's.
namespace alsa_events {
inline constexpr int note = 5; // a note with its duration, as software sequencers send
inline constexpr int noteOn = 6;
inline constexpr int clientExit = 61;
inline constexpr int clientChange = 62; // a client renamed, e.g. when a MIDI 2.0 endpoint's name arrives
inline constexpr int portStart = 63;
inline constexpr int portExit = 64;
inline constexpr int portChange = 65;
// The type that a UMP event (a MIDI 2.0 device's) carries when it meets the
// client's event filter: Linux 6.5 to 6.10 filter it before converting it
// for a MIDI 1.0 client (sound/core/seq/seq_clientmgr.c, until the commit
// "ALSA: seq: Skip event type filtering for UMP events").
inline constexpr int umpBeforeConversion = 0;
} // namespace alsa_events

// One event as the sequencer delivers it, reduced to what the follower reads.
struct AlsaEvent {
    int type = 0;
    AlsaAddress sender;  // who sent it
    AlsaAddress subject; // the client or port that an announcement is about
    int note = 0;
    int velocity = 0;
};

// What the follower asks of the sequencer. Results of calls are the
// sequencer's: 0, or a negative errno.
class AlsaSequencerCalls {
public:
    virtual ~AlsaSequencerCalls() = default;
    // Every port there is now.
    [[nodiscard]] virtual std::vector<AlsaPortFacts> ports() = 0;
    // One port; nothing when it is gone.
    [[nodiscard]] virtual std::optional<AlsaPortFacts> port(AlsaAddress address) = 0;
    // Subscribes the program's port to a source.
    virtual int listenTo(AlsaAddress source) = 0;
    // Whether the program's subscription to a source exists.
    [[nodiscard]] virtual bool listensTo(AlsaAddress source) = 0;
    virtual int stopListening(AlsaAddress source) = 0;
};

// Decides, from what the ALSA sequencer says, which sources the program
// listens to, which events are presses and which outputs come and go.
// Presses count only from the sources it subscribed to; a source that stops
// being one is unsubscribed. A renamed client's ports are looked at again.
// After the sequencer dropped events (its input overran, and with them
// perhaps announcements), every port is looked at again: a source whose
// subscription is gone is listened to anew, and an output that nothing
// plays on any more (the program's own output subscribes to the one it uses)
// is told gone and appeared, as it may be a device plugged back in at the
// same address. Problems go to the report as they happen.
class AlsaPortFollower {
public:
    // The events that the follower acts on.
    static constexpr int usedEvents[] = {alsa_events::note,         alsa_events::noteOn,    alsa_events::clientChange,
                                         alsa_events::clientExit,   alsa_events::portStart, alsa_events::portExit,
                                         alsa_events::portChange};
    // The types that the program's client lets through its event filter: the
    // sequencer drops all others (clock, active sensing...) before they fill
    // its input. A MIDI 2.0 keyboard's notes pass it as UMP events.
    static constexpr int filteredInEvents[] = {alsa_events::note,       alsa_events::noteOn,
                                               alsa_events::clientChange, alsa_events::clientExit,
                                               alsa_events::portStart,  alsa_events::portExit,
                                               alsa_events::portChange, alsa_events::umpBeforeConversion};

    AlsaPortFollower(AlsaSequencerCalls& sequencer, std::optional<std::string> configuredOutput, ProblemReport report);

    // Listens to the sources there now and learns the outputs, telling no one.
    void start();
    // Handles one event; true when what it hears changed (see hearing()).
    bool handle(const AlsaEvent& event, const MidiInputHandlers& handlers);
    // The sequencer dropped events: looks at every port again; true when
    // what it hears changed.
    bool overran(const MidiInputHandlers& handlers);

    // "Client:Port 20:0" for each source listened to.
    [[nodiscard]] std::vector<std::string> sources() const;
    // The sources heard and the program's own ports that JACK's bridges can
    // read, for the JACK side (see isJackSourceToListen).
    [[nodiscard]] AlsaHearing hearing() const;

private:
    // Looks at one port, new or changed; true when what it hears changed.
    // Tells handlers (when given) of an output that appeared or went.
    bool consider(const AlsaPortFacts& port, const MidiInputHandlers* handlers);
    bool listen(const AlsaPortFacts& port);
    void dropOutput(AlsaAddress address, const MidiInputHandlers* handlers);
    bool forget(AlsaAddress address, const MidiInputHandlers* handlers);
    // Looks at the ports concerned among `ports` and forgets the known ones
    // concerned that are not there; true when what it hears changed.
    bool lookAgain(const std::vector<AlsaPortFacts>& ports, const std::function<bool(AlsaAddress)>& concerned,
                   const MidiInputHandlers& handlers);
    void tell(const std::string& problem) const;

    AlsaSequencerCalls& sequencer_;
    std::optional<std::string> configuredOutput_;
    std::map<AlsaAddress, AlsaPortFacts> sources_;
    std::map<AlsaAddress, std::string> outputs_;
    std::map<AlsaAddress, AlsaPortFacts> ownPorts_; // see isOwnPortBridged
    ProblemReport report_;
};

} // namespace solvane
