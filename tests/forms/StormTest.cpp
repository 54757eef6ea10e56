// SPDX-License-Identifier: GPL-3.0-or-later
#include "FormsFixture.h"

#include <random>

namespace solvane::testing {
namespace {

// A note as the output heard it.
struct HeardNote {
    int note;
    std::int64_t on;
    std::int64_t off;
};

// The low byte of a message is its status and the next byte the note number. 0x90 opens a note
// with off at -1; 0x80 closes the last note opened, provided the number matches and it is still
// open. 0x90 for note 60 at 1000 and 0x80 for it at 1500 give {60, 1000, 1500}.
std::vector<HeardNote> heardNotes(const std::vector<RecordedMessage>& messages)
{
    std::vector<HeardNote> notes;
    for (const RecordedMessage& message : messages) {
        const int status = static_cast<int>(message.message & 0xFFu);
        const int note = static_cast<int>((message.message >> 8) & 0xFFu);
        if (status == 0x90)
            notes.push_back({note, message.timeMs, -1});
        else if (status == 0x80 && !notes.empty() && notes.back().note == note && notes.back().off < 0)
            notes.back().off = message.timeMs;
    }
    return notes;
}

// The figures a run of judgements leaves in what the output heard.
struct HeardJudgements {
    int failures = 0;            // the falling figure: one per wrong answer
    int successes = 0;           // the rising figure: right names and finished keyboard phases
    int finishedKeyboards = 0;   // a rising figure followed, after half a second, by the scale
    int halfSecondNotes = 0;     // tonics of new questions and right keys
    bool overlapping = false;    // a note began before the one before it ended
};

// Each note is tried as the start of a figure. The five notes of a figure all differ, so a figure
// cannot match again from its own middle and is counted once.
HeardJudgements judgementsHeard(const std::vector<HeardNote>& notes)
{
    HeardJudgements heard;
    // Compares consecutive notes with the figure; running out of notes is a mismatch, so a figure
    // cut short at the end does not count.
    const auto figureAt = [&](std::size_t first, std::initializer_list<int> figure) {
        std::size_t index = first;
        for (int note : figure)
            if (index >= notes.size() || notes[index++].note != note)
                return false;
        return true;
    };
    for (std::size_t index = 0; index < notes.size(); ++index) {
        if (index > 0 && notes[index].on < notes[index - 1].off)
            heard.overlapping = true;
        // The length tells the notes apart: jingle notes last 50 or 100 ms and scale notes 300. A
        // note never closed has off at -1, which gives a negative length and is left out.
        if (notes[index].off - notes[index].on == 500)
            ++heard.halfSecondNotes;
        if (figureAt(index, {34, 33, 32, 31, 30}))
            ++heard.failures;
        if (figureAt(index, {86, 87, 88, 89, 90})) {
            ++heard.successes;
            // index + 4 is the last note of the rising figure and index + 5 the one after it. If
            // the figure ends at 8000, only a next note at exactly 8500 marks a finished keyboard
            // phase.
            const std::size_t next = index + 5;
            if (next < notes.size() && notes[next].on == notes[index + 4].off + 500)
                ++heard.finishedKeyboards;
        }
    }
    return heard;
}

class InputStorm : public ProgramFixture {
protected:
    // Both bounds of the distribution are included, hence the - 1; the control must be at least
    // one pixel wide and high. Braces evaluate x before y, which keeps the order of the draws
    // fixed.
    QPoint anywhereIn(const QWidget* control)
    {
        return {std::uniform_int_distribution<int>(0, control->width() - 1)(random),
                std::uniform_int_distribution<int>(0, control->height() - 1)(random)};
    }

    // A press on one of the controls the student can use, chosen at random.
    QWidget* someVisibleControl()
    {
        std::vector<QWidget*> controls;
        for (QWidget* control : {static_cast<QWidget*>(keyboard()), static_cast<QWidget*>(grid()),
                                 static_cast<QWidget*>(questionButton()), static_cast<QWidget*>(replayButton()),
                                 static_cast<QWidget*>(answerButton(3))})
            if (control->isVisible())
                controls.push_back(control);
        // Without this return, size() - 1 would wrap round to a huge index.
        if (controls.empty())
            return nullptr;
        return controls[std::uniform_int_distribution<std::size_t>(0, controls.size() - 1)(random)];
    }

    // The fixed seed makes a failing run repeatable. The test loop and the wait hook draw from
    // this one generator, so an added draw changes every later press.
    std::mt19937 random{20261217};
};

TEST_F(InputStorm, TenThousandPressesNeverNestAndEveryJudgementIsCounted)
{
    constexpr int pressesWanted = 10000;
    int presses = 0;
    int deepestHandlers = 0;
    int pressesWhileBusy = 0;
    // Runs while the program waits inside a handler, and adds a press on about one wait in three.
    // The events are posted, not sent, so they stay in the queue until the program takes them.
    clock.setWaitHook([&](std::int64_t) {
        deepestHandlers = std::max(deepestHandlers, program->gate.handlerDepth());
        if (presses >= pressesWanted || std::uniform_int_distribution<int>(0, 2)(random) != 0)
            return;
        if (QWidget* control = someVisibleControl()) {
            const QPoint at = anywhereIn(control);
            postPress(control, at);
            // A button clicks on the release, so the press needs its partner at the same point;
            // the keyboard and the grid act on the press alone.
            if (qobject_cast<QPushButton*>(control) != nullptr) {
                const QPointF global = control->mapToGlobal(QPointF(at));
                QCoreApplication::postEvent(control, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(at),
                                                                     QPointF(at), global, Qt::LeftButton,
                                                                     Qt::NoButton, Qt::NoModifier));
            }
            ++presses;
            ++pressesWhileBusy;
        }
    });

    while (presses < pressesWanted) {
        QWidget* control = someVisibleControl();
        ASSERT_NE(control, nullptr);
        if (auto* button = qobject_cast<QPushButton*>(control))
            click(button);
        else
            press(control, anywhereIn(control));
        // The hook may have added presses during this one: from 9999 it can reach 10000, and this
        // line then makes 10001.
        ++presses;
        settle();
        // Degrees 2 to 8 are asked for; 9 means the octave has been passed.
        ASSERT_LE(state().degree, 9);
    }
    settle();
    // The hook refers to local variables of this test and must not outlive them.
    clock.setWaitHook({});

    const HeardJudgements heard = judgementsHeard(heardNotes(outputs.messages()));
    std::cout << "presses: " << presses << " (" << pressesWhileBusy << " while the program was busy), questions: "
              << state().questionCount << ", right: " << state().rightCount << ", wrong: " << state().wrongCount
              << '\n';
    // Exactly 1 also shows that the hook did run inside a handler; 0 would mean that nothing was
    // observed.
    EXPECT_EQ(deepestHandlers, 1) << "a handler ran inside another";
    EXPECT_FALSE(heard.overlapping);
    EXPECT_GT(pressesWhileBusy, 1000);
    EXPECT_GT(state().questionCount, 10);
    EXPECT_EQ(state().wrongCount, heard.failures);
    // Every question sounds its tonic for half a second, as every right key does: 40 such notes in
    // 12 questions leave 28 right keys.
    const int rightKeys = heard.halfSecondNotes - state().questionCount;
    // The rising figure also closes a keyboard phase, so 12 figures with 2 finished keyboards
    // leave 10 right names.
    const int rightNames = heard.successes - heard.finishedKeyboards;
    EXPECT_EQ(state().rightCount, rightKeys + rightNames);
}

} // namespace
} // namespace solvane::testing
