#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace solvane {

// Which ports of the MIDI systems the input listens to, and which ALSA ports
// are system outputs, decided from what the systems say about a port.

struct AlsaPortFacts {
    int client = 0;
    int port = 0;
    std::string clientName;
    std::string portName;
    bool readableBySubscription = false; // READ and SUBS_READ: others may listen to it
    bool writableBySubscription = false; // WRITE and SUBS_WRITE: others may send to it
    bool hidden = false;                 // NO_EXPORT: only its owner connects it
    bool carriesMidi = false;            // of a MIDI, synthesizer or application type
    bool ofThisProgram = false;          // its client runs in this process
};

// A source of notes: not the system client's announce or timer port, not
// "Midi Through", not one of the program's own ports (its MIDI output would
// otherwise be heard as a keyboard).
[[nodiscard]] bool isAlsaSourceToListen(const AlsaPortFacts& port);

// A destination that could make sound, as RtMidiPort::soundingOutputs()
// counts them ("Midi Through" makes none), other than the program's own ports.
[[nodiscard]] bool isAlsaSystemOutput(const AlsaPortFacts& port);

// "Client:Port 128:0", the name that RtMidi lists an ALSA port under.
[[nodiscard]] std::string alsaPortName(const AlsaPortFacts& port);

struct JackPortFacts {
    std::string name; // "client:port"
    std::vector<std::string> aliases;
    bool midiSource = false; // a MIDI port that is an output of its client
    bool physical = false;   // stands for hardware, through JACK's own driver
    bool ofThisInput = false;
};

// A source of notes. When the ALSA sequencer is listened to as well, the
// JACK ports that only bridge ALSA ports (JACK's physical MIDI ports, the
// ports of the "a2j" bridge) are left out, or each key would be heard twice.
[[nodiscard]] bool isJackSourceToListen(const JackPortFacts& port, bool alsaListened);

// A file that JACK 2 makes in its folder (/dev/shm) could be a server's
// socket ("jack_default_1000_0"; clients of a running server make the same
// shape). Not its semaphores ("jack_sem."), shared memory ("jack-") or
// metadata folder ("jack_db-"), which even a client that finds no server makes.
[[nodiscard]] bool mayBeJackServerSocket(std::string_view fileName);

} // namespace solvane
