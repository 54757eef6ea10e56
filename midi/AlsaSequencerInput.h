#pragma once

#include "midi/MidiInputHandlers.h"
#include "midi/MidiMessageFilter.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace solvane {

// A client of the ALSA sequencer that listens to every source of notes, and
// follows the sequencer's announcements to listen to new sources and to see
// system outputs come and go. Used by one thread at a time.
class AlsaSequencerInput {
public:
    struct Opened {
        std::unique_ptr<AlsaSequencerInput> input;
        std::string error; // why there is none, e.g. no sequencer on this machine
    };
    // Opens a client named clientName and listens to the sources already there.
    [[nodiscard]] static Opened open(const std::string& clientName);

    ~AlsaSequencerInput();
    AlsaSequencerInput(const AlsaSequencerInput&) = delete;
    AlsaSequencerInput& operator=(const AlsaSequencerInput&) = delete;

    // File descriptors that become readable when events wait.
    [[nodiscard]] std::vector<int> descriptors() const;

    // Handles every waiting event: presses go to handlers.notePressed, outputs
    // that appear or go to handlers.outputChanged. True when the sources
    // listened to changed.
    bool readEvents(const MidiInputHandlers& handlers);

    [[nodiscard]] std::vector<std::string> sources() const;
    // What went wrong since the last call (a source that refused, lost events).
    [[nodiscard]] std::vector<std::string> takeProblems();

private:
    struct Sequencer;
    explicit AlsaSequencerInput(std::unique_ptr<Sequencer> sequencer);

    using Address = std::pair<int, int>; // client, port
    void listenToAll();
    // Looks at one port, new or changed; true when the sources listened to
    // changed. Tells handlers (when given) of an output that appeared or went.
    bool consider(int client, int port, const MidiInputHandlers* handlers);
    bool forget(const Address& address, const MidiInputHandlers& handlers);
    bool forgetClient(int client, const MidiInputHandlers& handlers);

    std::unique_ptr<Sequencer> sequencer_;
    MidiMessageFilter filter_;
    std::map<Address, std::string> sources_;
    std::map<Address, std::string> outputs_;
    std::vector<std::string> problems_;
};

} // namespace solvane
