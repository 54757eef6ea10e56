// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/MidiPortRules.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace solvane {
namespace {

// Ports as the ALSA sequencer describes them, with the capability and type
// bits that their owners give them, as literal numbers:
//   capability: READ 0x1, WRITE 0x2, SYNC_READ 0x4, SYNC_WRITE 0x8, DUPLEX 0x10,
//     SUBS_READ 0x20, SUBS_WRITE 0x40, NO_EXPORT 0x80, UMP_ENDPOINT 0x200;
//   type: MIDI_GENERIC 0x2, MIDI_GM 0x4, MIDI_UMP 0x80, HARDWARE 0x10000,
//     SOFTWARE 0x20000, SYNTHESIZER 0x40000, PORT 0x80000, APPLICATION 0x100000
//   (the kernel's include/uapi/sound/asequencer.h, alsa-lib's include/seq.h).
// Where each port's numbers come from:
//   USB MIDI ports: sound/core/seq/seq_midi.c, snd_seq_midisynth_probe(): READ,
//     SYNC_READ and SUBS_READ when the device has an IN jack, WRITE, SYNC_WRITE
//     and SUBS_WRITE when it has an OUT jack, DUPLEX with both; the type is
//     MIDI_GENERIC | HARDWARE | PORT for every device (sound/usb/midi.c changes
//     it only for a few known models).
//   MIDI 2.0: sound/core/seq/seq_ump_client.c, create_ump_endpoint_port() for
//     the endpoint (port 0, UMP_ENDPOINT, type MIDI_UMP | HARDWARE | PORT) and
//     fill_port_info() for each group (type MIDI_GENERIC | MIDI_UMP | HARDWARE | PORT).
//   "Midi Through": sound/core/seq/seq_dummy.c, create_port().
//   System announce port: sound/core/seq/seq_system.c (READ | SUBS_READ, type 0).
//   FluidSynth: src/drivers/fluid_alsa.c, new_fluid_alsa_seq_driver().
//   TiMidity++: interface/alsaseq_c.c, alsa_create_port().
//   PipeWire: spa/plugins/alsa/alsa-seq.c, seq_init().
//   The program's own input port: midi/keyboard/MidiKeyboardInput.cpp.
AlsaPortFacts alsaPort(int client, int port, std::string clientName, std::string portName, unsigned int capability,
                       unsigned int type, int card = -1)
{
    AlsaPortFacts facts;
    facts.client = client;
    facts.port = port;
    facts.clientName = std::move(clientName);
    facts.portName = std::move(portName);
    facts.capability = capability;
    facts.type = type;
    facts.card = card;
    return facts;
}

AlsaPortFacts controllerWithoutOutJack()
{
    return alsaPort(24, 0, "Keystation 49", "Keystation 49 MIDI 1", 0x25, 0x90002, 1);
}
AlsaPortFacts controllerWithOutJack()
{
    return alsaPort(24, 0, "Arturia MiniLab mkII", "Arturia MiniLab mkII MIDI 1", 0x7F, 0x90002, 1);
}
AlsaPortFacts digitalPiano()
{
    return alsaPort(28, 0, "Digital Piano", "Digital Piano MIDI 1", 0x7F, 0x90002, 2);
}
AlsaPortFacts fluidSynth()
{
    return alsaPort(128, 0, "FLUID Synth (4121)", "Synth input port (4121:0)", 0x42, 0x140006);
}
AlsaPortFacts timidity()
{
    return alsaPort(129, 0, "TiMidity", "TiMidity port 0", 0x42, 0x2);
}

AlsaPortFacts ofThisProgram(AlsaPortFacts port)
{
    port.ofThisProgram = true;
    return port;
}

struct AlsaCase {
    std::string_view name;
    AlsaPortFacts port;
    bool source;
    bool output;            // nothing configured
    bool outputWhenChosen;  // the port's client name configured as the output

