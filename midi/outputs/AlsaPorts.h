// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "midi/keyboard/AlsaPortFollower.h"
#include "midi/MidiPortRules.h"

#include <alsa/asoundlib.h>

#include <optional>
#include <string>
#include <vector>

namespace solvane {

// The ALSA sequencer's ports as the rules of MidiPortRules read them.

// Every port there is now; ownClient is the asking program's client.
[[nodiscard]] std::vector<AlsaPortFacts> alsaPortsOf(snd_seq_t& sequencer, int ownClient);
// One port; nothing when it is gone.
[[nodiscard]] std::optional<AlsaPortFacts> alsaPortOf(snd_seq_t& sequencer, AlsaAddress address, int ownClient);

struct AlsaPortListing {
    std::vector<AlsaPortFacts> ports;
    std::string error; // why the sequencer could not be asked
};

// The sound module's one client of the sequencer for listing its ports and
// probing it, opened at the first look and kept, with no port of its own.
// Used by one thread at a time.
class AlsaLookout {
public:
    AlsaLookout() = default;
    ~AlsaLookout();
    AlsaLookout(const AlsaLookout&) = delete;
    AlsaLookout& operator=(const AlsaLookout&) = delete;

    [[nodiscard]] AlsaPortListing ports();

private:
    snd_seq_t* sequencer_ = nullptr;
};

} // namespace solvane
