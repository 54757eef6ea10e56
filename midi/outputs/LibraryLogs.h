// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace solvane {

// Missing sound hardware or a JACK server that does not run are ordinary
// situations for this program: the outputs and the input report them through
// their own results. These keep the libraries from printing them on stderr,
// and do nothing where the libraries are not used.
void silenceAlsaLog();
void silenceJackLog();

// True when the machine has no ALSA sequencer device, nor the node that has
// the system load one on demand. Opening the sequencer reads ALSA's whole
// configuration first (loading PulseAudio's hooks and their libraries) only
// to fail then: this is asked first.
[[nodiscard]] bool alsaSequencerMissing();

} // namespace solvane
