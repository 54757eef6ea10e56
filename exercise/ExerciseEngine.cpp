#include "exercise/ExerciseEngine.h"

#include "exercise/ExerciseView.h"
#include "exercise/MusicTables.h"
#include "exercise/ResultsLog.h"
#include "midi/MidiPlayer.h"
#include "platform/Clock.h"

#include <chrono>
#include <exception>
#include <string>

namespace solvane {

namespace {

constexpr int tonicDelayMs = 1000;
constexpr int tonicLengthMs = 500;
constexpr int rightKeyLengthMs = 500;
constexpr int freePlayLengthMs = 300;
constexpr int scaleNoteLengthMs = 300;
constexpr int beforeScaleMs = 500;
constexpr int exactShownMs = 1500;
constexpr int phaseComplete = lastDegree + 1;

constexpr std::string_view easyCaption = "Facile";
constexpr std::string_view hardCaption = "Difficile";
constexpr std::string_view unanswered = "?";

std::uint8_t midiNote(int note)
{
    return static_cast<std::uint8_t>(note);
}

} // namespace

ExerciseEngine::ExerciseEngine(Clock& clock, MidiPlayer& midi, ExerciseView& view, LocaleFormats locale,
                               ResultsLogPlace resultsLog, AnswerListener* listener)
    : clock_(clock)
    , midi_(midi)
    , view_(view)
    , locale_(std::move(locale))
    , resultsLog_(std::move(resultsLog))
    , listener_(listener)
{
}

void ExerciseEngine::start()
{
    state_.scaleKind = firstScaleKind;
    view_.showScaleCaption(scaleCaption(state_.scaleKind));
    state_.hardLevel = false;
    view_.showLevelCaption(easyCaption);
    beginSeries();
    showPanel();
    shuffleTonics(state_, easyCycleLength, clock_);
    view_.setReplayButtonShown(false);
    view_.processPendingMessages();
    announceSeries();
}

// A fresh series on the current kind and level: zeroed figures, an empty
// question area, the question button ready.
void ExerciseEngine::beginSeries()
{
    resetSeries(state_);
    phase_ = Phase::NoQuestion;
    showPanel();
    view_.setQuestionButtonShown(true);
    view_.setReplayButtonShown(false);
    view_.clearQuestionArea();
    view_.processPendingMessages();
}

void ExerciseEngine::announceSeries()
{
    if (listener_ != nullptr)
        listener_->seriesStarted(state_.scaleKind, state_.hardLevel);
}

void ExerciseEngine::showPanel()
{
    const PanelTexts texts = panelTexts(state_, locale_.decimalSeparator());
    view_.showPanelLine(PanelLine::Questions, texts.questions);
    view_.showPanelLine(PanelLine::Right, texts.right);
    view_.showPanelLine(PanelLine::Wrong, texts.wrong);
    view_.showPanelLine(PanelLine::Abandons, texts.abandons);
    view_.showPanelLine(PanelLine::Thinking, texts.thinking);
    view_.showPanelLine(PanelLine::Mark, texts.mark);
}

void ExerciseEngine::showMark()
{
    const MarkTexts texts = updateMark(state_, phase_ == Phase::Keys, locale_.decimalSeparator());
    view_.showPanelLine(PanelLine::Mark, texts.mark);
    view_.showPanelLine(PanelLine::Thinking, texts.thinking);
}

void ExerciseEngine::readClock()
{
    state_.clockNow = secondsOfDay(clock_.localNow());
}

void ExerciseEngine::pause(int milliseconds)
{
    clock_.sleepFor(std::chrono::milliseconds(milliseconds));
}

void ExerciseEngine::askQuestion()
{
    // An output that appeared since the last question takes over from here.
    midi_.questionStarts();
    view_.clearQuestionArea();
    view_.processPendingMessages();

    ++state_.questionCount;
    showPanel();

    view_.setQuestionButtonShown(false);
    view_.setReplayButtonShown(false);

    state_.tonicIndex = takeNextTonic(state_, clock_);

    const std::string scaleLine = "à la " + std::string(scaleCaption(state_.scaleKind)) + " qui commence à la flèche.";
    view_.showInstructions({"Cliquez sur les touches qui correspondent", scaleLine,
                            "Commencez par le bas mais ne cliquez pas la première note ."});

    state_.tonicNote = pitchOfIndex(state_.tonicIndex);

    view_.showKeyboard();
    view_.placeArrow(1, state_.tonicNote);
    view_.showArrow(1);
    for (int degree = firstAnsweredDegree; degree <= lastDegree; ++degree)
        view_.placeArrow(degree, expectedKey(state_.tonicNote, state_.scaleKind, degree));

    phase_ = Phase::Keys;
    octaveShift_.reset();
    readClock();
    state_.questionStart = state_.clockNow.value();
    lastPressMs_ = clock_.elapsedMs();
    state_.degree = firstAnsweredDegree;

    view_.processPendingMessages();
    pause(tonicDelayMs);
    midi_.playNote(midiNote(state_.tonicNote), tonicLengthMs);
}

void ExerciseEngine::pressKey(int note)
{
    // The screen is brought up to date before the press is weighed, and once
    // more before its sound.
    view_.processPendingMessages();
    view_.processPendingMessages();
    if (phase_ == Phase::Keys)
        judgeKey(note);
    else
        midi_.playNote(midiNote(note), freePlayLengthMs);
}

void ExerciseEngine::playNote(int played)
{
    view_.processPendingMessages();
    view_.processPendingMessages();
    if (phase_ != Phase::Keys) {
        midi_.playNote(midiNote(played), freePlayLengthMs);
        return;
    }
    const int expected = expectedKey(state_.tonicNote, state_.scaleKind, state_.degree);
    const int onPicture = octaveShift_.toPicture(played, expected);
    // A note moved off the picture is judged as it lands there: a wrong key.
    if (onPicture == expected)
        octaveShift_.acceptRight(played, onPicture);
    judgeKey(onPicture);
}

void ExerciseEngine::playCurrentScale()
{
    midi_.playScale(scaleKey(state_.scaleKind), midiNote(state_.tonicNote), scaleNoteLengthMs);
}

// A right answer: the mark line then reads "Note  :" with the mark.
void ExerciseEngine::answeredRight()
{
    ++state_.rightCount;
    showMark();
    showPanel();
}

// A wrong answer: the mark line then reads "Moyenne  : " with the mark.
void ExerciseEngine::answeredWrong()
{
    ++state_.wrongCount;
    showPanel();
    showMark();
    view_.processPendingMessages();
    midi_.playFailure();
}

void ExerciseEngine::phaseEnded()
{
    readClock();
    state_.answerEnd = state_.clockNow.value();
    showMark();
    showPanel();
}

ExerciseEngine::PressMoment ExerciseEngine::pressMoment() const
{
    return {clock_.localNow(), clock_.elapsedMs()};
}

void ExerciseEngine::report(const PressMoment& moment, AnswerPhase phase, int degree, int expected, int given,
                            bool right)
{
    const std::int64_t sincePrevious = moment.elapsedMs - lastPressMs_;
    lastPressMs_ = moment.elapsedMs;
    if (listener_ == nullptr)
        return;
    JudgedPress press;
    press.when = moment.when;
    press.scaleKind = state_.scaleKind;
    press.hardLevel = state_.hardLevel;
    press.tonicIndex = state_.tonicIndex;
    press.phase = phase;
    press.degree = degree;
    press.expected = expected;
    press.given = given;
    press.right = right;
    press.thinkingMs = sincePrevious;
    listener_->pressJudged(press);
}

void ExerciseEngine::judgeKey(int note)
{
    const PressMoment moment = pressMoment();
    const int expected = expectedKey(state_.tonicNote, state_.scaleKind, state_.degree);
    if (note != expected) {
        answeredWrong();
        report(moment, AnswerPhase::Keys, state_.degree, expected, note, false);
        return;
    }

    answeredRight();
    midi_.playNote(midiNote(expected), rightKeyLengthMs);
    report(moment, AnswerPhase::Keys, state_.degree, expected, note, true);
    view_.showArrow(state_.degree);
    view_.processPendingMessages();
    ++state_.degree;
    if (state_.degree == phaseComplete)
        openNamePhase();
    view_.processPendingMessages();
}

// The octave is found: the scale is played and the names are asked.
void ExerciseEngine::openNamePhase()
{
    // The keyboard phase counts as over from here, for the thinking time.
    phase_ = Phase::Names;
    phaseEnded();
    midi_.playSuccess();
    pause(beforeScaleMs);
    playCurrentScale();
    const std::string_view tonicName = noteNames[static_cast<std::size_t>(state_.tonicIndex)];
    view_.showNamePrompt("La gamme commence sur un " + std::string(tonicName) + ". Trouvez les autres notes.");
    view_.showNameGrid();
    state_.degree = firstAnsweredDegree;
    view_.showAnswer(1, tonicName);
    for (int degree = firstAnsweredDegree; degree <= lastDegree; ++degree)
        view_.showAnswer(degree, unanswered);
}

void ExerciseEngine::pressName(int index)
{
    if (phase_ != Phase::Names)
        return;
    judgeName(index);
}

void ExerciseEngine::judgeName(int index)
{
    const PressMoment moment = pressMoment();
    const int expected = expectedName(state_.tonicIndex, state_.scaleKind, state_.degree);
    if (index != expected) {
        answeredWrong();
        report(moment, AnswerPhase::Names, state_.degree, expected, index, false);
        return;
    }

    answeredRight();
    const int namedDegree = state_.degree;
    view_.showAnswer(namedDegree, noteNames[static_cast<std::size_t>(expected)]);
    ++state_.degree;
    midi_.playSuccess();
    report(moment, AnswerPhase::Names, namedDegree, expected, index, true);
    if (state_.degree == phaseComplete)
        finishQuestion();
}

// Every name is found: "EXACT" for a moment, and the next question can come.
void ExerciseEngine::finishQuestion()
{
    view_.setExactShown(true);
    view_.processPendingMessages();
    phase_ = Phase::Answered;
    view_.setReplayButtonShown(true);
    view_.setQuestionButtonShown(true);
    phaseEnded();
    view_.processPendingMessages();
    pause(exactShownMs);
    view_.setExactShown(false);
}

void ExerciseEngine::replay()
{
    if (phase_ == Phase::Keys || phase_ == Phase::Names)
        return;
    playCurrentScale();
}

void ExerciseEngine::saveSeriesLine()
{
    SeriesFigures figures;
    figures.scaleCaption = std::string(scaleCaption(state_.scaleKind));
    figures.hardLevel = state_.hardLevel;
    figures.questions = state_.questionCount;
    figures.right = state_.rightCount;
    figures.wrong = state_.wrongCount;
    figures.grade = state_.grade.value();
    const LocalDateTime now = clock_.localNow();
    const std::string line = seriesLine(figures, now, locale_);
    if (const auto failure = appendResultsLine(resultsLog_.folder, resultsLog_.file, line))
        throw ResultsFileError(*failure);
    if (listener_ != nullptr)
        listener_->seriesFinished({now, state_.scaleKind, state_.hardLevel, figures.questions, figures.right,
                                   figures.wrong, figures.grade});
}

void ExerciseEngine::quit()
{
    if (state_.questionCount > 0)
        saveSeriesLine();
    programEnded_ = true;
    view_.closeWindow();
}

void ExerciseEngine::endSession()
{
    if (programEnded_)
        return;
    programEnded_ = true;
    std::exception_ptr lineFailure;
    try {
        if (state_.questionCount > 0)
            saveSeriesLine();
    } catch (const ResultsFileError&) {
        lineFailure = std::current_exception();
    }
    view_.closeWindow();
    if (lineFailure)
        std::rethrow_exception(lineFailure);
}

void ExerciseEngine::chooseScaleKind(int scaleKind)
{
    // The kind is checked before the series it would end is touched.
    const std::string_view caption = scaleCaption(scaleKind);
    if (state_.questionCount > 0)
        saveSeriesLine();
    beginSeries();
    showPanel();
    view_.showScaleCaption(caption);
    state_.scaleKind = scaleKind;
    announceSeries();
}

void ExerciseEngine::chooseLevel(bool hardLevel)
{
    if (state_.questionCount > 0)
        saveSeriesLine();
    beginSeries();
    showPanel();
    state_.hardLevel = hardLevel;
    view_.showLevelCaption(hardLevel ? hardCaption : easyCaption);
    shuffleTonics(state_, hardLevel ? hardCycleLength : easyCycleLength, clock_);
    announceSeries();
}

void ExerciseEngine::resetMarks()
{
    beginSeries();
    showPanel();
    announceSeries();
}

} // namespace solvane
