// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classroom/Assignment.h"
#include "exercise/AnswerEvents.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace solvane {

// A student's series made under an assignment, summed from its presses.
struct AssignmentSeries {
    std::int64_t key = 0;     // tells one series from the next
    std::string lastDay;      // "AAAA-MM-JJ" of its last press
    int questionsDone = 0;    // questions whose eighth name was found
    std::int64_t right = 0;
    std::int64_t presses = 0;

    friend bool operator==(const AssignmentSeries&, const AssignmentSeries&) = default;
};

// The presses of a student under each assignment, series by series, in the
// order they came: the student's program and the teacher's table sum them
// up the same way.
class AssignmentRecord {
public:
    // A judged press; `assignment` empty for a press under none. A question
    // is done once the octave's name is found: that name ends it, and a
    // question left before it is not done.
    void press(std::string_view assignment, std::int64_t series, bool right, AnswerPhase phase, int degree,
               std::string_view day);

    [[nodiscard]] const std::vector<AssignmentSeries>& seriesOf(std::string_view assignment) const;
    [[nodiscard]] const std::map<std::string, std::vector<AssignmentSeries>, std::less<>>& all() const { return byId_; }
    void restore(std::string id, std::vector<AssignmentSeries> series) { byId_[std::move(id)] = std::move(series); }

private:
    std::map<std::string, std::vector<AssignmentSeries>, std::less<>> byId_;
};

// Where a student stands with an assignment. A series counts when its last
// press came by the due day. The questions done add up over those series;
// the best mark is that of the best series with a question done, out of 20
// (20 × right presses / presses, as the results line's mark). The assignment
// is reached once the questions done reach its number and the best mark its
// mark, on the day of the series that made it so.
struct AssignmentStanding {
    int questionsDone = 0;
    std::optional<double> bestMark;
    std::string reachedDay; // "AAAA-MM-JJ"; empty while not reached

    [[nodiscard]] bool reached() const { return !reachedDay.empty(); }
    friend bool operator==(const AssignmentStanding&, const AssignmentStanding&) = default;
};
[[nodiscard]] AssignmentStanding standingOf(const std::vector<AssignmentSeries>& series, const Assignment& assignment);

// Whether where a student stands is news for a screen reader's alert: an
// assignment reached is told once, when first seen reached, not again at
// each press after.
class ReachedNews {
public:
    [[nodiscard]] bool tell(const AssignmentStanding& standing);
    // Another assignment: its reaching is news again.
    void forget() { told_ = false; }

private:
    bool told_ = false;
};

// "JJ/MM/AAAA" of "AAAA-MM-JJ", as the window shows days.
[[nodiscard]] std::string frenchDay(std::string_view isoDay);

// A mark out of 20 as every place but the student's panel shows it: one
// decimal at most, cut as the panel cuts its figures and never rounded up, so
// that a mark shown at the mark asked has reached it: 19,857 → "19,8"; 14 → "14".
[[nodiscard]] std::string markFigures(double mark, char decimalSeparator);

// The line the student's window shows: "Devoir « Mineur harmonique » : 3/10
// questions, meilleure note 12,5/20, il en faut 14, jusqu'au 24/12/2026", or
// once reached "Devoir « Mineur harmonique » atteint le 18/12/2026 : 10/10
// questions, meilleure note 15/20, il en faut 14".
// While the series under way does not count for it and it is not reached,
// the line ends with "; la série en cours ne compte pas pour ce devoir".
[[nodiscard]] std::string assignmentLine(const Assignment& assignment, const AssignmentStanding& standing,
                                         char decimalSeparator, bool seriesCounts = true);
// The same in three short lines for the corner of the window: "Devoir :
// Mineur harmonique", "3/10 questions, note 12,5/14", "jusqu'au 24/12/2026"
// (or "atteint le 18/12/2026"); while the series under way does not count
// for it and it is not reached, "série hors devoir" in place of the due day.
[[nodiscard]] std::string assignmentBox(const Assignment& assignment, const AssignmentStanding& standing,
                                        char decimalSeparator, bool seriesCounts = true);

} // namespace solvane
