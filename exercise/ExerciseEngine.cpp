// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercise/ExerciseEngine.h"

#include "exercise/ExerciseView.h"
#include "exercise/MistakeDiagnosis.h"
#include "exercise/MusicTables.h"
#include "exercise/ResultsLog.h"
#include "midi/MidiPlayer.h"
#include "platform/Clock.h"

#include <algorithm>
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
// How long a screen reader's question may wait during a pause that answers.
constexpr std::int64_t answeringSliceUs = 50'000;
// The degree reached once lastDegree has been answered: with degrees 2 to 8, the value 9 ends a
// phase.
constexpr int phaseComplete = lastDegree + 1;

constexpr std::string_view easyCaption = "Facile";
constexpr std::string_view hardCaption = "Difficile";
constexpr std::string_view revisionCaption = "Révision";
constexpr std::string_view unanswered = "?";

// Narrows to the byte the player takes; a note outside 0..255 would wrap silently, so callers pass
// real MIDI notes.
std::uint8_t midiNote(int note)
{
    return static_cast<std::uint8_t>(note);
}

} // namespace

ExerciseEngine::ExerciseEngine(Clock& clock, MidiPlayer& midi, ExerciseView& view, LocaleFormats locale,
                               ResultsLogPlace resultsLog, AnswerListener* listener,
                               std::optional<RevisionSettings> revision)
    : clock_(clock)
    , midi_(midi)
    , view_(view)
    , locale_(std::move(locale))
    , resultsLog_(std::move(resultsLog))
    , listener_(listener)
{
    // Whether revision_ holds a value is what tells a revision from ordinary practice everywhere
    // below. The history and the schedulers start empty and are filled by revisionTonic when a
    // question needs them.
    if (revision)
        revision_ = Revision{std::move(*revision), {}, {}, false};
}

void ExerciseEngine::start(SeriesChoice first)
{
    state_.scaleKind = first.scaleKind;
    view_.showScaleCaption(scaleCaption(state_.scaleKind));
    state_.hardLevel = first.hardLevel;
    // In a revision the caption hides the level, but state_.hardLevel still holds it for the
    // reports and the results line.
    view_.showLevelCaption(revision_ ? revisionCaption : first.hardLevel ? hardCaption : easyCaption);
    beginSeries();
    showPanel();
    shuffleTonics(state_, first.hardLevel ? hardCycleLength : easyCycleLength, clock_);
    view_.setReplayButtonShown(false);
    view_.processPendingMessages();
    // Announced last, once kind, level and tonic order are in place.
    announceSeries();
}

// A fresh series on the current kind and level: zeroed figures, an empty
// question area, the question button ready.
void ExerciseEngine::beginSeries()
{
    // Must come while revision_ still exists, since the flag for a shown explanation lives in it.
    hideExplanation();
    questionAssignment_.clear();
    resetSeries(state_);
    phase_ = Phase::NoQuestion;
    showPanel();
    view_.setQuestionButtonShown(true);
    view_.setReplayButtonShown(false);
    view_.clearQuestionArea();
    view_.processPendingMessages();
}

// Takes effect on the question under way if that one has no assignment yet and the new one covers
// its kind, level and mode. A question already tagged keeps its tag even when the assignment is
// replaced or withdrawn, and presses already reported are not changed.
void ExerciseEngine::setAssignment(std::optional<AssignmentInForce> assignment)
{
    assignment_ = std::move(assignment);
    const bool questionUnderWay = phase_ == Phase::Keys || phase_ == Phase::Names;
    if (questionUnderWay && questionAssignment_.empty() && assignment_
        && countsFor(assignment_->items, {state_.scaleKind, state_.hardLevel}, revision_.has_value()))
        questionAssignment_ = assignment_->id;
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
    // The phase is passed along, so a method that ends a phase must change phase_ before it calls
    // this.
    const MarkTexts texts = updateMark(state_, phase_ == Phase::Keys, locale_.decimalSeparator());
    view_.showPanelLine(PanelLine::Mark, texts.mark);
    view_.showPanelLine(PanelLine::Thinking, texts.thinking);
}

