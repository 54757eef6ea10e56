// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/keyboard/MidiKeyboardInput.h"
#include "midi/module/SoundModule.h"
#include "tests/midi/DefaultJackServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace solvane {
namespace {

using jacktesting::DefaultJackServer;
using jacktesting::JackMidiSource;
using jacktesting::listensTo;
using jacktesting::PrivateJackServer;

// Long enough for a loaded machine; a working input answers in milliseconds.
constexpr std::chrono::seconds generousWait{20};
constexpr int periodFrames = 4096;

bool mentions(const std::vector<std::string>& lines, std::string_view text)
{
    return std::any_of(lines.begin(), lines.end(), [text](const std::string& line) { return line.find(text) != std::string::npos; });
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "; ";
    return text;
}

// What the input told its handlers, for a test to wait on.
class Heard {
public:
    MidiInputHandlers handlers()
    {
        return {[this](int note) {
                    const std::lock_guard lock(mutex_);
                    notes_.push_back(note);
                    changed_.notify_all();
                },
                {},
                [this] {
                    const std::lock_guard lock(mutex_);
                    changed_.notify_all();
                },
                [this](std::string_view problem) {
                    const std::lock_guard lock(mutex_);
                    problems_.emplace_back(problem);
                    changed_.notify_all();
                }};
    }

    // Waits until condition() holds, checking it again at each thing heard.
    template <typename Condition>
    bool waitUntil(Condition condition)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, generousWait, condition);
    }

    bool waitForNotes(std::size_t count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, generousWait, [&] { return notes_.size() >= count; });
    }

    std::vector<int> notes() const
    {
        const std::lock_guard lock(mutex_);
        return notes_;
    }

    std::vector<std::string> problems() const
    {
        const std::lock_guard lock(mutex_);
        return problems_;
    }

    // Waits until a problem told after the first `after` mentions text.
    bool waitForProblem(std::string_view text, std::size_t after = 0)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, generousWait, [&] {
            return std::any_of(problems_.begin() + static_cast<std::ptrdiff_t>(std::min(after, problems_.size())),
                               problems_.end(),
                               [text](const std::string& problem) { return problem.find(text) != std::string::npos; });
        });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int> notes_;
    std::vector<std::string> problems_;
};

std::vector<std::uint8_t> noteOn(int note, int velocity)
{
    return {0x90, static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(velocity)};
}

// A JACK server of the test's own, which the input finds through
// JACK_DEFAULT_SERVER as it would find the user's.
class JackKeyboardInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string name = std::string("solvane-") + std::to_string(::getpid()) + "-"
            + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        if (const std::string reason = jack_.prepare(name, periodFrames); !reason.empty())
            GTEST_SKIP() << reason;
        server_ = &jack_.server();
        if (startsWithServer() && !server_->start())
            GTEST_SKIP() << "the JACK server did not start; see " << jack_.log();
    }

    void TearDown() override
    {
        if (HasFailure() && server_ != nullptr)
            std::cout << "JACK server's log:\n" << std::ifstream(jack_.log()).rdbuf() << std::endl;
    }

    virtual bool startsWithServer() const { return true; }

    // The input notes the stop before it tells of the sources, which the
    // stop leaves empty: the note itself is waited for.
    void stopServerAndSeeTheInputNoteIt()
    {
        const std::size_t problemsBefore = heard_.problems().size();
        server_->stop();
        EXPECT_TRUE(heard_.waitForProblem("un serveur JACK qui redémarre sera écouté", problemsBefore))
            << joined(heard_.problems());
    }

    std::unique_ptr<JackMidiSource> plugInPiano() const
    {
        return std::make_unique<JackMidiSource>(server_->name(), "Piano", "out");
    }

    DefaultJackServer jack_;
    PrivateJackServer* server_ = nullptr;
    Heard heard_;
};

TEST_F(JackKeyboardInput, OnlyKeysPressedReachTheHandlerInTheirOrder)
{
    const auto listening = MidiKeyboardInput::start(heard_.handlers());
    const MidiKeyboardInput& input = *listening;
    const auto piano = plugInPiano();
    ASSERT_TRUE(piano->ready()) << piano->problem();
    ASSERT_TRUE(heard_.waitUntil([&] { return listensTo(input, piano->fullPortName()); })) << joined(input.listenedSources());

    // DO major an octave above the picture, as a digital piano sends it: a
    // clock and active sensing throughout, releases as note-ons of velocity
    // 0 and as note-offs, the sustain pedal, pitch bend, system exclusive.
    const std::vector<int> scale{72, 74, 76, 77, 79, 81, 83, 84};
    for (const int note : scale) {
        ASSERT_TRUE(piano->send({0xF8}));
        ASSERT_TRUE(piano->send(noteOn(note, 80)));
        ASSERT_TRUE(piano->send({0xFE}));
        ASSERT_TRUE(piano->send(noteOn(note, 0)));
        ASSERT_TRUE(piano->send({0xB0, 64, 127}));
        ASSERT_TRUE(piano->send({0x80, static_cast<std::uint8_t>(note), 64}));
        ASSERT_TRUE(piano->send({0xE0, 0x00, 0x40}));
        ASSERT_TRUE(piano->send({0xF0, 0x43, 0x10, 60, 100, 0xF7}));
    }
    // Last, a drum pad on channel 10: everything before it has been read once it is heard.
    ASSERT_TRUE(piano->send({0x99, 36, 100}));

    ASSERT_TRUE(heard_.waitForNotes(scale.size() + 1)) << "heard " << heard_.notes().size();
    std::vector<int> expected = scale;
    expected.push_back(36);
    EXPECT_EQ(heard_.notes(), expected);
}

