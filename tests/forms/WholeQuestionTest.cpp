// SPDX-License-Identifier: GPL-3.0-or-later
#include "FormsFixture.h"

#include "../exercise/TonicSets.h"

#include <algorithm>
#include <ostream>

namespace solvane::testing {
namespace {

// The messages a question should produce, built step by step with the time.
class ExpectedTrace {
public:
    // The start is the clock's reading just before the action under test, so the expected times
    // are absolute and compare directly with the recorded ones.
    explicit ExpectedTrace(std::int64_t start)
        : now_(start)
    {
    }

    // Silence moves the time on but adds no message, so a wait at the very end of a trace has to
    // be checked against the clock.
    void wait(int milliseconds) { now_ += milliseconds; }
    // Leaves the time at the end of the note, so the next one begins in the same millisecond:
    // note(62, 500) at 1000 gives an on at 1000 and an off at 1500.
    void note(int note, int milliseconds)
    {
        messages_.push_back({now_, noteOn(note)});
        now_ += milliseconds;
        messages_.push_back({now_, noteOff(note)});
    }
    void melody(std::initializer_list<int> notes, int milliseconds)
    {
        for (int each : notes)
            note(each, milliseconds);
    }
    void success() { melody({86, 87, 88, 89, 90}, 50); }
    void failure() { melody({34, 33, 32, 31, 30}, 100); }
    // Eight notes of 300 ms, 2400 ms in all: the tonic itself, then degrees 2 to 8 as expectedKey
    // gives them.
    void scale(int tonic, ScaleKind scaleKind)
    {
        note(tonic, 300);
        for (int degree = 2; degree <= 8; ++degree)
            note(expectedKey(tonic, scaleKind, degree), 300);
    }

