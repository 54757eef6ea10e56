// SPDX-License-Identifier: GPL-3.0-or-later
#include "classroom/Assignment.h"

#include "exercise/MusicTables.h"
#include "platform/Configuration.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>

namespace solvane {

namespace {

// Turns an assignment into its file text and back, and builds a new one from what a teacher typed.
// assignmentFromRequest and readAssignment check field by field and stop at the first bad one, so
// what they hand back has passed the same limits on title, questions, mark and dates.
// assignmentText writes without checking and counts on that. Days stay zero-padded text
// throughout, so plain string comparison puts them in calendar order once isCalendarDay has
// accepted them.
constexpr std::string_view section = "devoir";

// Takes the text only if all of it is a decimal number within both bounds, ends included.
// from_chars stops at the first character it cannot use, so the check on the end refuses "12a"; a
// leading space or '+', empty text and overflow give an error.
std::optional<int> wholeNumber(std::string_view text, int lowest, int highest)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

// The id becomes part of a file name, so '/', '.' and spaces must not get through. The ranges are
// spelled out to keep the locale out of it.
bool usableId(std::string_view id)
{
    return !id.empty() && id.size() <= 40 && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

// A title is one line of printable text.
bool usableTitle(std::string_view title)
{
    // The limit counts bytes: "é" takes two in UTF-8. Without the cast, those bytes would be
    // negative where char is signed and pass for control characters. Refusing line breaks also
    // keeps a title from adding lines of its own to the file.
    return !title.empty() && title.size() <= longestTitle
        && std::none_of(title.begin(), title.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

} // namespace

bool isCalendarDay(std::string_view text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    const auto year = wholeNumber(text.substr(0, 4), 1, 9999);
    const auto month = wholeNumber(text.substr(5, 2), 1, 12);
    const auto day = wholeNumber(text.substr(8, 2), 1, 31);
    if (!year || !month || !day)
        return false;
    // The ranges above still let 2026-02-30 through; ok() knows the month lengths and leap years.
    return std::chrono::year_month_day(std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                                       std::chrono::day(static_cast<unsigned>(*day)))
        .ok();
}

bool Assignment::currentOn(std::string_view day) const
{
    // The due day itself still counts: with "2026-12-24" due, the 24th gives true and "2026-12-25"
    // false.
    return endedDay.empty() && day <= std::string_view(dueDay);
}

std::string assignmentText(const Assignment& assignment)
{
    std::string text = "# Devoir de la classe, écrit par solvane-progres\n[devoir]\n";
    const auto line = [&text](std::string_view key, std::string_view value) {
        text.append(key).append("=").append(value).append("\n");
    };
    line("identifiant", assignment.id);
    line("titre", assignment.title);
    line("gammes", scaleKindList(assignment.items));
    line("niveaux", levelList(assignment.items));
    line("questions", std::to_string(assignment.questions));
    line("note", std::to_string(assignment.mark));
    line("echeance", assignment.dueDay);
    line("donne", assignment.givenDay);
    line("termine", assignment.endedDay);
    return text;
}

std::string calendarDay(const LocalDateTime& moment)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", moment.year, moment.month, moment.day);
    return text;
}

AssignmentReading assignmentFromRequest(const AssignmentRequest& request, const LocalDateTime& now)
{
    const auto failure = [](std::string problem) { return AssignmentReading{std::nullopt, std::move(problem)}; };
    Assignment assignment;
    char id[32];
    // Fixed widths make the order of ids the order in time, which the folder relies on to find the
    // newest. Two requests within one second get the same id, and giveAssignment refuses the
    // second.
    std::snprintf(id, sizeof id, "%04d%02d%02d-%02d%02d%02d", now.year, now.month, now.day, now.hour, now.minute,
                  now.second);
    assignment.id = id;
    assignment.givenDay = calendarDay(now);
    assignment.title = request.title;
    if (!usableTitle(assignment.title))
        return failure("le titre doit tenir sur une ligne, de 1 à " + std::to_string(longestTitle) + " octets");
    const RequestedItems items = readRequestedItems(request.kinds, request.levels);
    if (!items.items)
        return failure(items.problem);
    assignment.items = *items.items;
    const auto questions = wholeNumber(request.questions, 1, mostQuestions);
    if (!questions)
        return failure("le nombre de questions doit être un entier de 1 à " + std::to_string(mostQuestions) + " : « "
                       + request.questions + " »");
    assignment.questions = *questions;
    const auto mark = wholeNumber(request.mark, 0, bestMark);
    if (!mark)
        return failure("la note doit être un entier de 0 à 20 : « " + request.mark + " »");
    assignment.mark = *mark;
    if (!isCalendarDay(request.dueDay))
        return failure("l'échéance doit être une date AAAA-MM-JJ : « " + request.dueDay + " »");
    // Has to come after isCalendarDay, since text order is calendar order only in that form. An
    // assignment due on the day it is given is accepted.
    if (request.dueDay < assignment.givenDay)
        return failure("l'échéance " + request.dueDay + " est déjà passée");
    assignment.dueDay = request.dueDay;
    // endedDay is left empty, which marks the assignment as running.
    return {std::move(assignment), {}};
}

AssignmentReading readAssignment(std::string_view text)
{
    // An absent key reads as empty text, so a file without "termine" counts as still running.
    const auto value = [text](std::string_view key) { return settingInText(text, section, key).value_or(""); };
    const auto failure = [](std::string problem) { return AssignmentReading{std::nullopt, std::move(problem)}; };
    Assignment assignment;
    assignment.id = value("identifiant");
    if (!usableId(assignment.id))
        return failure("identifiant absent ou illisible");
    assignment.title = value("titre");
    if (!usableTitle(assignment.title))
        return failure("titre absent ou illisible");
    const ItemListReading kinds = readScaleKindList(value("gammes"));
    const ItemListReading levels = readLevelList(value("niveaux"));
    // One problem in a list refuses the whole file, rather than opening only the part that was
    // understood.
    if (!kinds.problems.empty() || !kinds.opensAny())
        return failure("gammes absentes ou illisibles");
    if (!levels.problems.empty() || !levels.opensAny())
        return failure("niveaux absents ou illisibles");
    std::copy(kinds.opened.begin(), kinds.opened.end(), assignment.items.kinds.begin());
    std::copy(levels.opened.begin(), levels.opened.end(), assignment.items.levels.begin());
    const auto questions = wholeNumber(value("questions"), 1, mostQuestions);
    if (!questions)
        return failure("nombre de questions absent ou illisible");
    assignment.questions = *questions;
    const auto mark = wholeNumber(value("note"), 0, bestMark);
    if (!mark)
        return failure("note absente ou illisible");
    assignment.mark = *mark;
    assignment.dueDay = value("echeance");
    assignment.givenDay = value("donne");
    assignment.endedDay = value("termine");
    if (!isCalendarDay(assignment.dueDay) || !isCalendarDay(assignment.givenDay)
        || (!assignment.endedDay.empty() && !isCalendarDay(assignment.endedDay)))
        return failure("date absente ou illisible");
    return {std::move(assignment), {}};
}

namespace {

// "a", "a et b", "a, b et c".
std::string joinedWithAnd(const std::vector<std::string>& words)
{
    std::string text;
    for (std::size_t index = 0; index < words.size(); ++index) {
        // With three words, index 1 gets ", " and index 2, being the last, gets " et ".
        if (index > 0)
            text += index + 1 == words.size() ? " et " : ", ";
        text += words[index];
    }
    return text;
}

} // namespace

std::string itemsInWords(const OpenedItems& items)
{
    // Kinds come out in the order of allScaleKinds, whatever order they were asked in.
    std::vector<std::string> kinds;
    for (const ScaleKind kind : allScaleKinds)
        if (items.opensKind(kind))
            kinds.emplace_back(scaleCaption(kind));
    std::vector<std::string> levels;
    if (items.levels[0])
        levels.emplace_back("facile");
    if (items.levels[1])
        levels.emplace_back("difficile");
    return joinedWithAnd(kinds) + (levels.size() > 1 ? ", niveaux " : ", niveau ") + joinedWithAnd(levels);
}

} // namespace solvane
