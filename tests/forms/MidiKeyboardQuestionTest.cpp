// SPDX-License-Identifier: GPL-3.0-or-later
#include "FormsFixture.h"

#include "../midi/DefaultJackServer.h"

#include "midi/keyboard/MidiKeyboardInput.h"

#include <chrono>
#include <thread>

namespace solvane::testing {
namespace {

using jacktesting::DefaultJackServer;
using jacktesting::JackMidiSource;
using jacktesting::listensTo;

// The program with a MIDI keyboard on a JACK server of the test's own.
class MidiKeyboardQuestion : public ProgramFixture {
protected:
    void SetUp() override
    {
        if (const std::string reason = jack_.prepare("solvane-question-" + std::to_string(::getpid()), 256);
            !reason.empty())
            GTEST_SKIP() << reason;
        if (!jack_.server().start())
            GTEST_SKIP() << "the JACK server did not start; see " << jack_.log();
        ProgramFixture::SetUp();
    }

    // Lets the window's thread take what the input hands it, until the
    // condition holds or 20 s have passed.
    template <typename Condition>
    static bool waitUntil(Condition condition)
    {
        const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition() && std::chrono::steady_clock::now() < giveUpAt) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return condition();
    }

    // A key pressed and let go as a digital piano sends it: a clock beside it
    // and the release as a note-on of velocity 0.
    static void play(JackMidiSource& piano, int note)
    {
        const auto key = static_cast<std::uint8_t>(note);
        ASSERT_TRUE(piano.send({0xF8}));
        ASSERT_TRUE(piano.send({0x90, key, 90}));
        ASSERT_TRUE(piano.send({0x90, key, 0}));
    }

    DefaultJackServer jack_;
};

// DO major an octave above the picture, the keyboard pulled out and put back
// in the middle, and one key clicked with the mouse while it is out.
TEST_F(MidiKeyboardQuestion, AScaleAnOctaveAboveThePictureIsRightAcrossAReplug)
{
    startQuestionOn(16); // DO
    const auto listening = MidiKeyboardInput::start({[this](int note) { window().postPlayedNote(note); }, {}, {}, {}});
    const MidiKeyboardInput& input = *listening;
    auto piano = std::make_unique<JackMidiSource>(jack_.server().name(), "Piano", "out");
    ASSERT_TRUE(piano->ready()) << piano->problem();
    ASSERT_TRUE(waitUntil([&] { return listensTo(input, piano->fullPortName()); }));

    for (const int note : {74, 76, 77})
        play(*piano, note);
    ASSERT_TRUE(waitUntil([&] { return state().degree == 5; })) << "at degree " << state().degree;

    ASSERT_TRUE(piano->unplug());
    piano.reset();
    pressKey(67); // SOL with the mouse while the keyboard is out
    EXPECT_EQ(state().degree, 6);

    piano = std::make_unique<JackMidiSource>(jack_.server().name(), "Piano", "out");
    ASSERT_TRUE(piano->ready()) << piano->problem();
    ASSERT_TRUE(waitUntil([&] { return listensTo(input, piano->fullPortName()); }));
    for (const int note : {81, 83, 84})
        play(*piano, note);
    ASSERT_TRUE(waitUntil([&] { return inPhase(Phase::Names); })) << "at degree " << state().degree;

    EXPECT_EQ(state().rightCount, 7);
    EXPECT_EQ(state().wrongCount, 0) << "no release or clock was judged";
}

} // namespace
} // namespace solvane::testing
