#pragma once

#include "midi/AlsaPortFollower.h"
#include "midi/MidiInputHandlers.h"
#include "midi/MidiPortRules.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace solvane {

// A client of the ALSA sequencer that listens to every source of notes, and
// follows the sequencer's announcements to listen to new sources and to see
// system outputs come and go; what it decides is AlsaPortFollower's. Used by
// one thread at a time.
class AlsaSequencerInput {
public:
    struct Opened {
        std::unique_ptr<AlsaSequencerInput> input;
        std::string error; // why there is none, e.g. no sequencer on this machine
    };
    // Opens a client named clientName and listens to the sources already
    // there; configuredOutput names the output that the user chose.
    [[nodiscard]] static Opened open(const std::string& clientName, std::optional<std::string> configuredOutput);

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
    [[nodiscard]] std::vector<AlsaPortFacts> heardSources() const;
    // What went wrong since the last call (a source that refused, lost events).
    [[nodiscard]] std::vector<std::string> takeProblems();

private:
    class Sequencer;
    AlsaSequencerInput(std::unique_ptr<Sequencer> sequencer, std::optional<std::string> configuredOutput);

    std::unique_ptr<Sequencer> sequencer_;
    AlsaPortFollower follower_;
    std::vector<std::string> problems_;
};

} // namespace solvane
