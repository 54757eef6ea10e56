// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in synthesizer playing through ALSA's default device when the
// user's ALSA sends it to JACK (ALSA's jack plugin), and the JACK server stops
// under it: the notes and the end of the program must not wait for the gone
// server.
#include "DefaultJackServer.h"
#include "TestEnvironment.h"

#include "midi/outputs/FluidSynthPort.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <optional>
#include <thread>

namespace solvane {
namespace {

using jacktesting::DefaultJackServer;

constexpr std::uint32_t noteOn60 = 0x5F3C90;
constexpr std::uint32_t noteOff60 = 0x3C80;
// Far beyond any working call; a call still running then waits for good.
constexpr std::chrono::seconds hungAfter{60};

// The ALSA configuration of a user whose default device is JACK.
constexpr const char* alsaDefaultOnJack = R"(pcm.!default {
    type plug
    slave.pcm "jackOut"
}
pcm.jackOut {
    type jack
    playback_ports { 0 system:playback_1 1 system:playback_2 }
}
)";

// Runs `work` on a thread of its own; a call that does not come back is a
// hang, which ends the test binary rather than the suite's time.
template <typename Work>
void withinAMinute(const char* what, Work work)
{
    std::future<void> done = std::async(std::launch::async, work);
    if (done.wait_for(hungAfter) != std::future_status::ready) {
        std::fprintf(stderr, "%s did not come back within %lld s\n", what, static_cast<long long>(hungAfter.count()));
        std::_Exit(EXIT_FAILURE);
    }
    done.get();
}

class SynthesizerOnJack : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string missing = jack_.prepare("solvane-synth-" + std::to_string(::getpid()), 256, 2);
            !missing.empty())
            GTEST_SKIP() << missing;
        // ALSA reads the user's configuration from $HOME when it first loads it.
        char folderTemplate[] = "/tmp/solvane-alsa-home-XXXXXX";
        ASSERT_NE(::mkdtemp(folderTemplate), nullptr);
        home_ = folderTemplate;
        std::ofstream(home_ / ".asoundrc") << alsaDefaultOnJack;
        userHome_.emplace("HOME", home_.string());
        noServerStarted_.emplace("JACK_NO_START_SERVER", "1");
        readAlsaConfigurationAgain();
        ASSERT_TRUE(jack_.server().start()) << "see " << jack_.log();
    }

    void TearDown() override
    {
        userHome_.reset();
        noServerStarted_.reset();
        if (!home_.empty())
            std::filesystem::remove_all(home_);
        // The user's .asoundrc is gone with the home folder.
        readAlsaConfigurationAgain();
    }

    DefaultJackServer jack_;
    std::filesystem::path home_;
    std::optional<EnvironmentVariableSet> userHome_;
    std::optional<EnvironmentVariableSet> noServerStarted_;
};

TEST_F(SynthesizerOnJack, AServerThatStopsHoldsUpNeitherTheNotesNorTheEnd)
{
    OpenedPort created = FluidSynthPort::create(builtInSoundFontPath(), FluidSynthPort::Output::AudioDevice);
    if (!created.port && created.error.find("aucune sortie audio") != std::string::npos)
        GTEST_SKIP() << "ALSA's jack plugin is missing (scripts/setup.sh installs libasound2-plugins)";
    ASSERT_NE(created.port, nullptr) << created.error;
    EXPECT_TRUE(created.port->send(noteOn60));
    EXPECT_TRUE(created.port->send(noteOff60));

    jack_.server().stop();
    // The output is closed after its seconds of silence, then the next note
    // tries to open it again on no server; the port goes at the end.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    withinAMinute("a note after the server stopped", [&] { static_cast<void>(created.port->send(noteOn60)); });
    withinAMinute("the port's end", [&] { created.port.reset(); });
}

} // namespace
} // namespace solvane