TEST_F(JackKeyboardInput, KeysReachTheHandlerThroughTheSoundModule)
{
    SoundModule sound(SOLVANE_TEST_SOUND_MODULE, true, heard_.handlers().problem);
    KeyboardListening listening = sound.listen(heard_.handlers());
    ASSERT_NE(listening.input(), nullptr) << joined(heard_.problems());
    const MidiKeyboardInput& input = *listening.input();
    const auto piano = plugInPiano();
    ASSERT_TRUE(piano->ready()) << piano->problem();
    ASSERT_TRUE(heard_.waitUntil([&] { return listensTo(input, piano->fullPortName()); })) << joined(heard_.problems());

    ASSERT_TRUE(piano->send(noteOn(65, 90)));
    ASSERT_TRUE(piano->send(noteOn(65, 0)));
    ASSERT_TRUE(piano->send(noteOn(70, 40)));

    ASSERT_TRUE(heard_.waitForNotes(2));
    EXPECT_EQ(heard_.notes(), (std::vector<int>{65, 70}));
}

TEST_F(JackKeyboardInput, ASourceUnpluggedAndPluggedInAgainIsHeardAgain)
{
    const auto listening = MidiKeyboardInput::start(heard_.handlers());
    const MidiKeyboardInput& input = *listening;
    const auto piano = plugInPiano();
    ASSERT_TRUE(piano->ready()) << piano->problem();
    const std::string source = piano->fullPortName();
    ASSERT_TRUE(heard_.waitUntil([&] { return listensTo(input, source); }));
    ASSERT_TRUE(piano->send(noteOn(72, 90)));
    ASSERT_TRUE(heard_.waitForNotes(1));

    ASSERT_TRUE(piano->unplug());
    ASSERT_TRUE(heard_.waitUntil([&] { return !listensTo(input, source); })) << "the input forgot the unplugged source";
    ASSERT_TRUE(piano->plug());
    ASSERT_TRUE(heard_.waitUntil([&] { return listensTo(input, source); })) << "the input found it again";
    ASSERT_TRUE(piano->send(noteOn(74, 90)));
    ASSERT_TRUE(heard_.waitForNotes(2));
    EXPECT_EQ(heard_.notes(), (std::vector<int>{72, 74}));
}

TEST_F(JackKeyboardInput, SourcesPresentBeforeTheInputAreListenedToAtOnce)
{
    const auto piano = plugInPiano();
    ASSERT_TRUE(piano->ready()) << piano->problem();
    const auto listening = MidiKeyboardInput::start(heard_.handlers());
    const MidiKeyboardInput& input = *listening;
    EXPECT_EQ(input.listenedSources(), (std::vector<std::string>{piano->fullPortName()}))
        << "only the piano: not the input's own port";
    ASSERT_TRUE(piano->send(noteOn(60, 90)));
    ASSERT_TRUE(heard_.waitForNotes(1));
    EXPECT_EQ(heard_.notes(), (std::vector<int>{60}));
}

TEST_F(JackKeyboardInput, ASourceWhoseClientStartsAfterItsPortAppearedIsListenedToOnceItRuns)
{
    const auto listening = MidiKeyboardInput::start(heard_.handlers());
    const MidiKeyboardInput& input = *listening;
    JackMidiSource piano(server_->name(), "Piano", "out", JackMidiSource::Start::Inactive);
    ASSERT_TRUE(piano.ready()) << piano.problem();
    // The port's announcement comes first; JACK refuses to connect a client
    // that does not run yet.
    ASSERT_TRUE(heard_.waitForProblem("ne peut pas encore être écoutée")) << joined(heard_.problems());
    EXPECT_FALSE(listensTo(input, piano.fullPortName()));

    ASSERT_TRUE(piano.activate());
    ASSERT_TRUE(heard_.waitUntil([&] { return listensTo(input, piano.fullPortName()); }));
    ASSERT_TRUE(piano.send(noteOn(60, 90)));
    ASSERT_TRUE(heard_.waitForNotes(1));
    EXPECT_EQ(heard_.notes(), (std::vector<int>{60}));
}