    [[nodiscard]] const std::vector<RecordedMessage>& messages() const { return messages_; }

private:
    std::int64_t now_;
    std::vector<RecordedMessage> messages_;
};

// The name serves twice: it finds the matching entry of tonicSets() and ends the name of the test,
// so it must equal a set's name and hold only letters and digits.
struct TonicCase {
    const char* name;
    ScaleKind scaleKind;
    bool hardLevel;
};

// GoogleTest finds this function by the type of its argument; without it a failure would show the
// bytes of the struct instead of the case's name.
void PrintTo(const TonicCase& settings, std::ostream* out)
{
    *out << settings.name;
}

class WholeQuestion : public ProgramFixture, public ::testing::WithParamInterface<TonicCase> {
protected:
    // Only what differs from major and easy is chosen, so this relies on the program starting with
    // those two.
    void chooseSettings(const TonicCase& settings)
    {
        if (settings.scaleKind == ScaleKind::HarmonicMinor)
            engine().chooseScaleKind(ScaleKind::HarmonicMinor);
        if (settings.hardLevel)
            engine().chooseLevel(true);
    }
};

TEST_P(WholeQuestion, KeysThenNamesGiveTheFullTraceAndFillTheAnswerRow)
{
    const TonicCase settings = GetParam();
    chooseSettings(settings);
    // Marks where this question's messages begin; the comparison at the end of the test takes
    // everything from here on.
    const std::size_t before = outputs.messages().size();
    const std::int64_t start = clock.elapsedMs();
    click(questionButton());
    const int tonic = state().tonicNote;
    const int tonicIndex = state().tonicIndex;
    const auto set = std::find_if(tonicSets().begin(), tonicSets().end(), [&](const TonicSet& each) {
        return std::string_view(each.name) == settings.name;
    });
    ASSERT_NE(set, tonicSets().end());
    // The order holds numbers counted from 1, its first at index 1, while the tonics are counted
    // from 0: a 3 in tonicOrder[1] picks tonics.at(2).
    const Tonic& drawn = set->tonics.at(static_cast<std::size_t>(state().tonicOrder[1] - 1));
    EXPECT_EQ(tonicIndex, drawn.index) << "the tonic of the first number of the order";
    EXPECT_EQ(tonic, drawn.note);

    ExpectedTrace expected(start);
    // The tonic comes a full second after the click.
    expected.wait(1000);
    expected.note(tonic, 500);
    // The empty first place lets a degree be used directly as the index.
    const std::array<FlatGlyphButton*, 9> arrows{nullptr, arrow(1), arrow(2),
                                                 arrow(3), arrow(4), arrow(5),
                                                 arrow(6), arrow(7), arrow(8)};
    for (int degree = 2; degree <= 8; ++degree) {
        const int key = expectedKey(tonic, settings.scaleKind, degree);
        pressKey(key);
        expected.note(key, 500);
        EXPECT_TRUE(arrows[static_cast<std::size_t>(degree)]->isVisible()) << "degree " << degree;
        // Degree 2 is the first one to find, so after it one answer is right, and after degree 8
        // seven are.
        EXPECT_EQ(state().rightCount, degree - 1);
        EXPECT_EQ(label("markLine")->text(), QStringLiteral("Note  :20"));
    }
    // The seventh right key ends the phase within the same press: the jingle, half a second of
    // silence, then the whole scale. The names are asked for only after that, which is why the
    // phase is checked here.
    expected.success();
    expected.wait(500);
    expected.scale(tonic, settings.scaleKind);
    EXPECT_FALSE(inPhase(Phase::Keys));
    EXPECT_TRUE(inPhase(Phase::Names));
    EXPECT_TRUE(grid()->isVisible());
    const QString tonicName = QString::fromUtf8(noteNames[static_cast<std::size_t>(tonicIndex)].data());
    EXPECT_EQ(label("namePrompt")->text(),
              QStringLiteral("La gamme commence sur un ") + tonicName + QStringLiteral(". Trouvez les autres notes."));
    EXPECT_EQ(answerButton(1)->text(), tonicName);
    // The eighth note bears the tonic's name too, but it has to be found like the others.
    EXPECT_EQ(answerButton(8)->text(), QStringLiteral("?"));

    // What the window shows while it waits after each name: "EXACT" must stand
    // through the whole pause after the last one (which it spends in short
    // waits, answering screen readers in between), and not before.
    std::vector<std::pair<std::int64_t, QString>> exactDuringWaits;
    // Notes the label at every wait, as an empty string while it is hidden. The time given is the
    // one the wait reaches, so the last entry falls on the end of the pause.
    clock.setWaitHook([&](std::int64_t nowMs) {
        exactDuringWaits.emplace_back(nowMs, label("exactLabel")->isVisible() ? label("exactLabel")->text() : QString());
    });
    for (int degree = 2; degree <= 8; ++degree) {
        pressName(expectedName(tonicIndex, settings.scaleKind, degree));
        expected.success();
        EXPECT_EQ(label("markLine")->text(), QStringLiteral("Note  :20")) << "name of degree " << degree;
        // Seven answers come from the keyboard, so degree 2 makes 8 and degree 8 makes 14.
        EXPECT_EQ(state().rightCount, 7 + degree - 1);
    }
    clock.setWaitHook({});
    const std::int64_t lastSuccessEnd = expected.messages().back().timeMs;
    // Calling back() on an empty vector is undefined, so the test has to stop here.
    ASSERT_FALSE(exactDuringWaits.empty());
    EXPECT_EQ(exactDuringWaits.back(), std::make_pair(lastSuccessEnd + 1500, QStringLiteral("EXACT")));
    // The comparison is strict because the wait that ends exactly at lastSuccessEnd still belongs
    // to the last note of the jingle, before "EXACT" is shown.
    for (const auto& [atMs, shown] : exactDuringWaits)
        EXPECT_EQ(shown, atMs > lastSuccessEnd ? QStringLiteral("EXACT") : QString()) << "at " << atMs << " ms";
    expected.wait(1500);
    // Compares every message with its exact time, from the click to the end of the last jingle; an
    // extra note or a shift of one millisecond fails.
    EXPECT_EQ(messagesSince(before), expected.messages());
    // The closing pause makes no sound, so only the clock can show that it lasted 1500 ms.
    EXPECT_EQ(clock.elapsedMs(), expected.messages().back().timeMs + 1500);
    EXPECT_EQ(state().rightCount, 14);
    EXPECT_EQ(state().wrongCount, 0);
    EXPECT_FALSE(inPhase(Phase::Names));
    EXPECT_FALSE(label("exactLabel")->isVisible()) << "EXACT is gone after its pause";
    EXPECT_TRUE(questionButton()->isVisible());
    EXPECT_TRUE(replayButton()->isVisible());
    EXPECT_EQ(answerButton(8)->text(), tonicName);
}

// The last argument names each instance after its case, so a failure ends in "/MajorHard" and not
// in a bare number. The names must differ from one another.
INSTANTIATE_TEST_SUITE_P(EachTonicCase, WholeQuestion,
                         ::testing::Values(TonicCase{"MajorEasy", ScaleKind::Major, false}, TonicCase{"MajorHard", ScaleKind::Major, true},
                                           TonicCase{"MinorEasy", ScaleKind::HarmonicMinor, false}, TonicCase{"MinorHard", ScaleKind::HarmonicMinor, true}),
                         [](const ::testing::TestParamInfo<TonicCase>& info) { return info.param.name; });

class QuestionOnDo : public ProgramFixture {
protected:
    // Names and keys are numbered apart: DO is 16 as a name on the grid and 60 as a key.
    static constexpr int doIndex = 16;
    static constexpr int doNote = 60;

