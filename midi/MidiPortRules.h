// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Configuration.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace solvane {

// Which ports of the MIDI systems the input listens to, and which ALSA ports
// are system outputs, decided from what the systems say about a port.

// The ALSA sequencer's capability and type bits (alsa-lib's include/seq.h,
// the kernel's include/uapi/sound/asequencer.h), for the rules below; the
// sequencer's own code checks that they are the library's.
namespace alsa_bits {
inline constexpr unsigned int capRead = 1U << 0;
inline constexpr unsigned int capWrite = 1U << 1;
inline constexpr unsigned int capSubscribeRead = 1U << 5;
inline constexpr unsigned int capSubscribeWrite = 1U << 6;
inline constexpr unsigned int capNoExport = 1U << 7;
inline constexpr unsigned int typeMidiGeneric = 1U << 1;
inline constexpr unsigned int typeSynth = 1U << 10;
inline constexpr unsigned int typeDirectSample = 1U << 11;
inline constexpr unsigned int typeSample = 1U << 12;
inline constexpr unsigned int typeHardware = 1U << 16;
inline constexpr unsigned int typeSynthesizer = 1U << 18;
inline constexpr unsigned int typeApplication = 1U << 20;
} // namespace alsa_bits

// An ALSA sequencer port as the sequencer describes it: its capability and
// type bits are the sequencer's own (SND_SEQ_PORT_CAP_*, SND_SEQ_PORT_TYPE_*).
struct AlsaPortFacts {
    int client = 0;
    int port = 0;
    std::string clientName;
    std::string portName;
    unsigned int capability = 0;
    unsigned int type = 0;
    int card = -1;              // the sound card of a kernel client, -1 for a program's
    bool ofThisProgram = false; // its client runs in this process
    int writers = 0;            // subscriptions that deliver to it (the sequencer's write_use)
};

// A source of notes: readable by subscription and of a MIDI type; not the
// system client's announce or timer port, not "Midi Through", not one of the
// program's own ports (its MIDI output would otherwise be heard as a
// keyboard), not a MIDI 2.0 endpoint port (its groups are heard through their
// own ports, each key once).
[[nodiscard]] bool isAlsaSourceToListen(const AlsaPortFacts& port);

// True for ALSA's "Midi Through", under any of its names: it makes no sound
// of its own and only passes messages on to whoever listens.
[[nodiscard]] bool namesMidiThrough(std::string_view name);

// A port whose type says that it makes sound (a synthesizer, a sound card's
// wavetable). A hardware MIDI port does not: a USB controller keyboard has
// the same type as a digital piano.
[[nodiscard]] bool alsaPortSounds(const AlsaPortFacts& port);

// The output that the user named: the part of a port's name set as
// [son] sortie= in the settings file, or in SOLVANE_SORTIE_MIDI.
inline constexpr SettingName configuredOutputSetting{"son", "sortie", "SOLVANE_SORTIE_MIDI"};

// True when an output's name holds the configured part.
[[nodiscard]] bool namesConfiguredOutput(std::string_view outputName, const std::optional<std::string>& configured);
// True when the port's name (alsaPortName) holds the configured part.
[[nodiscard]] bool isConfiguredOutput(const AlsaPortFacts& port, const std::optional<std::string>& configured);

// A destination that the program plays on: writable by subscription, of a
// MIDI type, and either sounding (alsaPortSounds) or the configured output;
// never "Midi Through" nor the program's own ports.
[[nodiscard]] bool isAlsaSystemOutput(const AlsaPortFacts& port, const std::optional<std::string>& configured);

// The names of the system outputs among ports, the configured ones first,
// in the order given otherwise.
[[nodiscard]] std::vector<std::string> alsaSystemOutputNames(const std::vector<AlsaPortFacts>& ports,
                                                             const std::optional<std::string>& configured);

// A destination of another program or device, of a MIDI type, that a
// program can play on by subscription, sounding or not.
[[nodiscard]] bool isAlsaDestination(const AlsaPortFacts& port);

// "Client:Port 128:0", the name that RtMidi lists an ALSA port under.
[[nodiscard]] std::string alsaPortName(const AlsaPortFacts& port);

struct JackPortFacts {
    std::string name; // "client:port"
    std::vector<std::string> aliases;
    bool midiSource = false; // a MIDI port that is an output of its client
    bool physical = false;   // stands for hardware, through one of JACK's own drivers
    bool ofThisInput = false;
};

// What the ALSA side hears, for the JACK side to leave out what it bridges.
struct AlsaHearing {
    bool listened = false;               // the ALSA sequencer is listened to
    std::vector<AlsaPortFacts> sources;  // the sources it hears now
    std::vector<AlsaPortFacts> ownPorts; // the program's own ports that a bridge can read (its MIDI output)
};

// A port of the program that JACK's bridges of the ALSA sequencer can read:
// its MIDI output, whose notes would come back as presses.
[[nodiscard]] bool isOwnPortBridged(const AlsaPortFacts& port);

// A source of notes. A JACK port that bridges an ALSA port is heard only when
// the ALSA side cannot hear that port itself, or each key would be heard
// twice: the ports of the "a2j" bridge are left out while ALSA is listened
// to, and so is a port whose name or alias names a source that ALSA hears. A
// port of JACK's raw MIDI driver holds its device, which the sequencer then
// cannot open: it is listened to. The program's own output, under any
// bridge, is never a source. The names the bridges give (each with the
// source that makes it):
//   jack2 linux/alsa/alsa_seqmidi.c, port_create(), for a readable ALSA port:
//     the aliases "alsa_pcm:CLIENT/midi_playback_PORT+1" and
//     "CLIENT:midi/playback_PORT+1", every character but letters, digits and
//     "/_:()" turned into '-';
//   jack2 linux/alsa/alsa_rawmidi.c, midi_port_init(): the alias
//     "in-hw-CARD-DEVICE-SUBDEVICE-NAME", every non-alphanumeric a '-';
//   a2jmidid port.c, a2j_port_create(): the port "a2j:CLIENT (capture): PORT",
//     or "a2j:CLIENT [ID] (capture): PORT" in its later versions, every
//     character but letters, digits and "():" turned into a space.
[[nodiscard]] bool isJackSourceToListen(const JackPortFacts& port, const AlsaHearing& alsa);

// A file that JACK 2 makes in its folder (/dev/shm) could be a server's
// socket ("jack_default_1000_0"; clients of a running server make the same
// shape). Not its semaphores ("jack_sem."), shared memory ("jack-") or
// metadata folder ("jack_db-"), which even a client that finds no server makes.
[[nodiscard]] bool mayBeJackServerSocket(std::string_view fileName);

// True when the machine has no ALSA sequencer device, nor the node that has
// the system load one on demand (always false where there is no ALSA).
// Opening the sequencer reads ALSA's whole configuration first (loading
// PulseAudio's hooks and their libraries) only to fail then: this is asked first.
[[nodiscard]] bool alsaSequencerMissing();
inline constexpr std::string_view noAlsaSequencer = "il n'y a pas de séquenceur ALSA sur cette machine";

// Where JACK 2 puts its servers' sockets.
inline constexpr const char* jackServerFolder = "/dev/shm";
// True when jackServerFolder holds what may be a server's socket, or cannot
// be read (then trying to reach a server tells more).
[[nodiscard]] bool jackServerSocketPresent();

} // namespace solvane