class JackServerLater : public JackKeyboardInput {
protected:
    bool startsWithServer() const override { return false; }
};

TEST_F(JackServerLater, AServerThatStartsLaterIsFollowedAndItsStopIsSurvived)
{
    const auto listening = MidiKeyboardInput::start(heard_.handlers());
    const MidiKeyboardInput& input = *listening;
    EXPECT_TRUE(mentions(heard_.problems(), "aucun serveur JACK ne tourne")) << joined(heard_.problems());
    EXPECT_TRUE(input.listenedSources().empty());

    ASSERT_TRUE(server_->start()) << "see " << jack_.log();
    auto piano = plugInPiano();
    ASSERT_TRUE(piano->ready()) << piano->problem();
    ASSERT_TRUE(heard_.waitUntil([&] { return listensTo(input, piano->fullPortName()); }))
        << "the input found the new server: " << joined(heard_.problems());
    ASSERT_TRUE(piano->send(noteOn(65, 90)));
    ASSERT_TRUE(heard_.waitForNotes(1));
    EXPECT_EQ(heard_.notes(), (std::vector<int>{65}));

    // Closed while its server runs: JACK's library may hang closing a client
    // after its server has gone.
    piano.reset();
    ASSERT_TRUE(heard_.waitUntil([&] { return input.listenedSources().empty(); }));
    stopServerAndSeeTheInputNoteIt();
    EXPECT_TRUE(input.listenedSources().empty());
}

// The server goes while the input listens, as a user stops it: the input
// lets its client go, and hears the next server the user starts.
TEST_F(JackKeyboardInput, AServerStoppedAndStartedAgainAndAgainIsHeardEachTime)
{
    const auto listening = MidiKeyboardInput::start(heard_.handlers());
    const MidiKeyboardInput& input = *listening;
    constexpr int rounds = 4;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("server number " + std::to_string(round + 1));
        {
            const auto piano = plugInPiano();
            ASSERT_TRUE(piano->ready()) << piano->problem();
            ASSERT_TRUE(heard_.waitUntil([&] { return listensTo(input, piano->fullPortName()); }))
                << joined(heard_.problems());
            ASSERT_TRUE(piano->send(noteOn(60 + round, 90)));
            ASSERT_TRUE(heard_.waitForNotes(static_cast<std::size_t>(round) + 1));
        }
        // Each piano closes while its server runs, as a client closed after
        // its server has gone may catch JACK's library in a lock (see
        // JackMidiInput); the input's own client is the one that sees the stop.
        stopServerAndSeeTheInputNoteIt();
        ASSERT_TRUE(server_->start()) << "see " << jack_.log();
    }
    const auto piano = plugInPiano();
    ASSERT_TRUE(piano->ready()) << piano->problem();
    ASSERT_TRUE(heard_.waitUntil([&] { return listensTo(input, piano->fullPortName()); })) << joined(heard_.problems());
    ASSERT_TRUE(piano->send(noteOn(72, 90)));
    ASSERT_TRUE(heard_.waitForNotes(rounds + 1));
    EXPECT_EQ(heard_.notes(), (std::vector<int>{60, 61, 62, 63, 72}));
    EXPECT_FALSE(mentions(heard_.problems(), "a gardé son client")) << joined(heard_.problems());
}

TEST(MidiKeyboardInputAlone, WithoutAnyMidiSystemItReportsWhyAndPrintsNothing)
{
    const std::string absentServer = "solvane-test-absent-" + std::to_string(::getpid());
    ::setenv("JACK_DEFAULT_SERVER", absentServer.c_str(), 1);
    ::testing::internal::CaptureStderr();
    std::vector<std::string> sources{"not asked"};
    std::vector<std::string> problems; // told on the input's thread too: read once it has gone
    {
        const auto listening =
            MidiKeyboardInput::start({{}, {}, {}, [&problems](std::string_view problem) { problems.emplace_back(problem); }});
        sources = listening->listenedSources();
    }
    const std::string printed = ::testing::internal::GetCapturedStderr();
    ::unsetenv("JACK_DEFAULT_SERVER");

    EXPECT_TRUE(sources.empty());
    EXPECT_TRUE(mentions(problems, "aucun serveur JACK ne tourne")) << joined(problems);
    // The ALSA sequencer opens where it exists, and is said to be missing where it is.
    EXPECT_EQ(mentions(problems, "il n'y a pas de séquenceur ALSA sur cette machine"), !std::filesystem::exists("/dev/snd/seq"))
        << joined(problems);
    if (std::filesystem::exists("/dev/snd/seq")) {
        EXPECT_FALSE(mentions(problems, "séquenceur ALSA")) << joined(problems);
    }
    EXPECT_EQ(printed, "") << "the MIDI libraries keep quiet";
}

} // namespace
} // namespace solvane
