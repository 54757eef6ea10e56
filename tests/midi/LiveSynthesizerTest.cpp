// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/outputs/FluidSynthPort.h"
#include "midi/MidiPlayer.h"
#include "midi/module/SoundModule.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace solvane {
namespace {

constexpr std::uint32_t allNotesOff = 0x7BB0;
constexpr std::uint32_t noteOn60 = 0x5F3C90;
constexpr std::uint32_t noteOff60 = 0x3C80;

// The streams that the sound server is playing, as its own client lists them.
int serverStreams()
{
    FILE* listing = ::popen("pactl list short sink-inputs 2>/dev/null", "r");
    if (listing == nullptr)
        return -1;
    int lines = 0;
    for (int character = std::fgetc(listing); character != EOF; character = std::fgetc(listing))
        lines += character == '\n' ? 1 : 0;
    return ::pclose(listing) == 0 ? lines : -1;
}

// How long a loaded machine may take to show a stream opened or closed; a
// working output takes a few milliseconds (a closing one its three seconds).
constexpr std::chrono::seconds generousWait{60};

struct StreamsSeen {
    int streams;
    std::chrono::steady_clock::time_point at; // when the first listing that saw them ended
};

// Lists the server's streams until there are `wanted` in two listings in a
// row, or the limit passes. On a busy machine the server has been seen to
// list no stream once and the output's stream again at the next listing: a
// count that holds twice is the output's own.
StreamsSeen waitForStreams(int wanted, std::chrono::steady_clock::time_point giveUpAt)
{
    std::optional<std::chrono::steady_clock::time_point> firstSeen;
    for (;;) {
        const int streams = serverStreams();
        const auto at = std::chrono::steady_clock::now();
        if (streams != wanted)
            firstSeen.reset();
        else if (firstSeen)
            return {streams, *firstSeen};
        else
            firstSeen = at;
        if (at >= giveUpAt)
            return {streams, at};
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// A private PulseAudio server with a null sink: a real audio output on a
// machine without sound hardware.
class LiveSynthesizer : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* const server = "/usr/bin/pulseaudio";
        if (::access(server, X_OK) != 0)
            GTEST_SKIP() << "no PulseAudio server here (scripts/setup.sh installs it)";
        char folderTemplate[] = "/tmp/solvane-pulse-XXXXXX";
        ASSERT_NE(::mkdtemp(folderTemplate), nullptr);
        folder_ = folderTemplate;
        const std::string socket = (folder_ / "native").string();
        const std::string protocol = "module-native-protocol-unix auth-anonymous=1 socket=" + socket;
        const std::string log = "--log-target=file:" + (folder_ / "log").string();
        serverPid_ = ::fork();
        ASSERT_GE(serverPid_, 0);
        if (serverPid_ == 0) {
            ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
            ::setenv("PULSE_RUNTIME_PATH", (folder_ / "pulse").c_str(), 1);
            ::execl(server, server, "--daemonize=no", "--exit-idle-time=-1", "-n", "-L", "module-null-sink", "-L",
                    protocol.c_str(), log.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const auto giveUpAt = std::chrono::steady_clock::now() + generousWait;
        while (!std::filesystem::exists(socket) && std::chrono::steady_clock::now() < giveUpAt)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!std::filesystem::exists(socket))
            GTEST_SKIP() << "the PulseAudio server did not start; see " << (folder_ / "log");
        pulseServer_.emplace("PULSE_SERVER", "unix:" + socket);
        readAlsaConfigurationAgain();
    }

    void TearDown() override
    {
        pulseServer_.reset();
        if (serverPid_ > 0) {
            ::kill(serverPid_, SIGTERM);
            ::waitpid(serverPid_, nullptr, 0);
        }
        if (!folder_.empty())
            std::filesystem::remove_all(folder_);
    }

    std::filesystem::path folder_;
    pid_t serverPid_ = -1;
    std::optional<EnvironmentVariableSet> pulseServer_;
};

TEST_F(LiveSynthesizer, OutputOpensAndTakesTheProgramsMessages)
{
    OpenedPort created = FluidSynthPort::create(builtInSoundFontPath(), FluidSynthPort::Output::AudioDevice);
    ASSERT_NE(created.port, nullptr) << created.error;
    EXPECT_TRUE(created.port->send(allNotesOff));
    EXPECT_TRUE(created.port->send(noteOn60));
    EXPECT_TRUE(created.port->send(noteOff60));
    static_cast<FluidSynthPort&>(*created.port).close();
    EXPECT_FALSE(created.port->send(noteOn60));
}

TEST_F(LiveSynthesizer, OutputClosesAfterSilenceAndTheNextNoteOpensItAgain)
{
    const auto createdAt = std::chrono::steady_clock::now();
    OpenedPort created = FluidSynthPort::create(builtInSoundFontPath(), FluidSynthPort::Output::AudioDevice);
    ASSERT_NE(created.port, nullptr) << created.error;
    // The server lists the new stream a moment after the output opened.
    ASSERT_EQ(waitForStreams(1, createdAt + generousWait).streams, 1) << "the output is open on the server";

    // Nothing has sounded since the output opened, so it closes three seconds
    // later. (How soon a released note dies away depends on how fast the
    // server takes the sound, so no note is played before this wait.) A busy
    // machine may close it late, never early: the listing that first sees no
    // stream ended after the close, and the silence began after createdAt,
    // so an output that closes early is seen before 2.9 s.
    const StreamsSeen closed = waitForStreams(0, createdAt + generousWait);
    ASSERT_EQ(closed.streams, 0) << "the output closed after a silence";
    EXPECT_GE(closed.at - createdAt, std::chrono::milliseconds(2900)) << "the output stayed open for its three seconds";

    const auto notePlayedAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(created.port->send(noteOn60));
    EXPECT_EQ(waitForStreams(1, notePlayedAt + generousWait).streams, 1)
        << "the note opened the output again, one stream on the server";
    EXPECT_TRUE(created.port->send(noteOff60));
}

TEST_F(LiveSynthesizer, TheModuleCountsTheBuiltInSynthesizerAndItsPortPlays)
{
    EXPECT_TRUE(FluidSynthPort::couldPlay(builtInSoundFontPath()));
    ASSERT_TRUE(machineMayHaveSound()) << "the audio server's socket is seen";
    std::vector<std::string> problems; // told from the module's thread, read once the opening has ended
    SoundModule sound(SOLVANE_TEST_SOUND_MODULE, true, [&problems](std::string_view problem) { problems.emplace_back(problem); });

    ASSERT_EQ(sound.deviceCount(), 1);
    SwitchablePort port;
    port.use(sound.openFirst().port);
    EXPECT_TRUE(port.send(allNotesOff));
    EXPECT_TRUE(port.send(noteOn60));
    EXPECT_TRUE(port.send(noteOff60));
    EXPECT_NE(sound.system(), nullptr);
    sound.waitForOpening();
    for (const std::string& problem : problems)
        EXPECT_EQ(problem.find("synthétiseur intégré"), std::string::npos) << problem;
    EXPECT_EQ(port.systemOutputInUse(), "");
}

TEST(BuiltInSynthesizerCheck, CouldNotPlayWithoutAnAudioOutputOrASoundFont)
{
    {
        const EnvironmentVariableSet noServer("PULSE_SERVER", "unix:/nonexistent/solvane-test/native");
        EXPECT_FALSE(FluidSynthPort::couldPlay(builtInSoundFontPath()));
    }
    const std::string missing = (std::filesystem::path(::testing::TempDir()) / "no_such_soundfont.sf2").string();
    EXPECT_FALSE(FluidSynthPort::couldPlay(missing));
}

} // namespace
} // namespace solvane