void ExerciseEngine::readClock()
{
    state_.clockNow = secondsOfDay(clock_.localNow());
}

// Blocks without handling window messages, so whatever arrives meanwhile waits until the pause is
// over.
void ExerciseEngine::pause(int milliseconds)
{
    clock_.sleepFor(std::chrono::milliseconds(milliseconds));
}

// A pause in which the window keeps answering what is not input: a screen
// reader told that "EXACT" shows can read it for the whole pause. Input is
// held back as in any pause; the pause keeps its length.
void ExerciseEngine::pauseAnswering(int milliseconds)
{
    // The end is fixed once, so time spent on messages does not add up: 1500 ms are at most 30
    // slices of 50 ms, fewer when answering takes long, and the last slice is cut at the end.
    const std::int64_t endUs = clock_.elapsedUs() + std::int64_t{milliseconds} * 1000;
    for (std::int64_t nowUs = clock_.elapsedUs(); nowUs < endUs; nowUs = clock_.elapsedUs()) {
        clock_.sleepUntilUs(std::min(endUs, nowUs + answeringSliceUs));
        view_.processPendingMessages();
    }
}

void ExerciseEngine::askQuestion()
{
    // Runs before assignment_ is consulted, so an assignment the hook sets already applies to this
    // question.
    if (questionHook_)
        questionHook_();
    questionAssignment_.clear();
    if (assignment_ && countsFor(assignment_->items, {state_.scaleKind, state_.hardLevel}, revision_.has_value()))
        questionAssignment_ = assignment_->id;
    // An output that appeared since the last question takes over from here.
    midi_.questionStarts();
    view_.clearQuestionArea();
    view_.processPendingMessages();

    // Counted when asked, not when answered: a series left during its first question still gets a
    // results line.
    ++state_.questionCount;
    showPanel();

    view_.setQuestionButtonShown(false);
    view_.setReplayButtonShown(false);

    // The tonic must be settled first; the arrows, expected keys and expected names below are all
    // derived from it.
    state_.tonicIndex = revision_ ? revisionTonic() : takeNextTonic(state_, clock_);

    const std::string scaleLine = "à la " + std::string(scaleCaption(state_.scaleKind)) + " qui commence à la flèche.";
    view_.showInstructions({"Cliquez sur les touches qui correspondent", scaleLine,
                            "Commencez par le bas mais ne cliquez pas la première note ."});

    state_.tonicNote = pitchOfIndex(state_.tonicIndex);

    view_.showKeyboard();
    view_.placeArrow(1, state_.tonicNote, noteNames[static_cast<std::size_t>(state_.tonicIndex)]);
    view_.showArrow(1);
    // These arrows are placed but not shown; judgeKey shows each one when its key is found.
    for (int degree = firstAnsweredDegree; degree <= lastDegree; ++degree)
        view_.placeArrow(degree, expectedKey(state_.tonicNote, state_.scaleKind, degree),
                         noteNames[static_cast<std::size_t>(expectedName(state_.tonicIndex, state_.scaleKind, degree))]);

    phase_ = Phase::Keys;
    // The octave a player settled on in the previous question does not carry over to this one.
    octaveShift_.reset();
    readClock();
    state_.questionStart = state_.clockNow.value();
    // Taken before the tonic's delay, so the first press's thinking time includes that second.
    lastPressMs_ = clock_.elapsedMs();
    state_.degree = firstAnsweredDegree;

    // Brings the keyboard and the first arrow to the screen before the pause, which handles no
    // messages.
    view_.processPendingMessages();
    pause(tonicDelayMs);
    midi_.playNote(midiNote(state_.tonicNote), tonicLengthMs);
}

