#pragma once

namespace solvane {

// Stops the ALSA library from printing its errors on stderr. Missing sound
// hardware is an ordinary situation for this program: the outputs report it
// through their own results. Does nothing where ALSA is not used.
void silenceAlsaLog();

// True when the machine has no ALSA sequencer device, nor the node that has
// the system load one on demand. Opening the sequencer reads ALSA's whole
// configuration first (loading PulseAudio's hooks and their libraries) only
// to fail then: this is asked first.
[[nodiscard]] bool alsaSequencerMissing();

} // namespace solvane
