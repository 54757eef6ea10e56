#include "midi/MidiPortRules.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string_view>

namespace solvane {
namespace {

// A USB keyboard as ALSA shows it: a source and a destination.
AlsaPortFacts usbKeyboard()
{
    AlsaPortFacts port;
    port.client = 24;
    port.port = 0;
    port.clientName = "Digital Piano";
    port.portName = "Digital Piano MIDI 1";
    port.readableBySubscription = true;
    port.writableBySubscription = true;
    port.carriesMidi = true;
    return port;
}

struct AlsaCase {
    std::string_view name;
    AlsaPortFacts port;
    bool source;
    bool output;

    friend void PrintTo(const AlsaCase& row, std::ostream* out) { *out << row.name; }
};

AlsaCase alsaCase(std::string_view name, bool source, bool output, void (*change)(AlsaPortFacts&))
{
    AlsaPortFacts port = usbKeyboard();
    change(port);
    return {name, port, source, output};
}

class AlsaPortRulesTest : public ::testing::TestWithParam<AlsaCase> {};

TEST_P(AlsaPortRulesTest, SourcesAndOutputs)
{
    EXPECT_EQ(isAlsaSourceToListen(GetParam().port), GetParam().source);
    EXPECT_EQ(isAlsaSystemOutput(GetParam().port), GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    Ports, AlsaPortRulesTest,
    ::testing::Values(
        alsaCase("UsbKeyboard", true, true, [](AlsaPortFacts&) {}),
        alsaCase("KeyboardWithoutSound", true, false, [](AlsaPortFacts& p) { p.writableBySubscription = false; }),
        alsaCase("SoftwareSynthesizer", false, true, [](AlsaPortFacts& p) {
            p.clientName = "FLUID Synth (4121)";
            p.readableBySubscription = false;
        }),
        alsaCase("MidiThrough", false, false, [](AlsaPortFacts& p) {
            p.client = 14;
            p.clientName = "Midi Through";
            p.portName = "Midi Through Port-0";
        }),
        alsaCase("AnnouncePort", false, false, [](AlsaPortFacts& p) {
            p.client = 0;
            p.port = 1;
            p.clientName = "System";
            p.portName = "Announce";
        }),
        alsaCase("ThisProgramsOwnOutput", false, false, [](AlsaPortFacts& p) {
            p.clientName = "Solvane";
            p.ofThisProgram = true;
        }),
        alsaCase("HiddenPort", false, false, [](AlsaPortFacts& p) { p.hidden = true; }),
        alsaCase("NotAMidiPort", false, false, [](AlsaPortFacts& p) { p.carriesMidi = false; }),
        alsaCase("ReadableOnlyByItsOwner", false, true, [](AlsaPortFacts& p) { p.readableBySubscription = false; })),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AlsaPortName, AsRtMidiListsIt)
{
    EXPECT_EQ(alsaPortName(usbKeyboard()), "Digital Piano:Digital Piano MIDI 1 24:0");
}

struct JackCase {
    std::string_view name;
    JackPortFacts port;
    bool listenedAlone;     // only JACK is listened to
    bool listenedWithAlsa;  // the ALSA sequencer is listened to as well

    friend void PrintTo(const JackCase& row, std::ostream* out) { *out << row.name; }
};

class JackPortRulesTest : public ::testing::TestWithParam<JackCase> {};

TEST_P(JackPortRulesTest, Sources)
{
    EXPECT_EQ(isJackSourceToListen(GetParam().port, false), GetParam().listenedAlone);
    EXPECT_EQ(isJackSourceToListen(GetParam().port, true), GetParam().listenedWithAlsa);
}

INSTANTIATE_TEST_SUITE_P(
    Ports, JackPortRulesTest,
    ::testing::Values(
        JackCase{"VirtualKeyboard", {"vmpk:out", {}, true, false, false}, true, true},
        JackCase{"HardwareThroughJacksDriver", {"system:midi_capture_1", {"alsa_pcm:Piano/midi_capture_1"}, true, true, false},
                 true, false},
        JackCase{"AlsaBridge", {"a2j:Piano [24] (capture): Piano MIDI 1", {}, true, false, false}, true, false},
        JackCase{"MidiThroughByName", {"a2j:Midi Through [14] (capture): Midi Through Port-0", {}, true, false, false},
                 false, false},
        JackCase{"MidiThroughByAlias", {"system:midi_capture_2", {"alsa_pcm:Midi-Through/midi_capture_1"}, true, true, false},
                 false, false},
        JackCase{"ADestination", {"fluidsynth:midi_00", {}, false, false, false}, false, false},
        JackCase{"TheInputsOwnPort", {"Solvane input:input", {}, true, false, true}, false, false}),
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
