// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StudentAssignment.h"

#include "classroom/Assignment.h"
#include "exercise/ExerciseEngine.h"
#include "forms/MainWindow.h"
#include "history/HistoryTime.h"
#include "platform/Clock.h"

#include <QMetaObject>
#include <QObject>

namespace solvane {

StudentAssignment::StudentAssignment(Settings settings, Clock& clock, AnswerListener* next)
    : settings_(std::move(settings))
    , clock_(clock)
    , next_(next)
    , mayLead_(settings_.leadsTheStart)
    , windowThread_(std::make_unique<QObject>())
{
    follower_ = std::make_unique<AssignmentFollower>(settings_.classFolder, settings_.keptFile, settings_.log, [this] {
        // Told on the follower's thread: the window's thread takes it from
        // here, once there is one (attach() reads what came before).
        if (attached_)
            QMetaObject::invokeMethod(
                windowThread_.get(), [this] { bringUpToDate(Moment::anyTime); }, Qt::QueuedConnection);
    });
}

StudentAssignment::~StudentAssignment()
{
    // The threads first: they tell windowThread_.
    if (pastPresses_)
        pastPresses_->wait();
    follower_.reset();
}

void StudentAssignment::detach()
{
    engine_ = nullptr;
    window_ = nullptr;
}

void StudentAssignment::attach(ExerciseEngine& engine, MainWindow& window)
{
    engine_ = &engine;
    window_ = &window;
    attached_ = true;
    engine.setQuestionHook([this] {
        // The run's first question is asked where the student stands.
        mayLead_ = false;
        bringUpToDate(Moment::questionStarts);
        // Seen at the next question: the look runs while this one is answered.
        follower_->lookAgain();
    });
    bringUpToDate(Moment::anyTime);
}

OpenedItems StudentAssignment::openedWithin(std::chrono::milliseconds limit)
{
    follower_->lookAgain();
    static_cast<void>(follower_->waitForLook(limit)); // a folder that does not answer in time opens nothing more
    OpenedItems opened = settings_.personal;
    if (const std::optional<Assignment> assignment = current())
        opened.add(assignment->items);
    return opened;
}

std::optional<Assignment> StudentAssignment::current() const
{
    std::optional<Assignment> latest = follower_->latest();
    if (latest && !latest->currentOn(calendarDay(clock_.localNow())))
        latest.reset();
    return latest;
}

void StudentAssignment::bringUpToDate(Moment moment)
{
    if (engine_ == nullptr || window_ == nullptr)
        return;
    const std::optional<Assignment> assignment = current();
    if (assignment != shown_) {
        if (!shown_ || !assignment || shown_->id != assignment->id) {
            record_ = {};
            reachedNews_.forget();
            pastPresses_.reset();
            if (assignment) {
                // Presses from now on are counted as they come. Once read,
                // the window's thread shows them (and may lead the start).
                const bool tellWhenRead = moment == Moment::anyTime;
                const std::uint64_t reading = ++readings_;
                pastPresses_ = std::async(std::launch::async, [this, tellWhenRead, reading,
                                                               history = settings_.history, id = assignment->id,
                                                               before = isoLocalTime(clock_.localNow())] {
                    AssignmentHistory read = readAssignmentHistory(history, id, before);
                    if (tellWhenRead)
                        QMetaObject::invokeMethod(windowThread_.get(), [this, reading] {
                            // Posted by the reading thread as its last step:
                            // the result is ready at once.
                            if (reading == readings_ && pastPresses_)
                                pastPresses_->wait();
                            bringUpToDate(Moment::anyTime);
                        }, Qt::QueuedConnection);
                    return read;
                });
            }
        }
        shown_ = assignment;
        OpenedItems opened = settings_.personal;
        if (assignment)
            opened.add(assignment->items);
        window_->openMenuItems(opened);
        engine_->setAssignment(assignment ? std::optional<AssignmentInForce>({assignment->id, assignment->items})
                                          : std::nullopt);
    }
    showStanding();
}

void StudentAssignment::showStanding()
{
    if (!shown_) {
        window_->showAssignment({}, {}, false);
        return;
    }
    if (pastPresses_ && pastPresses_->wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        AssignmentHistory past = pastPresses_->get();
        pastPresses_.reset();
        if (!past.error.empty())
            settings_.log("devoir : l'historique ne peut être lu (" + past.error + ") ; seules les réponses de cette "
                          "séance comptent");
        std::vector<AssignmentSeries> series = past.record.seriesOf(shown_->id);
        const std::vector<AssignmentSeries>& live = record_.seriesOf(shown_->id);
        series.insert(series.end(), live.begin(), live.end());
        record_.restore(shown_->id, std::move(series));
    }
    const AssignmentStanding standing = standingOf(record_.seriesOf(shown_->id), *shown_);
    if (!pastPresses_)
        leadTheStart(standing);
    const char separator = settings_.decimalSeparator.empty() ? ',' : settings_.decimalSeparator.front();
    const ExerciseState& series = engine_->state();
    const bool counts = countsFor(shown_->items, {series.scaleKind, series.hardLevel}, engine_->revising());
    window_->showAssignment(assignmentBox(*shown_, standing, separator, counts),
                            assignmentLine(*shown_, standing, separator, counts),
                            reachedNews_.tell(standing));
}

// Before the run's first question and any choice of the student's, an
// assignment not reached takes the series to its kind and level; the
// student may choose another in the menu. Never inside an act of the
// student's (a note played, a menu choice), which the engine is handling.
void StudentAssignment::leadTheStart(const AssignmentStanding& standing)
{
    if (!mayLead_ || standing.reached() || engine_->revising() || window_->actUnderWay())
        return;
    mayLead_ = false;
    const SeriesChoice now{engine_->state().scaleKind, engine_->state().hardLevel};
    const std::optional<SeriesChoice> led = assignmentLead(shown_->items, now);
    if (!led)
        return;
    if (led->scaleKind != now.scaleKind)
        engine_->chooseScaleKind(led->scaleKind);
    if (led->hardLevel != now.hardLevel)
        engine_->chooseLevel(led->hardLevel);
}

void StudentAssignment::seriesStarted(ScaleKind scaleKind, bool hardLevel)
{
    --liveSeries_;
    if (next_ != nullptr)
        next_->seriesStarted(scaleKind, hardLevel);
    // A kind or level the student chose: the run stays where they put it,
    // and the corner says whether it counts.
    if (window_ != nullptr) {
        mayLead_ = false;
        showStanding();
    }
}

void StudentAssignment::pressJudged(const JudgedPress& press)
{
    if (next_ != nullptr)
        next_->pressJudged(press);
    if (press.assignment.empty())
        return;
    record_.press(press.assignment, liveSeries_, press.right, press.phase, press.degree, calendarDay(press.when));
    if (window_ != nullptr)
        showStanding();
}

void StudentAssignment::seriesFinished(const FinishedSeries& series)
{
    if (next_ != nullptr)
        next_->seriesFinished(series);
}

} // namespace solvane