    friend void PrintTo(const AlsaCase& row, std::ostream* out) { *out << row.name; }
};

class AlsaPortRulesTest : public ::testing::TestWithParam<AlsaCase> {};

TEST_P(AlsaPortRulesTest, SourcesAndOutputs)
{
    const AlsaPortFacts& port = GetParam().port;
    EXPECT_EQ(isAlsaSourceToListen(port), GetParam().source);
    EXPECT_EQ(isAlsaSystemOutput(port, std::nullopt), GetParam().output);
    EXPECT_EQ(isAlsaSystemOutput(port, port.clientName), GetParam().outputWhenChosen);
}

INSTANTIATE_TEST_SUITE_P(
    Ports, AlsaPortRulesTest,
    ::testing::Values(
        AlsaCase{"UsbControllerWithoutOutJack", controllerWithoutOutJack(), true, false, false},
        AlsaCase{"UsbControllerWithOutJackMakesNoSound", controllerWithOutJack(), true, false, true},
        AlsaCase{"DigitalPianoSoundsOnlyWhenChosen", digitalPiano(), true, false, true},
        AlsaCase{"FluidSynth", fluidSynth(), false, true, true},
        AlsaCase{"TiMidityIsOfAPlainMidiType", timidity(), false, false, true},
        AlsaCase{"Midi2EndpointCarriesEveryGroup", alsaPort(32, 0, "Keystage", "MIDI 2.0", 0x27F, 0x90080, 3), false,
                 false, false},
        AlsaCase{"Midi2Group", alsaPort(32, 1, "Keystage", "Group 1 (Keystage)", 0x7F, 0x90082, 3), true, false, true},
        AlsaCase{"PipeWireTakesNoSubscription", alsaPort(142, 0, "PipeWire-System", "input", 0x03, 0x2), false, false,
                 false},
        AlsaCase{"MidiThrough", alsaPort(14, 0, "Midi Through", "Midi Through Port-0", 0x63, 0xA0002, 0), false, false,
                 false},
        AlsaCase{"AnnouncePort", alsaPort(0, 1, "System", "Announce", 0x21, 0x0), false, false, false},
        AlsaCase{"TheInputsOwnPort", ofThisProgram(alsaPort(130, 0, "Solvane input", "Solvane input", 0x82, 0x100002)),
                 false, false, false},
        AlsaCase{"TheProgramsOwnOutput", ofThisProgram(alsaPort(131, 0, "Solvane", "Solvane output", 0x21, 0x100002)),
                 false, false, false},
        AlsaCase{"ASynthesizerOfAnotherProcessOfThisProgram", ofThisProgram(fluidSynth()), false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AlsaPortName, AsRtMidiListsIt)
{
    EXPECT_EQ(alsaPortName(digitalPiano()), "Digital Piano:Digital Piano MIDI 1 28:0");
}

TEST(AlsaSystemOutputs, TheConfiguredOutputComesFirstAndASilentControllerNever)
{
    const std::vector<AlsaPortFacts> ports{controllerWithOutJack(), fluidSynth(), digitalPiano(), timidity()};
    const std::string fluid = alsaPortName(fluidSynth());
    const std::string piano = alsaPortName(digitalPiano());

    EXPECT_EQ(alsaSystemOutputNames(ports, std::nullopt), std::vector<std::string>{fluid});
    EXPECT_EQ(alsaSystemOutputNames(ports, std::string("Piano MIDI")), (std::vector<std::string>{piano, fluid}));
    EXPECT_EQ(alsaSystemOutputNames(ports, std::string("Grand piano")), std::vector<std::string>{fluid})
        << "a configured output that is not there chooses nothing";
    EXPECT_TRUE(alsaSystemOutputNames({controllerWithOutJack()}, std::nullopt).empty())
        << "the built-in synthesizer plays";
}

// What the ALSA side hears while the JACK ports are decided.
AlsaHearing alsaHearing(std::vector<AlsaPortFacts> sources)
{
    return {true, std::move(sources), {}};
}

struct JackCase {
    std::string_view name;
    JackPortFacts port;
    AlsaHearing alsa;
    bool listened;

    friend void PrintTo(const JackCase& row, std::ostream* out) { *out << row.name; }
};

class JackPortRulesTest : public ::testing::TestWithParam<JackCase> {};

TEST_P(JackPortRulesTest, Sources)
{
    EXPECT_EQ(isJackSourceToListen(GetParam().port, GetParam().alsa), GetParam().listened);
}

// JACK's bridged MIDI sources are named "system:midi_capture_N" and carry the
// ALSA port in their aliases: jack2's linux/alsa/alsa_seqmidi.c port_create()
// for its sequencer driver (jackd -X seq) gives a readable ALSA port, whose
// type it reads, the aliases "alsa_pcm:CLIENT/midi_playback_PORT+1" and
// "CLIENT:midi/playback_PORT+1" (every character but letters, digits and
// "/_:()" a '-'), physical only when the ALSA type says hardware;
// linux/alsa/alsa_rawmidi.c midi_port_init() ("in hw:CARD,DEVICE,SUBDEVICE
// NAME", every non-alphanumeric a '-') for its raw driver, which opens the
// card's device itself: the kernel then refuses the sequencer a second
// opening of the input (sound/core/rawmidi.c, assign_substream(), -EAGAIN),
// so ALSA hears nothing of that device. a2jmidid's port.c a2j_port_create()
// names its port "CLIENT [ID] (capture): PORT" in its client "a2j".
const JackPortFacts pianoThroughJacksSequencerDriver{
    "system:midi_capture_1", {"alsa_pcm:Digital-Piano/midi_playback_1", "Digital-Piano:midi/playback_1"}, true, true,
    false};
const JackPortFacts pianoThroughJacksRawDriver{
    "system:midi_capture_1", {"in-hw-2-0-0-Digital-Piano-MIDI-1"}, true, true, false};
// A program's ALSA port is not physical for the sequencer driver.
const AlsaPortFacts virtualKeyboard = alsaPort(129, 0, "VMPK Output", "out", 0x21, 0x100002);
const JackPortFacts virtualKeyboardThroughJacksSequencerDriver{
    "system:midi_capture_2", {"alsa_pcm:VMPK-Output/midi_playback_1", "VMPK-Output:midi/playback_1"}, true, false,
    false};
// The program's output as RtMidi makes it (READ | SUBS_READ, MIDI_GENERIC | APPLICATION).
const AlsaPortFacts programsOutput = ofThisProgram(alsaPort(131, 0, "Solvane", "Solvane output", 0x21, 0x100002));
const JackPortFacts programsOutputThroughJacksSequencerDriver{
    "system:midi_capture_3", {"alsa_pcm:Solvane/midi_playback_1", "Solvane:midi/playback_1"}, true, false, false};
const JackPortFacts programsOutputThroughA2j{"a2j:Solvane [131] (capture): Solvane output", {}, true, false, false};

// What the ALSA side hears, and the program's output that it sees.
AlsaHearing alsaHearingWithOutput(std::vector<AlsaPortFacts> sources)
{
    return {true, std::move(sources), {programsOutput}};
}

INSTANTIATE_TEST_SUITE_P(
    Ports, JackPortRulesTest,
    ::testing::Values(
        JackCase{"VirtualKeyboardAlone", {"vmpk:out", {}, true, false, false}, {}, true},
        JackCase{"VirtualKeyboardWithAlsa", {"vmpk:out", {}, true, false, false}, alsaHearing({digitalPiano()}), true},
        JackCase{"SequencerDriverPortOfAPianoThatAlsaHears", pianoThroughJacksSequencerDriver,
                 alsaHearing({digitalPiano()}), false},
        JackCase{"SequencerDriverPortOfAPianoThatAlsaDoesNotHear", pianoThroughJacksSequencerDriver,
                 alsaHearing({controllerWithoutOutJack()}), true},
        JackCase{"SequencerDriverPortWithoutAlsa", pianoThroughJacksSequencerDriver, {}, true},
        JackCase{"RawDriverHoldsThePianoThatAlsaCannotOpen", pianoThroughJacksRawDriver,
                 alsaHearing({controllerWithoutOutJack()}), true},
        JackCase{"RawDriverPortOfAPianoThatAlsaHears", pianoThroughJacksRawDriver, alsaHearing({digitalPiano()}), false},
        JackCase{"SequencerDriverPortOfASoftwareSourceThatAlsaHears", virtualKeyboardThroughJacksSequencerDriver,
                 alsaHearing({virtualKeyboard}), false},
        JackCase{"SequencerDriverPortOfASoftwareSourceThatAlsaDoesNotHear", virtualKeyboardThroughJacksSequencerDriver,
                 alsaHearing({digitalPiano()}), true},
        JackCase{"TheProgramsOutputThroughTheSequencerDriver", programsOutputThroughJacksSequencerDriver,
                 alsaHearingWithOutput({digitalPiano()}), false},
        JackCase{"TheProgramsOutputThroughTheSequencerDriverWhileAlsaIsNotListened",
                 programsOutputThroughJacksSequencerDriver, AlsaHearing{false, {}, {programsOutput}}, false},
        JackCase{"TheProgramsOutputThroughA2jWhileAlsaIsNotListened", programsOutputThroughA2j,
                 AlsaHearing{false, {}, {programsOutput}}, false},
        JackCase{"AnotherProgramsOutputThroughTheSequencerDriver", virtualKeyboardThroughJacksSequencerDriver,
                 alsaHearingWithOutput({digitalPiano()}), true},
        JackCase{"AlsaBridge", {"a2j:Piano [24] (capture): Piano MIDI 1", {}, true, false, false}, alsaHearing({}), false},
        JackCase{"AlsaBridgeAlone", {"a2j:Piano [24] (capture): Piano MIDI 1", {}, true, false, false}, {}, true},
        JackCase{"MidiThroughByName", {"a2j:Midi Through [14] (capture): Midi Through Port-0", {}, true, false, false},
                 {}, false},
        JackCase{"MidiThroughByAlias",
                 {"system:midi_capture_2", {"alsa_pcm:Midi-Through/midi_playback_1"}, true, true, false}, {}, false},
        JackCase{"ADestination", {"fluidsynth:midi_00", {}, false, false, false}, {}, false},
        JackCase{"TheInputsOwnPort", {"Solvane input:input", {}, true, false, true}, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct JackFileCase {
    std::string_view name;
    std::string_view file;
    bool socket;

    friend void PrintTo(const JackFileCase& row, std::ostream* out) { *out << row.name; }
};

class JackServerSocketTest : public ::testing::TestWithParam<JackFileCase> {};

TEST_P(JackServerSocketTest, OnlySocketShapedFilesMayMeanAServer)
{
    EXPECT_EQ(mayBeJackServerSocket(GetParam().file), GetParam().socket);
}

INSTANTIATE_TEST_SUITE_P(
    Files, JackServerSocketTest,
    ::testing::Values(JackFileCase{"DefaultServer", "jack_default_1000_0", true},
                      JackFileCase{"NamedServer", "jack_studio-2_0_0", true},
                      JackFileCase{"ClientOfARunningServer", "jack_Solvane input_1000_0", true},
                      JackFileCase{"Semaphore", "jack_sem.1000_default_system", false},
                      JackFileCase{"SharedMemory", "jack-1000-0", false},
                      JackFileCase{"Registry", "jack-shm-registry", false},
                      JackFileCase{"MetadataFolder", "jack_db-1000", false},
                      JackFileCase{"SoundServer", "pulse-shm-2718281828", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace solvane
