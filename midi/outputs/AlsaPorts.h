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
// Asks the sequencer through a client of its own, closed again.
[[nodiscard]] AlsaPortListing listAlsaPorts();

} // namespace solvane
