// SPDX-License-Identifier: GPL-3.0-or-later
#include "classroom/AssignmentRecord.h"

#include "exercise/MusicTables.h"

#include <cmath>
#include <cstdio>

namespace solvane {

// Sums judged presses into series, works out from them where a student stands, and words that
// standing in French. Presses must come in order, since each one goes to the last series of its
// assignment or opens another. The standing is computed afresh from a list of series at each call,
// and the texts only read it.
void AssignmentRecord::press(std::string_view assignment, std::int64_t series, bool right, AnswerPhase phase,
                             int degree, std::string_view day)
{
    if (assignment.empty())
        return;
    auto found = byId_.find(assignment);
    if (found == byId_.end())
        found = byId_.emplace(std::string(assignment), std::vector<AssignmentSeries>()).first;
    std::vector<AssignmentSeries>& list = found->second;
    // Only the last series is compared: keys 5, 5, 6, 5 give three entries, the last one apart
    // from the first.
    if (list.empty() || list.back().key != series)
        list.push_back({series, {}, 0, 0, 0});
    AssignmentSeries& current = list.back();
    // The day moves with each press, so a series carried on past the due day stops counting as a
    // whole in standingOf.
    current.lastDay = day;
    ++current.presses;
    if (right)
        ++current.right;
    if (right && phase == AnswerPhase::Names && degree == lastDegree)
        ++current.questionsDone;
}

const std::vector<AssignmentSeries>& AssignmentRecord::seriesOf(std::string_view assignment) const
{
    // Static, so that the reference returned for an unknown assignment stays valid.
    static const std::vector<AssignmentSeries> none;
    const auto found = byId_.find(assignment);
    return found != byId_.end() ? found->second : none;
}

AssignmentStanding standingOf(const std::vector<AssignmentSeries>& series, const Assignment& assignment)
{
    AssignmentStanding standing;
    for (const AssignmentSeries& one : series) {
        // Year-first days of fixed width sort as text in date order. Skipping a series without
        // presses also keeps the division below from dividing by zero.
        if (one.lastDay > assignment.dueDay || one.presses == 0)
            continue;
        standing.questionsDone += one.questionsDone;
        if (one.questionsDone > 0) {
            const double mark = 20.0 * static_cast<double>(one.right) / static_cast<double>(one.presses);
            if (!standing.bestMark || mark > *standing.bestMark)
                standing.bestMark = mark;
        }
        // Tested after each series, so the day kept is that of the first one to complete both
        // goals, which may come from different series. For 10 questions at 14, a series of 6
        // questions marked 15 then one of 4 marked 9 reach it on the second's day. Later series
        // still raise the totals.
        if (!standing.reached() && standing.questionsDone >= assignment.questions && standing.bestMark
            && *standing.bestMark >= assignment.mark)
            standing.reachedDay = one.lastDay;
    }
    return standing;
}

bool ReachedNews::tell(const AssignmentStanding& standing)
{
    const bool news = standing.reached() && !told_;
    // Once set, this stays so even if a later standing is not reached; only forget clears it.
    told_ = told_ || standing.reached();
    return news;
}

std::string frenchDay(std::string_view isoDay)
{
    // Text of another length is given back unchanged, which also keeps the cuts below within
    // bounds.
    if (isoDay.size() != 10)
        return std::string(isoDay);
    return std::string(isoDay.substr(8, 2)) + "/" + std::string(isoDay.substr(5, 2)) + "/"
         + std::string(isoDay.substr(0, 4));
}

std::string markFigures(double mark, char decimalSeparator)
{
    // The guard keeps a mark such as 16,4, stored a hair under, from showing as 16,3.
    const double tenths = std::floor(mark * 10.0 + 1e-9);
    // Whole tenths are split in two: 19.857 gives 198, so "19" then 8, while 14 gives 140 and no
    // decimal.
    std::string text = std::to_string(static_cast<long long>(tenths) / 10);
    if (const long long rest = static_cast<long long>(tenths) % 10; rest != 0)
        text += decimalSeparator + std::to_string(rest);
    return text;
}

std::string assignmentLine(const Assignment& assignment, const AssignmentStanding& standing, char decimalSeparator,
                           bool seriesCounts)
{
    std::string line = "Devoir « " + assignment.title + " »";
    if (standing.reached())
        line += " atteint le " + frenchDay(standing.reachedDay);
    // The count is not capped, so 12 questions done of 10 show as 12/10.
    line += " : " + std::to_string(standing.questionsDone) + "/" + std::to_string(assignment.questions) + " questions, ";
    line += standing.bestMark ? "meilleure note " + markFigures(*standing.bestMark, decimalSeparator) + "/20"
                              : std::string("pas encore de note");
    line += ", il en faut " + std::to_string(assignment.mark);
    if (!standing.reached())
        line += ", jusqu'au " + frenchDay(assignment.dueDay);
    // Once the assignment is reached, whether the series under way counts no longer matters.
    if (!standing.reached() && !seriesCounts)
        line += " ; la série en cours ne compte pas pour ce devoir";
    return line;
}

std::string assignmentBox(const Assignment& assignment, const AssignmentStanding& standing, char decimalSeparator,
                          bool seriesCounts)
{
    // The note is set against the mark asked, not 20: 12.5 where 14 is needed reads "12,5/14", and
    // a dash stands for no mark yet.
    std::string box = "Devoir : " + assignment.title + "\n" + std::to_string(standing.questionsDone) + "/"
                    + std::to_string(assignment.questions) + " questions, note "
                    + (standing.bestMark ? markFigures(*standing.bestMark, decimalSeparator) : std::string("–")) + "/"
                    + std::to_string(assignment.mark) + "\n";
    if (standing.reached())
        box += "atteint le " + frenchDay(standing.reachedDay);
    else
        box += seriesCounts ? "jusqu'au " + frenchDay(assignment.dueDay) : std::string("série hors devoir");
    return box;
}

} // namespace solvane
