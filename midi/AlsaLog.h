#pragma once

namespace solvane {

// Stops the ALSA library from printing its errors on stderr. Missing sound
// hardware is an ordinary situation for this program: the outputs report it
// through their own results. Does nothing where ALSA is not used.
void silenceAlsaLog();

} // namespace solvane