// Picks the tonic from the scheduler of the current kind. The history is read at the first
// revision question, and each kind's scheduler is built at the first question of that kind, then
// kept when the student changes kind and comes back.
int ExerciseEngine::revisionTonic()
{
    hideExplanation();
    Revision& revision = *revision_;
    // The result is kept even when it is an error, so a failed reading is not tried again and its
    // message shows for one question.
    if (!revision.history) {
        revision.history = revision.settings.readHistory();
        // A history that cannot be read leaves the series in the normal
        // order; the answers are recorded all the same.
        if (!revision.history->error.empty()) {
            view_.showExplanation(revision.history->error);
            revision.explanationShown = true;
        }
    }
    // No scheduler exists on this path, which is why report tests for one before telling it.
    if (!revision.history->error.empty())
        return takeNextTonic(state_, clock_);
    auto& scheduler = revision.schedulers[positionOf(state_.scaleKind)];
    if (!scheduler) {
        KindHistory& past = revision.history->byKind[positionOf(state_.scaleKind)];
        if (!revision.settings.seed) {
            const LocalDateTime now = clock_.localNow();
            constexpr std::uint64_t millisecondsPerDay = 86'400'000;
            // Months stay below 13 and days below 32, so each date gets its own number: December
            // gives year * 13 + 12 and the next January year * 13 + 14. Adding the milliseconds of
            // the day then makes each moment's seed distinct.
            const auto day = static_cast<std::uint64_t>((now.year * 13 + now.month) * 32 + now.day);
            // Stored in the settings, so schedulers made later for other kinds use the same seed.
            revision.settings.seed = day * millisecondsPerDay + static_cast<std::uint64_t>(now.millisecondsOfDay());
        }
        scheduler.emplace(state_.scaleKind, past, *revision.settings.seed, revision.settings.levels);
        past = {}; // the scheduler keeps what it needs
    }
    return scheduler->nextTonic();
}

// Needs revision_ to be set; both callers test it. It runs for right presses too, so the sentence
// about an earlier mistake goes away with the next press.
void ExerciseEngine::explain(AnswerPhase phase, int expected, int given)
{
    hideExplanation();
    if (const auto diagnosis
        = diagnoseMistake({state_.scaleKind, state_.tonicIndex, phase, state_.degree, expected, given})) {
        view_.showExplanation(diagnosis->sentence);
        revision_->explanationShown = true;
    }
}

void ExerciseEngine::hideExplanation()
{
    // Does nothing outside a revision or when no sentence is showing.
    if (revision_ && revision_->explanationShown) {
        view_.showExplanation({});
        revision_->explanationShown = false;
    }
}

void ExerciseEngine::pressKey(int note)
{
    // The screen is brought up to date before the press is weighed, and once
    // more before its sound.
    view_.processPendingMessages();
    view_.processPendingMessages();
    // Outside the keyboard phase a key just sounds, with nothing judged or counted.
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
    // A played note may lie in another octave than the picture, so it is first carried onto it
    // with the expected key as guide. The shift is confirmed by a right note alone; a wrong one
    // leaves it open.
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
    // showPanel rewrites the mark and thinking lines that showMark has just written, so the order
    // of the two calls decides which wording stays. answeredWrong calls them the other way round.
    showMark();
    showPanel();
}

// A wrong answer: the mark line then reads "Moyenne  : " with the mark.
void ExerciseEngine::answeredWrong()
{
    ++state_.wrongCount;
    showPanel();
    showMark();
    // The new figures reach the screen before the failure sound starts.
    view_.processPendingMessages();
    midi_.playFailure();
}

// Closes the timing of a phase. The end time is stored before showMark works out the figures, and
// phase_ must already hold the new phase.
void ExerciseEngine::phaseEnded()
{
    readClock();
    state_.answerEnd = state_.clockNow.value();
    showMark();
    showPanel();
}

// Taken as the first step of judging, before any sound, so that sounds do not count in this
// press's time. The local time dates the press; the elapsed time measures intervals and does not
// jump at midnight.
ExerciseEngine::PressMoment ExerciseEngine::pressMoment() const
{
    return {clock_.localNow(), clock_.elapsedMs()};
}

