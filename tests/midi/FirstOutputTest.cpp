// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/module/MachineSound.h"
#include "midi/module/SoundModule.h"
#include "midi/MidiPortRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace solvane {
namespace {

// Checks which MIDI output is opened first, from the rule on port names up to the complete choice
// between system outputs and the built-in synthesizer. openFirst() runs openFirstOutput() on a
// sound system and gathers the device count, the opened port and the problems in one Counted. The
// MachineSound tests use the real machine, so their expectations adapt to what it has. The others
// use FakeSound, which logs its calls in a list owned by the test, so the order of the steps and
// the absence of a step can be checked too.
struct PortNameCase {
    std::string_view name;
    std::string_view portName;
    bool sounding;

    friend void PrintTo(const PortNameCase& row, std::ostream* out) { *out << row.name; }
};

class SoundingOutputTest : public ::testing::TestWithParam<PortNameCase> {};

TEST_P(SoundingOutputTest, OnlyMidiThroughIsLeftOut)
{
    // The flag is the opposite of what the rule answers. "USB Midi:USB Midi MIDI 1 24:0" must
    // count as sounding, so the word "Midi" alone is not enough to leave a port out.
    EXPECT_EQ(!namesMidiThrough(GetParam().portName), GetParam().sounding);
}

INSTANTIATE_TEST_SUITE_P(
    AlsaAndWindowsNames, SoundingOutputTest,
    ::testing::Values(PortNameCase{"AlsaMidiThrough", "Midi Through:Midi Through Port-0 14:0", false},
                      PortNameCase{"FluidSynthServer", "FLUID Synth (4121):Synth input port (4121:0) 128:0", true},
                      PortNameCase{"Timidity", "TiMidity:TiMidity port 0 128:0", true},
                      PortNameCase{"UsbInterface", "USB Midi:USB Midi MIDI 1 24:0", true},
                      PortNameCase{"WindowsWavetable", "Microsoft GS Wavetable Synth 0", true}),
    [](const auto& info) { return std::string(info.param.name); });

struct Counted {
    // Empty until the count is announced, which keeps "not counted" apart from a count of 0 and
    // lets openFirst() notice a second announcement.
    std::optional<int> count;
    OpenedPort first;
    std::vector<std::string> problems;
};

Counted openFirst(SoundSystem& sound)
{
    Counted counted;
    counted.first = openFirstOutput(
        sound,
        [&counted](int count) {
            EXPECT_FALSE(counted.count.has_value()) << "counted once";
            counted.count = count;
        },
        [&counted](std::string_view problem) { counted.problems.emplace_back(problem); });
    return counted;
}

bool mentions(const std::vector<std::string>& problems, std::string_view text)
{
    return std::any_of(problems.begin(), problems.end(),
                       [text](const std::string& problem) { return problem.find(text) != std::string::npos; });
}

TEST(MachineSoundTest, WithoutSoundHardwareThereIsNoSystemOutputAndNoThrow)
{
    // The expectations below hold on a machine without a sequencer, so the test is skipped where
    // one exists.
    if (std::filesystem::exists("/dev/snd/seq"))
        GTEST_SKIP() << "this machine has an ALSA sequencer";
    MachineSound sound;

    EXPECT_TRUE(sound.systemOutputs().names.empty());
    Counted counted;
    EXPECT_NO_THROW(counted = openFirst(sound));
    // A synthesizer with no problem counts as one device, so the count is 1 with it and 0 without.
    // The sequencer's problem must be told in both cases.
    EXPECT_EQ(counted.count, sound.synthesizerProblem().empty() ? 1 : 0);
    EXPECT_TRUE(mentions(counted.problems, "séquenceur ALSA"));
}

TEST(MachineSoundTest, BuiltInSynthesizerWithoutSoundFontIsNoDevice)
{
    const std::string path = (std::filesystem::path(::testing::TempDir()) / "no_such_soundfont.sf2").string();
    MachineSound sound(path);

    EXPECT_NE(sound.synthesizerProblem().find(path), std::string::npos);
    const Counted counted = openFirst(sound);
    // The synthesizer adds nothing to the count when its SoundFont is missing: a machine with no
    // system output gives 0.
    EXPECT_EQ(counted.count, static_cast<int>(sound.systemOutputs().names.size()));
    EXPECT_TRUE(mentions(counted.problems, path));
}

// A machine as its sound system sees it: its sounding MIDI outputs and
// whether each opens, and whether the built-in synthesizer can be made.
class FakeSound final : public SoundSystem {
public:
    // The rows below fill this by position: outputs, listing error, then the three flags in this
    // order.
    struct Machine {
        std::vector<std::string> systemOutputs;
        std::string listingError;
        bool systemOutputsOpen = true;
        bool synthesizerCouldPlay = true;
        // Separate from synthesizerCouldPlay because it fails later: the check passes and the
        // synthesizer is counted, then making it gives no port.
        bool soundFontLoads = true;
    };

