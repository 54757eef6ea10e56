// SPDX-License-Identifier: GPL-3.0-or-later
#include "FormsFixture.h"

#include <thread>

namespace solvane::testing {
namespace {

class PlayedNotes : public ProgramFixture {};

// Keys played on a MIDI keyboard come from the MIDI input's own thread. While
// a right key sounds, one is played (MI an octave up) and then a key is
// clicked (FA): both wait for the judgement under way and are judged after it,
// in the order they came, never one inside another.
TEST_F(PlayedNotes, FromAnotherThreadWaitForTheActUnderWayAndKeepTheirOrderWithClicks)
{
    startQuestionOn(16); // DO
    std::vector<int> depthsDuringWaits;
    bool handedOver = false;
    clock.setWaitHook([&](std::int64_t) {
        depthsDuringWaits.push_back(program->gate.handlerDepth());
        if (handedOver)
            return;
        handedOver = true;
        std::thread midiInput([this] { window().postPlayedNote(76); });
        midiInput.join();
        postPress(keyboard(), keyPosition(65));
    });
    pressKey(62);
    EXPECT_EQ(state().degree, 3) << "only RE is judged while its note sounds";
    settle();
    clock.setWaitHook({});

    EXPECT_EQ(state().degree, 5) << "then MI from the MIDI keyboard, then FA from the mouse";
    EXPECT_EQ(state().rightCount, 3);
    EXPECT_EQ(state().wrongCount, 0);
    ASSERT_FALSE(depthsDuringWaits.empty());
    for (const int depth : depthsDuringWaits)
        EXPECT_EQ(depth, 1) << "a judgement ran inside another";
}

TEST_F(PlayedNotes, BeforeTheFirstQuestionSoundForAMomentAtTheirOwnPitch)
{
    const std::size_t before = outputs.messages().size();
    const std::int64_t at = clock.elapsedMs();
    window().postPlayedNote(100);
    settle();
    const std::vector<RecordedMessage> expected{{at, noteOn(100)}, {at + 300, noteOff(100)}};
    EXPECT_EQ(messagesSince(before), expected);
}

} // namespace
} // namespace solvane::testing