// Call it once per judged press: each call moves the point the next thinking time is measured
// from. A question asked at 10000 ms with presses at 13200 and 14000 reports 3200, then 800. The
// degree is a parameter because state_.degree may already have advanced.
void ExerciseEngine::report(const PressMoment& moment, AnswerPhase phase, int degree, int expected, int given,
                            bool right)
{
    const std::int64_t sincePrevious = moment.elapsedMs - lastPressMs_;
    lastPressMs_ = moment.elapsedMs;
    JudgedPress press;
    press.when = moment.when;
    press.scaleKind = state_.scaleKind;
    press.hardLevel = state_.hardLevel;
    press.revision = revision_.has_value();
    press.tonicIndex = state_.tonicIndex;
    press.phase = phase;
    press.degree = degree;
    press.expected = expected;
    press.given = given;
    press.right = right;
    press.thinkingMs = sincePrevious;
    press.assignment = questionAssignment_;
    if (revision_) {
        // Told before the listener; the scheduler for this kind is missing when the history could
        // not be read.
        if (auto& scheduler = revision_->schedulers[positionOf(state_.scaleKind)])
            scheduler->pressJudged(press);
    }
    if (listener_ != nullptr)
        listener_->pressJudged(press);
}

void ExerciseEngine::judgeKey(int note)
{
    const PressMoment moment = pressMoment();
    const int expected = expectedKey(state_.tonicNote, state_.scaleKind, state_.degree);
    // The verdict first, then why.
    if (note != expected)
        view_.tellWrongPress(AnswerPhase::Keys, note);
    if (revision_)
        explain(AnswerPhase::Keys, expected, note);
    if (note != expected) {
        answeredWrong();
        // The degree stays where it is, so the same one is asked until it is found.
        report(moment, AnswerPhase::Keys, state_.degree, expected, note, false);
        return;
    }

    answeredRight();
    // Sounds come before the report, as the listener is promised.
    midi_.playNote(midiNote(expected), rightKeyLengthMs);
    report(moment, AnswerPhase::Keys, state_.degree, expected, note, true);
    // Shown before the degree advances, so the arrow is that of the key just found.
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
    // phase_ has changed by now, so the mark is worked out as no longer in the keyboard phase.
    phaseEnded();
    midi_.playSuccess();
    pause(beforeScaleMs);
    playCurrentScale();
    const std::string_view tonicName = noteNames[static_cast<std::size_t>(state_.tonicIndex)];
    view_.showNamePrompt("La gamme commence sur un " + std::string(tonicName) + ". Trouvez les autres notes.");
    view_.showNameGrid();
    // The count of degrees starts again for the names; the tonic's name is given as answer 1 and
    // the others show as unanswered.
    state_.degree = firstAnsweredDegree;
    view_.showAnswer(1, tonicName);
    for (int degree = firstAnsweredDegree; degree <= lastDegree; ++degree)
        view_.showAnswer(degree, unanswered);
}

void ExerciseEngine::pressName(int index)
{
    // Unlike keys, which sound in every phase, a name pressed outside this phase has no effect.
    if (phase_ != Phase::Names)
        return;
    judgeName(index);
}

void ExerciseEngine::judgeName(int index)
{
    const PressMoment moment = pressMoment();
    const int expected = expectedName(state_.tonicIndex, state_.scaleKind, state_.degree);
    if (index != expected)
        view_.tellWrongPress(AnswerPhase::Names, index);
    if (revision_)
        explain(AnswerPhase::Names, expected, index);
    // Indices are compared, not pitches, so another spelling of the same sound is a wrong answer.
    if (index != expected) {
        answeredWrong();
        report(moment, AnswerPhase::Names, state_.degree, expected, index, false);
        return;
    }

    answeredRight();
    // Kept because state_.degree advances before the press is reported.
    const int namedDegree = state_.degree;
    view_.showAnswer(namedDegree, noteNames[static_cast<std::size_t>(expected)]);
    ++state_.degree;
    midi_.playSuccess();
    report(moment, AnswerPhase::Names, namedDegree, expected, index, true);
    // The last press is reported first, so the listener does not wait for the "EXACT" pause in
    // finishQuestion.
    if (state_.degree == phaseComplete)
        finishQuestion();
}

// Every name is found: "EXACT" for a moment, and the next question can come.
void ExerciseEngine::finishQuestion()
{
    view_.setExactShown(true);
    view_.processPendingMessages();
    // Set before phaseEnded, and early enough that the buttons shown next belong to a question
    // already over.
    phase_ = Phase::Answered;
    view_.setReplayButtonShown(true);
    view_.setQuestionButtonShown(true);
    phaseEnded();
    view_.tellQuestionFigures();
    view_.processPendingMessages();
    pauseAnswering(exactShownMs);
    view_.setExactShown(false);
}