    // The log is held by reference and must outlive the fake.
    FakeSound(Machine machine, std::vector<std::string>& calls)
        : machine_(std::move(machine))
        , calls_(calls)
    {
    }

    OutputListing systemOutputs() override
    {
        calls_.push_back("list");
        return {machine_.systemOutputs, machine_.listingError};
    }
    OpenedPort openSystemOutput(const std::string& name) override
    {
        calls_.push_back("open " + name);
        if (!machine_.systemOutputsOpen)
            return {nullptr, {}, "the port is busy"};
        return {std::make_unique<NamedPort>(name), name, {}};
    }
    std::string synthesizerProblem() override
    {
        calls_.push_back("check synthesizer");
        return machine_.synthesizerCouldPlay ? "" : "no audio output opens";
    }
    OpenedPort makeSynthesizer() override
    {
        calls_.push_back("make synthesizer");
        if (!machine_.soundFontLoads)
            return {nullptr, {}, "the SoundFont does not load"};
        // The second field stays empty here, while openSystemOutput() puts the output's name in
        // it. That is how a caller tells the synthesizer from a system output.
        return {std::make_unique<NamedPort>("built-in"), {}, {}};
    }
    std::unique_ptr<MidiKeyboardInput> listen(MidiInputHandlers) override { return nullptr; }
    SoundSurvey survey() override { return {}; }

    // A port that knows which output it stands for.
    class NamedPort final : public OutputPort {
    public:
        explicit NamedPort(std::string name)
            : name(std::move(name))
        {
        }
        bool send(std::uint32_t) override { return true; }
        std::string name;
    };

private:
    Machine machine_;
    std::vector<std::string>& calls_;
};

// The calls are compared whole and in order, so a row also states what must not happen: no "make
// synthesizer" in the list means it must not be made.
struct ChoiceCase {
    const char* name;
    FakeSound::Machine machine;
    int deviceCount;
    const char* opened; // the output that opens first; nullptr for none
    const char* systemOutputInUse;
    std::vector<std::string> calls;
    std::size_t problems;

    friend void PrintTo(const ChoiceCase& row, std::ostream* out) { *out << row.name; }
};

class OutputChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(OutputChoice, FirstSystemOutputThatSoundsElseTheBuiltInSynthesizer)
{
    const ChoiceCase& row = GetParam();
    std::vector<std::string> calls;
    FakeSound sound(row.machine, calls);

    const Counted counted = openFirst(sound);
    EXPECT_EQ(counted.count, row.deviceCount);
    if (row.opened == nullptr) {
        EXPECT_EQ(counted.first.port, nullptr);
    } else {
        ASSERT_NE(counted.first.port, nullptr);
        // The cast is to a reference, so a port of another type throws and fails the test instead
        // of giving null.
        EXPECT_EQ(dynamic_cast<FakeSound::NamedPort&>(*counted.first.port).name, row.opened);
    }
    EXPECT_EQ(counted.first.systemOutput, row.systemOutputInUse);
    EXPECT_EQ(calls, row.calls);
    EXPECT_EQ(counted.problems.size(), row.problems);
}

// In the last row one output is listed and refuses to open. The count is still 1, the port is null
// and the synthesizer is not even checked, so a failed opening does not fall back on it. In
// "NothingThatSounds" the check itself fails, which gives a count of 0 and one problem.
INSTANTIATE_TEST_SUITE_P(
    Machines, OutputChoice,
    ::testing::Values(
        ChoiceCase{"SystemOutputsLeaveTheSynthesizerUnmade", {{"USB piano", "TiMidity"}, {}, true, true, true}, 2,
                   "USB piano", "USB piano", {"list", "open USB piano"}, 0},
        ChoiceCase{"NoSystemOutputMakesTheSynthesizerOnce", {{}, {}, true, true, true}, 1, "built-in", "",
                   {"list", "check synthesizer", "make synthesizer"}, 0},
        ChoiceCase{"NoMidiSystemAtAll", {{}, "the ALSA sequencer cannot be opened", true, true, true}, 1, "built-in",
                   "", {"list", "check synthesizer", "make synthesizer"}, 1},
        ChoiceCase{"NothingThatSounds", {{}, {}, true, false, true}, 0, nullptr, "", {"list", "check synthesizer"}, 1},
        ChoiceCase{"ASoundFontThatFailsToLoadIsCountedButRefusesNotes", {{}, {}, true, true, false}, 1, nullptr, "",
                   {"list", "check synthesizer", "make synthesizer"}, 1},
        ChoiceCase{"SystemOutputThatDoesNotOpen", {{"USB piano"}, {}, false, true, true}, 1, nullptr, "",
                   {"list", "open USB piano"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace solvane
