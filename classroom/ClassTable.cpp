// SPDX-License-Identifier: GPL-3.0-or-later
#include "classroom/ClassTable.h"

#include "history/HistoryCsv.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace solvane {

namespace {

// Turns a ClassReport into a French table in two forms: rows of cells with sort keys, and
// semicolon-separated text for a spreadsheet. classRows and classTableCsv both walk
// report.students in its order and take their figures from the student's summary, so no mark or
// total is worked out here. The formatters give a cell its wording, while the sort key beside it
// keeps the raw number or text. Cells meet their headers by position alone, so the column lists,
// their descriptions, both branches of classRows and the CSV header must change together.
constexpr std::int64_t millisecondsPerSecond = 1'000;
constexpr std::int64_t secondsPerMinute = 60;
constexpr std::int64_t millisecondsPerMinute = 60'000;
constexpr std::int64_t minutesPerHour = 60;
constexpr double noMark = -1; // sorts below every mark

// snprintf writes the decimal sign of the C locale, a point or already a comma; the swap leaves a
// comma in both cases, so 1.5 gives "1,5".
std::string oneDecimal(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string result(text);
    for (char& c : result) {
        if (c == '.')
            c = ',';
    }
    return result;
}

// For a spreadsheet: always one decimal, cut as on screen.
std::string csvMark(double mark)
{
    // Figures that come without a comma, such as "20", get ",0" added and become "20,0"; "15,3"
    // passes unchanged.
    std::string text = markFigures(mark, ',');
    if (text.find(',') == std::string::npos)
        text += ",0";
    return text;
}

// The arrow brings its own leading space, so that markText can append it as it is and a mark
// without a trend ends with no stray space.
std::string_view trendArrow(Trend trend)
{
    switch (trend) {
    case Trend::up:
        return " ↑";
    case Trend::down:
        return " ↓";
    case Trend::flat:
        return " →";
    case Trend::none:
        break;
    }
    return "";
}

std::string_view trendWord(Trend trend)
{
    switch (trend) {
    case Trend::up:
        return "hausse";
    case Trend::down:
        return "baisse";
    case Trend::flat:
        return "stable";
    case Trend::none:
        break;
    }
    return "";
}

// A field for the spreadsheet, quoted when it holds a separator or a quote.
std::string csvField(const std::string& text)
{
    // Line breaks count as well: unquoted, one inside a name would end the row early.
    if (text.find_first_of(";\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c;
        // A quote inside a quoted field is written twice: a"b becomes "a""b".
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

} // namespace

// The list is built once and outlives the callers, who may keep the reference. Its size also tells
// classRows how many blank cells an unreadable student needs.
const std::vector<std::string>& classColumns()
{
    static const std::vector<std::string> columns = {"Élève",         "Séries",        "Dernier jour",
                                                      "Majeure",       "Mineure harm.", "Mélod. asc.",
                                                      "Mélod. desc.",  "Cette semaine", "Point faible"};
    return columns;
}

const std::vector<std::string>& assignmentColumns()
{
    // Three names, in the order in which addAssignmentCells pushes its three cells.
    static const std::vector<std::string> columns = {"Devoir : questions", "Devoir : meilleure note",
                                                      "Devoir atteint le"};
    return columns;
}

const std::vector<std::string>& assignmentColumnDescriptions()
{
    static const std::vector<std::string> descriptions = {
        "Les questions du devoir faites, sur le nombre demandé",
        "La meilleure note d'une série du devoir, sur 20, et la note demandée",
        "Le jour où le devoir a été atteint ; « en retard » quand l'échéance est dans deux jours au plus",
    };
    return descriptions;
}

// Same order and length as classColumns, since a description finds its header by position.
const std::vector<std::string>& classColumnDescriptions()
{
    static const std::vector<std::string> descriptions = {
        "Le nom complet du compte, ou son identifiant",
        "Le nombre de séries faites",
        "Le dernier jour où l'élève a répondu",
        "La note de la dernière série de gamme majeure, et sa tendance sur les cinq dernières",
        "La note de la dernière série de gamme mineure harmonique, et sa tendance sur les cinq dernières",
        "La note de la dernière série de gamme mineure mélodique ascendante, et sa tendance sur les cinq dernières",
        "La note de la dernière série de gamme mineure mélodique descendante, et sa tendance sur les cinq dernières",
        "Le temps passé à répondre depuis lundi",
        "Le degré le plus souvent manqué"};
    return descriptions;
}

std::string markText(const KindMark& mark)
{
    // No finished or running series of this kind: the cell stays empty, and the mark must not be
    // dereferenced below.
    if (!mark.latest)
        return "";
    return markFigures(*mark.latest, ',') + std::string(trendArrow(mark.trend));
}

std::string durationText(std::int64_t milliseconds)
{
    // Under a minute in seconds, so that a short practice never reads as none.
    const std::int64_t seconds = (milliseconds + millisecondsPerSecond / 2) / millisecondsPerSecond;
    // The test is on rounded seconds. 400 ms rounds to 0 and is lifted to "1 s"; 59,600 ms rounds
    // to 60, so it goes on to the minutes and reads "1 min". Zero skips this branch and reads "0
    // min".
    if (milliseconds > 0 && seconds < secondsPerMinute)
        return std::to_string(std::max<std::int64_t>(seconds, 1)) + " s";
    const std::int64_t minutes = (milliseconds + millisecondsPerMinute / 2) / millisecondsPerMinute;
    if (minutes < minutesPerHour)
        return std::to_string(minutes) + " min";
    char text[32];
    // Hours come from minutes already rounded, so the minutes part stays below 60: 59 and a half
    // minutes round to 60 and read "1 h 00", and 65 minutes read "1 h 05".
    std::snprintf(text, sizeof text, "%lld h %02lld", static_cast<long long>(minutes / minutesPerHour),
                  static_cast<long long>(minutes % minutesPerHour));
    return text;
}

namespace {

// The assignment's cells of a row, when the class has one.
void addAssignmentCells(ClassRow& row, const StudentSummary& summary, const ClassReport& report)
{
    // Adds nothing without an assignment, so a row's length follows the report and not the
    // student.
    if (!report.assignment)
        return;
    const Assignment& assignment = *report.assignment;
    // A student with no standing still gets three cells, filled from a default one, so that the
    // columns stay aligned.
    const AssignmentStanding standing = summary.assignment.value_or(AssignmentStanding{});
    row.behind = summary.behindOnAssignment;
    row.cells.push_back({std::to_string(standing.questionsDone) + "/" + std::to_string(assignment.questions),
                         static_cast<double>(standing.questionsDone)});
    // Without a mark the text shows a dash and the key is noMark, which sorts below a real 0.
    row.cells.push_back({(standing.bestMark ? markFigures(*standing.bestMark, ',') + "/20" : std::string("—"))
                             + ", il en faut " + std::to_string(assignment.mark),
                         standing.bestMark.value_or(noMark)});
    const std::string reached = standing.reached() ? frenchDay(standing.reachedDay)
                                : summary.behindOnAssignment ? std::string("en retard")
                                                             : std::string();
    // A day reached sorts by its stored text, not by its French wording. Otherwise the key is the
    // text shown, "en retard" or empty.
    row.cells.push_back({reached, standing.reached() ? standing.reachedDay : reached});
}

} // namespace

// Gives one row per student, in the report's order, with as many cells as there are columns,
// whether or not the file could be read.
std::vector<ClassRow> classRows(const ClassReport& report)
{
    std::vector<ClassRow> rows;
    rows.reserve(report.students.size());
    for (const ClassStudent& student : report.students) {
        const StudentSummary& summary = student.summary;
        ClassRow row;
        row.file = student.file;
        row.moreFiles = student.moreFiles;
        row.unreadable = student.unreadable;
        row.skipped = student.skipped;
        row.inactive = summary.inactive;
        row.cells.push_back({student.name, student.name});
        // Both conditions are needed: a file that failed after some answers still has figures
        // worth showing, and takes the normal path below.
        if (!student.unreadable.empty() && summary.presses == 0) {
            // Nothing to show but the reason.
            for (std::size_t column = 1; column + 1 < classColumns().size(); ++column)
                row.cells.push_back({"", noMark});
            // The loop above filled the columns between the name and the last one, so this reason
            // lands under "Point faible".
            row.cells.push_back({"fichier illisible", std::string("fichier illisible")});
            // The assignment's columns exist for the whole table, so this row needs its blanks
            // too. behind keeps its default of false.
            if (report.assignment)
                for (std::size_t column = 0; column < assignmentColumns().size(); ++column)
                    row.cells.push_back({"", noMark});
            rows.push_back(std::move(row));
            continue;
        }
        row.cells.push_back({std::to_string(summary.series), static_cast<double>(summary.series)});
        row.cells.push_back({frenchDay(summary.lastDay), summary.lastDay});
        // The marks follow the order of allScaleKinds, which has to agree with the four kind
        // headers in classColumns.
        for (const ScaleKind kind : allScaleKinds) {
            const KindMark& mark = summary.marks[positionOf(kind)];
            row.cells.push_back({markText(mark), mark.latest.value_or(noMark)});
        }
        row.cells.push_back({durationText(summary.thinkingMsThisWeek), static_cast<double>(summary.thinkingMsThisWeek)});
        // For a file read in part, the reason takes the place of the weak point, while the other
        // cells show what was counted.
        const std::string weakest = student.unreadable.empty() ? summary.weakestPoint : "fichier illisible";
        row.cells.push_back({weakest, weakest});
        addAssignmentCells(row, summary, report);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string classTableCsv(const ClassReport& report)
{
    // As the history's export: without it a spreadsheet reads the accents as Windows-1252.
    std::string text = std::string(csvByteOrderMark) + "eleve;compte;series;dernier_jour;majeure;tendance_majeure;mineure_harmonique;"
                       "tendance_mineure_harmonique;melodique_ascendante;tendance_melodique_ascendante;"
                       "melodique_descendante;tendance_melodique_descendante;minutes_cette_semaine;point_faible;"
                       "illisible";
    // The eight extra names are added under the same condition as the eight extra fields below, or
    // rows and header would differ in length.
    if (report.assignment)
        text += ";devoir;devoir_questions;devoir_questions_demandees;devoir_meilleure_note;devoir_note_demandee;"
                "devoir_atteint;devoir_atteint_le;devoir_en_retard";
    text += "\r\n";
    for (const ClassStudent& student : report.students) {
        const StudentSummary& summary = student.summary;
        text += csvField(student.name) + ';' + csvField(student.login) + ';' + std::to_string(summary.series) + ';'
                + frenchDay(summary.lastDay);
        for (const ScaleKind kind : allScaleKinds) {
            const KindMark& mark = summary.marks[positionOf(kind)];
            // The separator is written even when there is no mark or trend, so that later fields
            // keep their column.
            text += ';' + (mark.latest ? csvMark(*mark.latest) : std::string()) + ';'
                    + std::string(trendWord(mark.trend));
        }
        // If either text is empty, joining them yields the other one alone. With both, the " ; "
        // between them makes csvField quote the field.
        const std::string unreadable = student.unreadable.empty() || student.skipped.empty()
                                           ? student.unreadable + student.skipped
                                           : student.unreadable + " ; " + student.skipped;
        // The cast makes the division fractional: 90,000 ms gives "1,5" minutes, where whole
        // numbers would give 1.
        text += ';' + oneDecimal(static_cast<double>(summary.thinkingMsThisWeek) / millisecondsPerMinute) + ';'
                + csvField(summary.weakestPoint) + ';' + csvField(unreadable);
        if (report.assignment) {
            const AssignmentStanding standing = summary.assignment.value_or(AssignmentStanding{});
            text += ';' + csvField(report.assignment->title) + ';' + std::to_string(standing.questionsDone) + ';'
                    + std::to_string(report.assignment->questions) + ';'
                    + (standing.bestMark ? csvMark(*standing.bestMark) : std::string()) + ';'
                    + std::to_string(report.assignment->mark) + ';' + (standing.reached() ? "oui" : "non") + ';'
                    + frenchDay(standing.reachedDay) + ';' + (summary.behindOnAssignment ? "oui" : "non");
        }
        text += "\r\n";
    }
    return text;
}

} // namespace solvane
