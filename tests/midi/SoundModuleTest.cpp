// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/module/MachineSound.h"
#include "midi/module/SoundModule.h"
#include "midi/SoundProblems.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace solvane {
namespace {

// Searches by substring, so a test can name the telling part of a problem, such as a library's
// file name, without fixing the whole wording. An empty list gives false.
bool mentions(const std::vector<std::string>& problems, std::string_view text)
{
    for (const std::string& problem : problems) {
        if (problem.find(text) != std::string::npos)
            return true;
    }
    return false;
}

// What the module told, from its own threads.
ProblemReport toldTo(SoundProblems& told)
{
    // The returned function holds told by reference, so told has to outlive the module that calls
    // it. The tests below declare the SoundProblems before the SoundModule, and locals are
    // destroyed in reverse order.
    return [&told](std::string_view problem) { told.say(problem); };
}

TEST(SoundModuleTest, AMachineWithoutSoundLoadsNothing)
{
    SoundProblems told([](std::string_view) {});
    // The path is the one that the comparison with MachineSound below loads from, so the missing
    // sound comes from the false argument and not from a bad path.
    SoundModule sound(SOLVANE_TEST_SOUND_MODULE, false, toldTo(told));

    EXPECT_EQ(sound.deviceCount(), 0);
    EXPECT_FALSE(sound.openFirst().port.valid());
    EXPECT_EQ(sound.system(), nullptr);
    EXPECT_EQ(sound.listen({[](int) { ADD_FAILURE() << "no input, no key"; }, {}, {}, {}}).input(), nullptr);
    // Comes before said() is read: problems arrive from the module's threads, and the list could
    // still be incomplete without this wait.
    sound.waitForOpening();
    EXPECT_EQ(told.said(), std::vector<std::string>{"aucun système MIDI, aucune carte son ni aucun serveur audio sur cette machine"});
}

struct BrokenModuleCase {
    std::string_view name;
    std::string path;
    std::string_view problemMentions;