void ExerciseEngine::replay()
{
    // Ignored in the two answering phases, the same ones in which the replay button is hidden.
    if (phase_ == Phase::Keys || phase_ == Phase::Names)
        return;
    playCurrentScale();
}

// Writes the line from the current state, so callers run it before beginSeries clears the figures
// and before kind or level changes. They also skip it for a series without questions.
void ExerciseEngine::saveSeriesLine()
{
    SeriesFigures figures;
    figures.scaleCaption = std::string(scaleCaption(state_.scaleKind));
    figures.hardLevel = state_.hardLevel;
    figures.revision = revision_.has_value();
    figures.questions = state_.questionCount;
    figures.right = state_.rightCount;
    figures.wrong = state_.wrongCount;
    // value() requires a grade to be set by now.
    figures.grade = state_.grade.value();
    // One reading of the clock serves both the line and the listener, so their times agree.
    const LocalDateTime now = clock_.localNow();
    const std::string line = seriesLine(figures, now, locale_);
    // The throw comes before the listener is told: seriesFinished means that the line really was
    // written.
    if (const auto failure = appendResultsLine(resultsLog_.folder, resultsLog_.file, line))
        throw ResultsFileError(*failure);
    if (listener_ != nullptr)
        listener_->seriesFinished({now, state_.scaleKind, state_.hardLevel, figures.questions, figures.right,
                                   figures.wrong, figures.grade, figures.revision, questionAssignment_});
}

// If the line cannot be written, the exception leaves before programEnded_ is set and the window
// stays open. endSession behaves otherwise: it closes the window first and then passes the failure
// on.
void ExerciseEngine::quit()
{
    if (state_.questionCount > 0)
        saveSeriesLine();
    programEnded_ = true;
    view_.closeWindow();
}

void ExerciseEngine::endSession()
{
    // After quit has succeeded there is nothing left to do, so the series is not written twice.
    if (programEnded_)
        return;
    // Set before the window closes, so a second call arriving during the closing returns at once.
    programEnded_ = true;
    std::exception_ptr lineFailure;
    try {
        if (state_.questionCount > 0)
            saveSeriesLine();
    } catch (const ResultsFileError&) {
        // Held back so that the window still closes; other exceptions are not caught here and
        // leave at once.
        lineFailure = std::current_exception();
    }
    view_.closeWindow();
    if (lineFailure)
        std::rethrow_exception(lineFailure);
}

void ExerciseEngine::chooseScaleKind(ScaleKind scaleKind)
{
    const std::string_view caption = scaleCaption(scaleKind);
    // The line goes out under the old kind. If writing fails, the exception leaves the series, its
    // figures and the captions untouched.
    if (state_.questionCount > 0)
        saveSeriesLine();
    beginSeries();
    showPanel();
    view_.showScaleCaption(caption);
    state_.scaleKind = scaleKind;
    // Comes after the new kind is stored, since announceSeries reads it from state_.
    announceSeries();
}

void ExerciseEngine::chooseLevel(bool hardLevel)
{
    if (state_.questionCount > 0)
        saveSeriesLine();
    // Must precede the reset of revision_ below: once that is gone, hideExplanation can no longer
    // tell that a sentence is showing. The line saved above likewise still counts as revision.
    beginSeries();
    showPanel();
    // A level chosen ends a revision: the series go on at that level.
    revision_.reset();
    state_.hardLevel = hardLevel;
    view_.showLevelCaption(hardLevel ? hardCaption : easyCaption);
    // The two levels draw from cycles of different length, so the order of tonics is made anew.
    shuffleTonics(state_, hardLevel ? hardCycleLength : easyCycleLength, clock_);
    announceSeries();
}

// Drops the current figures without a results line, so the listener hears of a new series but not
// of a finished one. A revision goes on.
void ExerciseEngine::resetMarks()
{
    beginSeries();
    showPanel();
    announceSeries();
}

} // namespace solvane
