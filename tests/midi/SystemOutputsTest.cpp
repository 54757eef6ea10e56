#include "midi/RtMidiPort.h"
#include "midi/SystemOutputs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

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
    SystemOutputs outputs(path);

    EXPECT_FALSE(outputs.builtInSynthesizerUsable());
    EXPECT_EQ(outputs.deviceCount(), static_cast<int>(outputs.systemOutputNames().size()));
    bool explained = false;
    for (const std::string& problem : outputs.problems())
        explained = explained || problem.find(path) != std::string::npos;
    EXPECT_TRUE(explained);
}

TEST(SystemOutputsTest, OpeningWithNothingToOpenFails)
{
    const std::string path = (std::filesystem::path(::testing::TempDir()) / "no_such_soundfont.sf2").string();
    SystemOutputs outputs(path);
    if (outputs.deviceCount() != 0)
        GTEST_SKIP() << "this machine has a system MIDI output";

    MidiOutputs::Opened opened = outputs.openMapper();
    EXPECT_EQ(opened.port, nullptr);
    EXPECT_EQ(opened.result, SystemOutputs::openFailed);
}

} // namespace
} // namespace solvane
