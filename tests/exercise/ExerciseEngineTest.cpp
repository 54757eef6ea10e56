// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercise/ExerciseEngine.h"

#include "RecordingView.h"

#include "exercise/ExerciseView.h"
#include "midi/MidiPlayer.h"
#include "tests/support/RecordingPort.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace solvane {
namespace {

using testing::RecordingView;

// Keeps what the engine reports, in the order of the calls. Tests clear presses after setting up a
// question, so that the indexes they use count from their own first press.
class RecordingListener final : public AnswerListener {
public:
    void seriesStarted(ScaleKind scaleKind, bool hardLevel) override { starts.push_back({scaleKind, hardLevel}); }
    void pressJudged(const JudgedPress& press) override { presses.push_back(press); }
    void seriesFinished(const FinishedSeries& series) override { finished.push_back(series); }

    std::vector<std::pair<ScaleKind, bool>> starts;
    std::vector<JudgedPress> presses;
    std::vector<FinishedSeries> finished;
};

// A series driven with no window: a virtual clock, a recording MIDI output,
// a results log in a folder of the test's own.
class EngineSeries : public ::testing::Test {
protected:
    EngineSeries()
    {
        // The test's name in the path keeps tests of one run apart. Whatever an earlier run left
        // there is removed first, since old lines in the results file would change what
        // resultsFile returns.
        folder = std::filesystem::temp_directory_path()
               / ("engine-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-"
                  + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
    }
    ~EngineSeries() override { std::filesystem::remove_all(folder); }

    // Builds and starts the engine on the first call and returns the same one afterwards. A test
    // that needs a started engine before its first action calls this alone; a test may also
    // prepare the folder before that call.
    ExerciseEngine& engine()
    {
        if (!engine_) {
            engine_ = std::make_unique<ExerciseEngine>(clock, midi, view, LocaleFormats::named("C"),
                                                       ResultsLogPlace{folder, folder / "results.txt"}, &listener);
            engine_->start();
        }
        return *engine_;
    }

    // Asks questions until one is on DO (index 16, MIDI 60); a cycle holds it once.
    void askQuestionOnDo()
    {
        // Leaves the engine in the keyboard phase of the question on DO. Between one and seven
        // questions have been asked by then, so a test that needs the count must read
        // questionCount and not assume 1.
        for (int attempt = 0; attempt < 7; ++attempt) {
            engine().askQuestion();
            if (engine().state().tonicIndex == 16)
                return;
        }
        // FAIL returns from the function it stands in, which is why this helper has to return
        // void.
        FAIL() << "no question on DO within a cycle";
    }

    // Read in binary so that the \r\n line ends reach the comparisons unchanged. If the file does
    // not exist, the result is an empty string.
    [[nodiscard]] std::string resultsFile() const
    {
        std::ifstream file(folder / "results.txt", std::ios::binary);
        return {std::istreambuf_iterator<char>(file), {}};
    }

    // Only the path is prepared here. The fixture does not create the folder, which lets a test
    // put a plain file in its place.
    std::filesystem::path folder;
    VirtualClock clock{LocalDateTime{2026, 12, 17, 10, 15, 42, 0}};
    RecordingOutputs outputs{clock};
    MidiPlayer midi{clock, outputs, [](std::string_view) {}};
    RecordingView view;
    RecordingListener listener;

private:
    // Declared last, so it is destroyed first: the engine is built on the clock, the player, the
    // view and the listener, which must outlive it.
    std::unique_ptr<ExerciseEngine> engine_;
};

TEST_F(EngineSeries, StartsAMajorEasySeriesWithAnEmptyPanel)
{
    // This call alone starts the series; no question is asked, so the mark line has its label and
    // no figure.
    engine();
    EXPECT_EQ(engine().phase(), Phase::NoQuestion);
    EXPECT_EQ(view.scaleCaption, "Gamme Majeure");
    EXPECT_EQ(view.levelCaption, "Facile");
    EXPECT_EQ(view.line(PanelLine::Questions), "Questions: 0");
    EXPECT_EQ(view.line(PanelLine::Mark), "Note  :");
    EXPECT_TRUE(view.questionButtonShown);
    EXPECT_FALSE(view.replayButtonShown);
    ASSERT_EQ(listener.starts.size(), 1u);
    EXPECT_EQ(listener.starts[0], std::make_pair(ScaleKind::Major, false));
}

// An output that appeared during a question takes over when the next one
// starts, before its tonic sounds.
TEST_F(EngineSeries, TheNextQuestionSoundsOnTheOutputWaitingForIt)
{
    engine();
    // The log is shared because the port itself is moved away into the player; the test can still
    // read what was sent to it.
    auto waitingLog = std::make_shared<RecordingLog>(clock);
    midi.port().switchAtNextQuestion(readyPort({std::make_unique<RecordingPort>(waitingLog)}));
    // Drops what the first output received at the start, so the single Close checked below is all
    // that the question brought it: the tonic did not go there.
    outputs.clearEvents();

    engine().askQuestion();

    ASSERT_FALSE(outputs.events().empty());
    EXPECT_EQ(outputs.events().front().kind, RecordedEvent::Kind::Close);
    EXPECT_EQ(outputs.events().size(), 1u);
    ASSERT_FALSE(waitingLog->events.empty());
    // A short MIDI message is packed with the status in the low byte, the note in the second and
    // the velocity in the third. Multiplying by 256 puts the tonic in the second byte: for DO 60
    // the message is 0x5F3C90.
    EXPECT_EQ(waitingLog->events.front().message, 0x5F0090u + engine().state().tonicNote * 256u);
}

// One whole question on DO major, with one wrong key and one name given too
// early, then the series line at the end.
TEST_F(EngineSeries, DrivesAWholeQuestionAndWritesTheSeriesLine)
{
    askQuestionOnDo();
    EXPECT_EQ(engine().phase(), Phase::Keys);
    EXPECT_TRUE(view.keyboardShown);
    EXPECT_FALSE(view.questionButtonShown);
    EXPECT_EQ(view.instructions[1], "à la Gamme Majeure qui commence à la flèche.");
    EXPECT_TRUE(view.arrowsShown[1]);
    // Slot 0 is unused, so the index is the degree: 1 is the tonic and 8 its octave.
    EXPECT_EQ(view.arrowNotes, (std::array<int, 9>{0, 60, 62, 64, 65, 67, 69, 71, 72}));
    const int questions = engine().state().questionCount;
    listener.presses.clear();

    // The second degree, 62, is expected. A wrong key is counted but does not advance the
    // question: its arrow stays hidden and 62 is still the next right key.
    engine().pressKey(63);
    EXPECT_EQ(view.line(PanelLine::Wrong), "Fausses : 1");
    EXPECT_EQ(view.line(PanelLine::Mark), "Moyenne  : 0");
    EXPECT_FALSE(view.arrowsShown[2]);
    // Six right keys take the scale up to the seventh degree. The tonic is given by the question,
    // so seven keys are needed, and the phase must not end before the octave.
    for (const int key : {62, 64, 65, 67, 69, 71})
        engine().pressKey(key);
    EXPECT_EQ(engine().phase(), Phase::Keys);
    EXPECT_TRUE(view.arrowsShown[7]);
    engine().pressKey(72);

    EXPECT_EQ(engine().phase(), Phase::Names);
    EXPECT_TRUE(view.gridShown);
    EXPECT_EQ(view.namePrompt, "La gamme commence sur un DO. Trouvez les autres notes.");
    EXPECT_EQ(view.answers, (std::vector<std::string>{"", "DO", "?", "?", "?", "?", "?", "?", "?"}));

    engine().pressName(20); // MI, the third degree, while the second is asked
    EXPECT_EQ(view.answers[2], "?");
    // Names are given by grid index, where the naturals from 15 to 21 are FA, DO, SOL, RE, LA, MI,
    // SI. The rising scale is therefore 18, 20, 15, 17, 19, 21 and then 16 for the DO that ends
    // it.
    for (const int name : {18, 20, 15, 17, 19, 21})
        engine().pressName(name);
    EXPECT_FALSE(view.questionButtonShown);
    engine().pressName(16);

    EXPECT_EQ(engine().phase(), Phase::Answered);
    EXPECT_EQ(view.answers, (std::vector<std::string>{"", "DO", "RE", "MI", "FA", "SOL", "LA", "SI", "DO"}));
    // EXACT is shown and hidden again within the last pressName, so only the counter can prove
    // that it appeared.
    EXPECT_EQ(view.exactShownTimes, 1);
    EXPECT_FALSE(view.exactShown) << "EXACT goes after its pause";
    EXPECT_TRUE(view.questionButtonShown);
    EXPECT_TRUE(view.replayButtonShown);
    // Seven keys and seven names are right, one of each is wrong: 20 * 14 / 16 = 17.5.
    EXPECT_EQ(view.line(PanelLine::Right), "Justes : 14");
    EXPECT_EQ(view.line(PanelLine::Wrong), "Fausses : 2");
    EXPECT_EQ(view.line(PanelLine::Mark), "Note  :17.5");

    // Press 0 is the wrong key, 1 to 7 are the right keys, 8 is the early name and 9 to 15 are the
    // right names.
    ASSERT_EQ(listener.presses.size(), 16u);
    const JudgedPress& wrongKey = listener.presses[0];
    EXPECT_EQ(wrongKey.phase, AnswerPhase::Keys);
    EXPECT_EQ(wrongKey.degree, 2);
    EXPECT_EQ(wrongKey.expected, 62);
    EXPECT_EQ(wrongKey.given, 63);
    EXPECT_FALSE(wrongKey.right);
    EXPECT_EQ(wrongKey.tonicIndex, 16);
    const JudgedPress& octave = listener.presses[7];
    EXPECT_EQ(octave.degree, 8);
    EXPECT_EQ(octave.given, 72);
    EXPECT_TRUE(octave.right);
    const JudgedPress& earlyName = listener.presses[8];
    EXPECT_EQ(earlyName.phase, AnswerPhase::Names);
    EXPECT_EQ(earlyName.degree, 2);
    EXPECT_EQ(earlyName.expected, 18);
    EXPECT_EQ(earlyName.given, 20);
    EXPECT_FALSE(earlyName.right);
    EXPECT_EQ(listener.presses[15].degree, 8);
    EXPECT_TRUE(listener.presses[15].right);
    // Each wrong press is told with what was pressed, the right ones not.
    EXPECT_EQ(view.wrongPressesTold,
              (std::vector<std::pair<AnswerPhase, int>>{{AnswerPhase::Keys, 63}, {AnswerPhase::Names, 20}}));
    // The wrong key's figure lasts 500 ms and the next press follows it at
    // once; a right key's note lasts 500 ms too.
    EXPECT_EQ(listener.presses[1].thinkingMs, 500);
    EXPECT_EQ(listener.presses[2].thinkingMs, 500);

    engine().quit();
    EXPECT_TRUE(view.closed);
    // The count is taken from the state because the questions asked on the way to DO belong to the
    // same series.
    const std::string expectedLine = "Construction de gammes sur le clavier Gamme Majeure  Facile , Questions: "
                                   + std::to_string(questions) + ", Justes: 14, Fausses: 2, Note: 17.5\r\n";
    const std::string written = resultsFile();
    // The file holds the accented letter as the single byte E9, while the panel texts are UTF-8.
    EXPECT_TRUE(written.starts_with("R\xE9sultat des tests\r\n")) << written;
    EXPECT_TRUE(written.ends_with(expectedLine)) << written;
    ASSERT_EQ(listener.finished.size(), 1u);
    EXPECT_EQ(listener.finished[0].right, 14);
    EXPECT_EQ(listener.finished[0].wrong, 2);
    EXPECT_EQ(listener.finished[0].grade, 17.5L);
}

// The figures are told once a question, when its last name is found, with
// the panel as it then shows; nothing before it, nor the next question's
// start, tells them.
TEST_F(EngineSeries, TheQuestionsFiguresAreToldOnceWhenItsLastNameIsFound)
{
    askQuestionOnDo();
    for (const int key : {62, 64, 65, 67, 69, 71, 72})
        engine().pressKey(key);
    for (const int name : {18, 20, 15, 17, 19, 21})
        engine().pressName(name);
    // A wrong name in place of the final DO: thirteen answers are right by now, but the question
    // is not finished, so no figures may be told yet.
    engine().pressName(17);
    EXPECT_TRUE(view.figuresTold.empty());
    engine().pressName(16);
    ASSERT_EQ(view.figuresTold.size(), 1u);
    // Comparing with the current panel shows that the figures are told after the last answer has
    // been counted.
    EXPECT_EQ(view.figuresTold[0], view.panel);
    EXPECT_EQ(view.line(PanelLine::Right), "Justes : 14");
    EXPECT_EQ(view.line(PanelLine::Wrong), "Fausses : 1");
    engine().replay();
    engine().askQuestion();
    engine().pressKey(53);
    EXPECT_EQ(view.figuresTold.size(), 1u);
}

TEST_F(EngineSeries, KeysOutsideTheKeyboardPhaseOnlySound)
{
    engine();
    const std::size_t before = outputs.messages().size();
    engine().pressKey(70);
    const auto messages = outputs.messages();
    ASSERT_EQ(messages.size(), before + 2);
    // The key is in the middle byte: 0x46 is 70. The pair is 300 ms apart here, against 500 ms for
    // a right key in a question.
    EXPECT_EQ(messages[before].message, 0x5F4690u) << "note on, 70, velocity 95";
    EXPECT_EQ(messages[before + 1].message, 0x4680u) << "note off, 70";
    EXPECT_EQ(messages[before + 1].timeMs - messages[before].timeMs, 300);
    EXPECT_TRUE(listener.presses.empty());
    EXPECT_EQ(engine().state().rightCount + engine().state().wrongCount, 0);
}

// After the marks are reset in the middle of a question, no phase is left
// open: a key only sounds and a name does nothing.
TEST_F(EngineSeries, ResetInTheMiddleOfAQuestionClosesItsPhase)
{
    askQuestionOnDo();
    engine().resetMarks();
    EXPECT_EQ(engine().phase(), Phase::NoQuestion);
    EXPECT_FALSE(view.keyboardShown);
    // Key 62 and name 18 would both be right for the second degree on DO, so counters still at
    // zero prove that neither phase was left open.
    engine().pressKey(62);
    engine().pressName(18);
    EXPECT_EQ(engine().state().rightCount, 0);
    EXPECT_EQ(engine().state().wrongCount, 0);
    // One start comes from the engine and one from the reset, which begins a new series.
    EXPECT_EQ(listener.starts.size(), 2u);
}

TEST_F(EngineSeries, AnUnwritableResultsFileStopsTheActBeforeAnythingChanges)
{
    // A file where the results folder should be.
    std::ofstream(folder.string()) << "in the way";
    // The question gives the series something to record, since a series without a question gets no
    // line. The engine is first built here, with the file already in the way.
    engine().askQuestion();

    EXPECT_THROW(engine().quit(), ResultsFileError);
    EXPECT_FALSE(view.closed);
    // The line of the old series is written before the level changes. When that fails, the level,
    // the count, the open phase and the caption must all be as they were, so that the user can go
    // on.
    EXPECT_THROW(engine().chooseLevel(true), ResultsFileError);
    EXPECT_EQ(view.levelCaption, "Facile");
    EXPECT_FALSE(engine().state().hardLevel);
    EXPECT_EQ(engine().state().questionCount, 1);
    EXPECT_EQ(engine().phase(), Phase::Keys);
    EXPECT_TRUE(listener.finished.empty());
    std::filesystem::remove(folder);
}

TEST_F(EngineSeries, ChoosingAKindOrLevelEndsTheSeriesAndStartsAnother)
{
    engine().askQuestion();
    engine().chooseLevel(true);
    EXPECT_EQ(view.levelCaption, "Difficile");
    EXPECT_EQ(view.line(PanelLine::Questions), "Questions: 0");
    EXPECT_EQ(engine().phase(), Phase::NoQuestion);
    // No key was pressed, so there is no mark to compute and the line carries a text in its place.
    EXPECT_TRUE(resultsFile().ends_with("Gamme Majeure  Facile , Questions: 1, Justes: 0, Fausses: 0, Pas de notation\r\n"));

    engine().chooseScaleKind(ScaleKind::HarmonicMinor);
    EXPECT_EQ(view.scaleCaption, "Gamme mineure harmonique");
    // Changing the kind keeps the level chosen before, hence true for a hard series.
    EXPECT_EQ(listener.starts.back(), std::make_pair(ScaleKind::HarmonicMinor, true));
    EXPECT_EQ(listener.finished.size(), 1u) << "no line for a series without a question";
}

// Keys played on a MIDI keyboard in a question on DO major (RE 62 expected
// first), whatever octave the keyboard plays in.
struct PlayedCase {
    const char* name;
    std::vector<int> played;
    int right;
    int wrong;
    std::vector<int> given; // the keys judged, as the history is told
};

// GoogleTest finds this overload by argument lookup and uses it to name the row in its output in
// place of a dump of the struct.
void PrintTo(const PlayedCase& row, std::ostream* out)
{
    *out << row.name;
}

class PlayedNotes : public EngineSeries, public ::testing::WithParamInterface<PlayedCase> {};

// The first right note fixes a shift in whole octaves for the rest of the question; a wrong one
// does not. After 86 the shift is -24, so 100 is judged as 76 and 88 as 64. After 74 it is -12, so
// 64 becomes 52 and is wrong, although 64 itself is the key expected.
TEST_P(PlayedNotes, AreMovedByWholeOctavesOntoThePicture)
{
    const PlayedCase& row = GetParam();
    askQuestionOnDo();
    listener.presses.clear();
    for (const int note : row.played)
        engine().playNote(note);
    EXPECT_EQ(engine().state().rightCount, row.right);
    EXPECT_EQ(engine().state().wrongCount, row.wrong);
    std::vector<int> given;
    for (const JudgedPress& press : listener.presses)
        given.push_back(press.given);
    EXPECT_EQ(given, row.given);
}

// The last argument turns each row's name into part of the test's name, so the names must be
// unique and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Keyboards, PlayedNotes,
    ::testing::Values(
        PlayedCase{"WholeScaleAnOctaveAbove", {74, 76, 77, 79, 81, 83, 84}, 7, 0, {62, 64, 65, 67, 69, 71, 72}},
        PlayedCase{"WholeScaleTwoOctavesBelow", {38, 40, 41, 43, 45, 47, 48}, 7, 0, {62, 64, 65, 67, 69, 71, 72}},
        PlayedCase{"WrongFirstNoteFixesNothing", {75, 50, 52}, 2, 1, {63, 62, 64}},
        PlayedCase{"ShiftHoldsAfterTheFirstRightKey", {86, 100, 88}, 2, 1, {62, 76, 64}},
        PlayedCase{"NoteOffThePictureAfterTheShift", {86, 103}, 1, 1, {62, 79}},
        PlayedCase{"ScaleMustStillRiseFromTheTonic", {74, 64}, 1, 1, {62, 52}}),
    [](const ::testing::TestParamInfo<PlayedCase>& info) { return std::string(info.param.name); });

TEST_F(EngineSeries, EachQuestionStartsWithoutAShiftAndOtherPhasesPlayTheNoteItself)
{
    askQuestionOnDo();
    engine().playNote(86); // RE two octaves up: the shift is -24
    engine().askQuestion();
    const int tonic = engine().state().tonicNote;
    const int second = tonic + 2; // every scale's second degree is a tone up
    // With the old shift of -24 this note would land an octave below the second degree and be
    // wrong, leaving the degree at 2. Reaching 3 shows that the shift was worked out afresh.
    engine().playNote(second + 12);
    EXPECT_EQ(engine().state().degree, 3) << "the new question moved the note by -12, not -24";

    // Closes the keyboard phase, so that the next note has no question to be fitted to and sounds
    // as played.
    engine().resetMarks();
    const std::size_t start = outputs.messages().size();
    engine().playNote(100);
    const auto messages = outputs.messages();
    ASSERT_EQ(messages.size(), start + 2);
    EXPECT_EQ(messages[start].message, 0x5F6490u) << "note on, 100, at its own pitch";
    EXPECT_EQ(messages[start + 1].timeMs - messages[start].timeMs, 300);
}

} // namespace
} // namespace solvane