    friend void PrintTo(const BrokenModuleCase& row, std::ostream* out) { *out << row.name; }
};

class BrokenModuleTest : public ::testing::TestWithParam<BrokenModuleCase> {};

TEST_P(BrokenModuleTest, MeansNoOutputNoInputAndSaysWhy)
{
    SoundProblems told([](std::string_view) {});
    SoundModule sound(GetParam().path, true, toldTo(told));

    EXPECT_EQ(sound.deviceCount(), 0);
    EXPECT_FALSE(sound.openFirst().port.valid());
    EXPECT_EQ(sound.system(), nullptr);
    EXPECT_EQ(sound.listen({}).input(), nullptr);
    sound.waitForOpening();
    // Stops the test on an empty list, because the next line's failure message calls front(),
    // which is undefined on an empty vector.
    ASSERT_FALSE(told.said().empty());
    EXPECT_TRUE(mentions(told.said(), GetParam().problemMentions)) << told.said().front();
}

INSTANTIATE_TEST_SUITE_P(
    Modules, BrokenModuleTest,
    ::testing::Values(
        BrokenModuleCase{"Missing", (std::filesystem::path(::testing::TempDir()) / "libno-such-module.so").string(),
                         "libno-such-module.so"},
        // A library that is no sound module: it has no entry.
        BrokenModuleCase{"WithoutTheEntry", "libm.so.6", "n'a pas de solvane_sound_system"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SoundModuleTest, TheModuleCountsAndOpensAsTheMachineSoundDoes)
{
    SoundProblems told([](std::string_view) {});
    SoundModule sound(SOLVANE_TEST_SOUND_MODULE, true, toldTo(told));
    MachineSound direct;
    int directCount = -1;
    const OpenedPort directFirst =
        openFirstOutput(direct, [&directCount](int count) { directCount = count; }, [](std::string_view) {});

    EXPECT_EQ(sound.deviceCount(), directCount);
    EXPECT_NE(sound.system(), nullptr);
    MidiOutputs::FirstPort first = sound.openFirst();
    EXPECT_EQ(first.port.valid(), directCount > 0);
    // Handed out once only.
    EXPECT_FALSE(sound.openFirst().port.valid());
    if (first.port.valid()) {
        EXPECT_EQ(first.port.get().systemOutput, directFirst.systemOutput);
    }
}

// What the machine shows of its sound, in the environment that tells where
// audio servers are; a test plants the sockets it names.
struct LookCase {
    std::string_view name;
    std::optional<std::string> pulseServer;
    // Paths relative to the runtime folder. SetUp() plants plain empty files, so what is tested is
    // that something exists at the path, not that a server answers there.
    std::vector<std::string> runtimeFiles;
    std::optional<std::string> pipeWireRemote;
    bool mayHaveSound;

    friend void PrintTo(const LookCase& row, std::ostream* out) { *out << row.name; }
};

class MachineLookTest : public ::testing::TestWithParam<LookCase> {
protected:
    void SetUp() override
    {
        runtime_ = std::filesystem::path(::testing::TempDir()) / ("look-" + std::string(GetParam().name));
        // An earlier run may have left files here, and a stale pulse/native would make a case that
        // expects no server find one.
        std::filesystem::remove_all(runtime_);
        // std::ofstream creates no folders and would fail silently, so pulse has to exist before
        // pulse/native is planted.
        std::filesystem::create_directories(runtime_ / "pulse");
        for (const std::string& file : GetParam().runtimeFiles)
            std::ofstream(runtime_ / file) << "";
        keep("XDG_RUNTIME_DIR", runtime_.string());
        keep("PULSE_SERVER", GetParam().pulseServer);
        keep("PIPEWIRE_REMOTE", GetParam().pipeWireRemote);
    }

    void TearDown() override
    {
        // Runs in the order of setting, so keep() may be called once per variable and test: a
        // second call would store the test's own value, and that would be put back last.
        for (const auto& [name, value] : kept_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

    // Sets a variable for the test, its value put back afterwards.
    void keep(const std::string& name, const std::optional<std::string>& value)
    {
        // The old value is copied into a string before setenv() runs, since the pointer from
        // getenv() may not stay valid after the variable changes.
        const char* old = std::getenv(name.c_str());
        kept_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }

    std::filesystem::path runtime_;
    std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
};

TEST_P(MachineLookTest, AnAudioServerIsLookedForWhereTheEnvironmentSays)
{
    EXPECT_EQ(audioServerSocketPresent(), GetParam().mayHaveSound);
    // Checked in one direction: without a server socket the machine may still have sound by other
    // means, such as a sound card, so a false row proves nothing about machineMayHaveSound().
    if (GetParam().mayHaveSound) {
        EXPECT_TRUE(machineMayHaveSound());
    }
}

// A variable that is set replaces the default place instead of adding to it. With PIPEWIRE_REMOTE
// at studio, the planted pipewire-0 does not count, and with PULSE_SERVER at a missing unix: path,
// neither does pulse/native. A tcp: server has no file to look for and counts as present with
// nothing planted.
INSTANTIATE_TEST_SUITE_P(
    Environments, MachineLookTest,
    ::testing::Values(LookCase{"Nothing", std::nullopt, {}, std::nullopt, false},
                      LookCase{"PulseAudioSocket", std::nullopt, {"pulse/native"}, std::nullopt, true},
                      LookCase{"PipeWireSocket", std::nullopt, {"pipewire-0"}, std::nullopt, true},
                      LookCase{"PipeWireRemoteNamed", std::nullopt, {"studio"}, "studio", true},
                      LookCase{"PipeWireRemoteNamedButMissing", std::nullopt, {"pipewire-0"}, "studio", false},
                      LookCase{"PulseServerSocketMissing", "unix:/nonexistent/native", {"pulse/native"}, std::nullopt,
                               false},
                      LookCase{"PulseServerOverTheNetwork", "tcp:localhost:4713", {}, std::nullopt, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace solvane