    void SetUp() override
    {
        // The base class has to set the program up before a question can be started in it. Each
        // test then begins in the keyboard phase, waiting for degree 2.
        ProgramFixture::SetUp();
        startQuestionOn(doIndex);
    }

    std::vector<QString> answerRow()
    {
        std::vector<QString> captions;
        for (QPushButton* button : {answerButton(1), answerButton(2), answerButton(3), answerButton(4), answerButton(5),
                                    answerButton(6), answerButton(7), answerButton(8)})
            captions.push_back(button->text());
        return captions;
    }
};

TEST_F(QuestionOnDo, AnswerRowEndsAsTheScaleNames)
{
    findAllKeys();
    nameAllDegrees();
    const std::vector<QString> expected{"DO", "RE", "MI", "FA", "SOL", "LA", "SI", "DO"};
    EXPECT_EQ(answerRow(), expected);
}

TEST_F(QuestionOnDo, WrongAnswersAreCountedOnceEachAndLeaveTheDegree)
{
    // The value is a key's number when onKeyboard is true and a name's index otherwise.
    // degreeBefore is checked before the press, so a row used at the wrong moment stops at once.
    struct WrongPress {
        const char* name;
        bool onKeyboard;
        int value;
        int degreeBefore;
    };
    // The rows are not independent: the test gives right answers between them to reach each
    // degreeBefore. 62 is right at degree 2 and wrong at degree 3, and 62 + 12 is the same note an
    // octave too high.
    const WrongPress wrongPresses[] = {
        {"the tonic's own key", true, doNote, 2},
        {"the right degree an octave up", true, 62 + 12, 2},
        {"a key already found", true, 62, 3},
        {"SI# for DO", false, 28, 8},
    };
    int wrongSoFar = state().wrongCount;
    const auto pressWrong = [&](const WrongPress& wrong) {
        SCOPED_TRACE(wrong.name);
        // An ASSERT in a lambda leaves only the lambda; the test itself goes on with the next
        // press.
        ASSERT_EQ(state().degree, wrong.degreeBefore);
        const std::size_t before = outputs.messages().size();
        const std::int64_t at = clock.elapsedMs();
        if (wrong.onKeyboard)
            pressKey(wrong.value);
        else
            pressName(wrong.value);
        // The count runs on from one call to the next, so a press counted twice fails here.
        EXPECT_EQ(state().wrongCount, ++wrongSoFar);
        EXPECT_EQ(state().degree, wrong.degreeBefore);
        EXPECT_TRUE(label("markLine")->text().startsWith(QStringLiteral("Moyenne  : ")));
        ExpectedTrace figure(at);
        figure.failure();
        // Nothing but the falling figure may sound, and it starts at the moment of the press.
        EXPECT_EQ(messagesSince(before), figure.messages());
    };

    pressWrong(wrongPresses[0]);
    pressWrong(wrongPresses[1]);
    pressKey(62);
    pressWrong(wrongPresses[2]);
    // The keys of degrees 3 to 8, since 62 was found above; the last one opens the names phase.
    for (int key : {64, 65, 67, 69, 71, 72})
        pressKey(key);
    // Six names take the degree from 2 to 8, leaving only the final DO for the SI# press.
    for (int name : {18, 20, 15, 17, 19, 21})
        pressName(name);
    pressWrong(wrongPresses[3]);
    pressName(doIndex);
    EXPECT_FALSE(inPhase(Phase::Names));
    // Seven keys and seven names; the four wrong presses take nothing away.
    EXPECT_EQ(state().rightCount, 14);
}

TEST_F(QuestionOnDo, PressesMadeWhileANoteSoundsAreJudgedAfterwardsInOrder)
{
    // 200 ms falls inside the 500 ms of the first note, so the three presses arrive while it
    // sounds.
    const std::int64_t during = clock.elapsedMs() + 200;
    whenTimeReaches(during, [this] {
        postPress(keyboard(), keyPosition(64));
        postPress(keyboard(), keyPosition(doNote));
        postPress(keyboard(), keyPosition(65));
    });
    const std::size_t before = outputs.messages().size();
    const std::int64_t at = clock.elapsedMs();
    pressKey(62);
    EXPECT_EQ(state().degree, 3) << "nothing else is judged inside the running judgement";
    settle();
    clock.setWaitHook({});

    // 62 moves the degree to 3 and 64 to 4, the tonic's key is wrong and leaves it there, and 65
    // moves it to 5.
    EXPECT_EQ(state().degree, 5);
    EXPECT_EQ(state().rightCount, 3);
    EXPECT_EQ(state().wrongCount, 1);
    // The queued answers follow one another without a gap: 62 from 0 to 500 ms, 64 to 1000, the
    // falling figure to 1500 and 65 to 2000, although all three were pressed at 200.
    ExpectedTrace expected(at);
    expected.note(62, 500);
    expected.note(64, 500);
    expected.failure();
    expected.note(65, 500);
    EXPECT_EQ(messagesSince(before), expected.messages());
}

TEST_F(QuestionOnDo, GridPressWhileExactShowsIsNotJudged)
{
    findAllKeys();
    for (int name : {18, 20, 15, 17, 19, 21})
        pressName(name);
    // Pressed while the last jingle sounds: it reaches the window when "EXACT" is
    // being shown, with the degree already past the octave.
    whenTimeReaches(clock.elapsedMs() + 100, [this] { postPress(grid(), namePosition(doIndex)); });
    pressName(doIndex);
    settle();
    clock.setWaitHook({});
    EXPECT_EQ(state().rightCount, 14);
    EXPECT_EQ(state().wrongCount, 0);
    // 9 is one past the octave, so no name is awaited and the late press has nothing to be
    // compared with.
    EXPECT_EQ(state().degree, 9);
}

TEST_F(QuestionOnDo, OutsideTheKeyboardPhaseAPressOnlySoundsItsNote)
{
    findAllKeys();
    const int right = state().rightCount;
    const std::size_t before = outputs.messages().size();
    const std::int64_t at = clock.elapsedMs();
    // With the keys all found, the names phase is under way. The point lies on the key of note 77,
    // which sounds for 300 ms where a right answer takes 500.
    press(keyboard(), {505, 100});
    ExpectedTrace expected(at);
    expected.note(77, 300);
    EXPECT_EQ(messagesSince(before), expected.messages());
    EXPECT_EQ(state().rightCount, right);
}

TEST_F(QuestionOnDo, ReplayPlaysTheScaleOnlyBetweenQuestions)
{
    std::size_t before = outputs.messages().size();
    // Asks the engine directly, so the refusal is shown to come from it and not merely from the
    // state of the button.
    engine().replay();
    EXPECT_EQ(outputs.messages().size(), before) << "no replay while a phase is under way";

    findAllKeys();
    nameAllDegrees();
    // Finding the keys and names has added messages, so the mark is taken again.
    before = outputs.messages().size();
    const std::int64_t at = clock.elapsedMs();
    click(replayButton());
    ExpectedTrace expected(at);
    expected.scale(doNote, ScaleKind::Major);
    EXPECT_EQ(messagesSince(before), expected.messages());
}

TEST_F(QuestionOnDo, AnswerButtonsDoNothing)
{
    findAllKeys();
    // A copy, so the later comparisons are with the values from before the clicks.
    const ExerciseState snapshot = state();
    const std::size_t before = outputs.messages().size();
    // Button 3 still hides its name and button 1 already shows the tonic; neither may react.
    click(answerButton(3));
    click(answerButton(1));
    EXPECT_EQ(outputs.messages().size(), before);
    EXPECT_EQ(state().degree, snapshot.degree);
    EXPECT_EQ(state().rightCount, snapshot.rightCount);
    EXPECT_EQ(answerButton(3)->text(), QStringLiteral("?"));
}

} // namespace
} // namespace solvane::testing
