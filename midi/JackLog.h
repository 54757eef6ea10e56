#pragma once

namespace solvane {

// Stops the JACK library from printing on stderr. A JACK server that does not
// run is an ordinary situation for this program: the MIDI input reports it
// through its own problems. Does nothing where JACK is not used.
void silenceJackLog();

} // namespace solvane
