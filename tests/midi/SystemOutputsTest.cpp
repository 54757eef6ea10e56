/*
 * Tests which output gets played on: system MIDI outputs that sound come first, and the built-in
 * synthesizer serves where there are none. Two tests run against the real machine, so they compare
 * with what SystemOutputs itself reports, and one skips where an ALSA sequencer exists. The choice
 * itself is tested with FakeProbes, which answers from a described machine and notes down the
 * calls made on it. The test reads those calls afterwards to see that nothing was listed, opened
 * or made more often than needed.
 */
#include "midi/RtMidiPort.h"
#include "midi/SystemOutputs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>
#include <vector>

namespace solvane {
namespace {

struct PortNameCase {
    std::string_view name;
    std::string_view portName;
    bool sounding;

    friend void PrintTo(const PortNameCase& row, std::ostream* out) { *out << row.name; }
};

class SoundingOutputTest : public ::testing::TestWithParam<PortNameCase> {};

TEST_P(SoundingOutputTest, OnlyMidiThroughIsLeftOut)
{
    EXPECT_EQ(isSoundingOutput(GetParam().portName), GetParam().sounding);
}

// The word Midi in a name is not enough to leave it out: the USB interface "USB Midi:USB Midi MIDI
// 1 24:0" sounds, while ALSA's Midi Through, which just passes messages on between clients, does
// not.
INSTANTIATE_TEST_SUITE_P(
    AlsaAndWindowsNames, SoundingOutputTest,
    ::testing::Values(PortNameCase{"AlsaMidiThrough", "Midi Through:Midi Through Port-0 14:0", false},
                      PortNameCase{"FluidSynthServer", "FLUID Synth (4121):Synth input port (4121:0) 128:0", true},
                      PortNameCase{"Timidity", "TiMidity:TiMidity port 0 128:0", true},
                      PortNameCase{"UsbInterface", "USB Midi:USB Midi MIDI 1 24:0", true},
                      PortNameCase{"WindowsWavetable", "Microsoft GS Wavetable Synth 0", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SystemOutputsTest, WithoutSoundHardwareThereIsNoSystemOutputAndNoThrow)
{
    if (std::filesystem::exists("/dev/snd/seq"))
        GTEST_SKIP() << "this machine has an ALSA sequencer";
    SystemOutputs outputs;

    // Not a possible count, so a throw in deviceCount() also fails the comparison below instead of
    // passing by chance as 0.
    int count = -1;
    EXPECT_NO_THROW(count = outputs.deviceCount());
    EXPECT_TRUE(outputs.systemOutputNames().empty());
    EXPECT_EQ(count, outputs.builtInSynthesizerUsable() ? 1 : 0);
    ASSERT_FALSE(outputs.problems().empty());
    EXPECT_NE(outputs.problems().front().find("ALSA sequencer"), std::string::npos) << outputs.problems().front();
}

TEST(SystemOutputsTest, BuiltInSynthesizerWithoutSoundFontIsNoDevice)
{
    const std::string path = (std::filesystem::path(::testing::TempDir()) / "no_such_soundfont.sf2").string();
    SystemOutputs outputs(std::make_unique<MachineProbes>(path));

    EXPECT_FALSE(outputs.builtInSynthesizerUsable());
    EXPECT_EQ(outputs.deviceCount(), static_cast<int>(outputs.systemOutputNames().size()));
    // Looks through the whole list, because this machine may have other problems to tell, such as
    // a sequencer that cannot be opened, and they may come first.
    bool explained = false;
    for (const std::string& problem : outputs.problems())
        explained = explained || problem.find(path) != std::string::npos;
    EXPECT_TRUE(explained);
}

// A machine as the probes see it: its sounding MIDI outputs and whether each
// opens, and whether the built-in synthesizer can be made.
class FakeProbes final : public OutputProbes {
public:
    struct Machine {
        std::vector<std::string> systemOutputs;
        std::string listingError;
        bool systemOutputsOpen = true;
        bool synthesizerWorks = true;
    };

    // calls is kept by reference: the probes move into SystemOutputs, and the test can still read
    // the list. The vector has to outlive them.
    FakeProbes(Machine machine, std::vector<std::string>& calls)
        : machine_(std::move(machine))
        , calls_(calls)
    {
    }

    Listing soundingSystemOutputs() override
    {
        calls_.push_back("list");
        return {machine_.systemOutputs, machine_.listingError};
    }
    Made openSystemOutput(const std::string& name) override
    {
        calls_.push_back("open " + name);
        if (!machine_.systemOutputsOpen)
            return {nullptr, "the port is busy"};
        return {std::make_unique<NamedPort>(name), {}};
    }
    Made makeBuiltInSynthesizer() override
    {
        calls_.push_back("synthesizer");
        if (!machine_.synthesizerWorks)
            return {nullptr, "no audio output opens"};
        return {std::make_unique<NamedPort>("built-in"), {}};
    }

    // A port that knows which output it stands for.
    class NamedPort final : public MidiPort {
    public:
        explicit NamedPort(std::string name)
            : name(std::move(name))
        {
        }
        bool send(std::uint32_t) override { return true; }
        void close() override {}
        std::string name;
    };

private:
    Machine machine_;
    std::vector<std::string>& calls_;
};

struct ChoiceCase {
    const char* name;
    FakeProbes::Machine machine;
    int deviceCount;
    const char* opened; // the output that openMapper() gives; nullptr for none
    const char* systemOutputInUse;
    // Compared in full and in order. As the test both counts and opens, a single "list" entry
    // shows that the listing is done once and remembered.
    std::vector<std::string> calls;
    std::size_t problems;

    friend void PrintTo(const ChoiceCase& row, std::ostream* out) { *out << row.name; }
};

class OutputChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(OutputChoice, FirstSystemOutputThatSoundsElseTheBuiltInSynthesizer)
{
    const ChoiceCase& row = GetParam();
    std::vector<std::string> calls;
    SystemOutputs outputs(std::make_unique<FakeProbes>(row.machine, calls));

    EXPECT_EQ(outputs.deviceCount(), row.deviceCount);
    MidiOutputs::Opened opened = outputs.openMapper();
    if (row.opened == nullptr) {
        EXPECT_EQ(opened.port, nullptr);
        EXPECT_EQ(opened.result, SystemOutputs::openFailed);
    } else {
        ASSERT_NE(opened.port, nullptr);
        EXPECT_EQ(opened.result, 0);
        // The cast to a reference throws std::bad_cast for a port of another type, so a port not
        // made by the probes fails the test.
        EXPECT_EQ(dynamic_cast<FakeProbes::NamedPort&>(*opened.port).name, row.opened);
    }
    EXPECT_EQ(outputs.openedSystemOutput(), row.systemOutputInUse);
    EXPECT_EQ(calls, row.calls);
    EXPECT_EQ(outputs.problems().size(), row.problems);
}

// Two system outputs count as 2, without the working synthesizer. In the second row, counting
// makes the synthesizer and opening hands out that same port, hence one synthesizer call. A system
// output that does not open still counts as 1, and no synthesizer is tried in its place, though it
// would work.
INSTANTIATE_TEST_SUITE_P(
    Machines, OutputChoice,
    ::testing::Values(
        ChoiceCase{"SystemOutputsLeaveTheSynthesizerUnmade", {{"USB piano", "TiMidity"}, {}, true, true}, 2,
                   "USB piano", "USB piano", {"list", "open USB piano"}, 0},
        ChoiceCase{"NoSystemOutputMakesTheSynthesizerOnce", {{}, {}, true, true}, 1, "built-in", "",
                   {"list", "synthesizer"}, 0},
        ChoiceCase{"NoMidiSystemAtAll", {{}, "the ALSA sequencer cannot be opened", true, true}, 1, "built-in", "",
                   {"list", "synthesizer"}, 1},
        ChoiceCase{"NothingThatSounds", {{}, {}, true, false}, 0, nullptr, "", {"list", "synthesizer"}, 1},
        ChoiceCase{"SystemOutputThatDoesNotOpen", {{"USB piano"}, {}, false, true}, 1, nullptr, "",
                   {"list", "open USB piano"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace solvane
