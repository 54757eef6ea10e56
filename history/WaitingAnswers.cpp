// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/WaitingAnswers.h"

#include "history/HistorySchema.h"

#include "history/HistoryTime.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace solvane {

namespace {

// addNumber and addText put it in front of what they add and fieldsOf splits on it, so writer and
// reader must share it.
constexpr char separator = '\t';
constexpr std::string_view pressKind = "press";
constexpr std::string_view endKind = "end";
constexpr std::string_view none = "-";
constexpr long double noMarkYet = 21; // the exercise's grade before any answer
// Lines of older programs have no assignment field, the last one now.
constexpr std::size_t pressFields = 14;
// Counted without the assignment: run, kind, row, two times, five integers and the grade make 11.
// A press has the same first five, then eight integers and the thinking time: 14. A field added to
// the line must be counted here.
constexpr std::size_t endFields = 11;
constexpr std::size_t assignmentFields = 1;

// to_chars ignores the locale and writes a double in the shortest form that from_chars reads back
// to the same value.
template <typename Number>
void addNumber(std::string& line, Number value)
{
    // A 64-bit integer takes at most 20 characters and a shortest double 24, so the result fits
    // and its error code is not looked at.
    char digits[32];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    line += separator;
    line.append(digits, end);
}

// The text goes in unescaped: a tab in it would shift the fields that the reader finds by
// position.
void addText(std::string& line, std::string_view text)
{
    line += separator;
    line += text;
}

// Keeps empty fields, so positions hold: "a", two tabs and "b" give three fields, the middle one
// empty. The views point into the line's text, which must outlive them.
std::vector<std::string_view> fieldsOf(std::string_view line)
{
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t end = line.find(separator);
        fields.push_back(line.substr(0, end));
        if (end == std::string_view::npos)
            return fields;
        line.remove_prefix(end + 1);
    }
}

// The whole field must be a number: "12" is read, while "12x", "+12", an empty field or a value
// too large for Number give nothing.
template <typename Number>
std::optional<Number> numberOf(std::string_view field)
{
    Number value{};
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size() || field.empty())
        return std::nullopt;
    return value;
}

// Compares plain ASCII ranges, so the locale plays no part; an empty run is refused.
bool isRunToken(std::string_view text)
{
    if (text.empty())
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    return true;
}

} // namespace

// Only the last extension goes: "a.b.sqlite" gives "a.b.en-attente.txt", in the same folder.
std::filesystem::path waitingAnswersPath(const std::filesystem::path& database)
{
    std::filesystem::path waiting = database;
    waiting.replace_filename(database.stem().string() + ".en-attente.txt");
    return waiting;
}

std::string waitingAnswerLine(const WaitingAnswer& answer)
{
    // The run comes first and so has no separator before it.
    std::string line = answer.run;
    const auto* press = std::get_if<JudgedPress>(&answer.event);
    addText(line, press != nullptr ? pressKind : endKind);
    if (answer.seriesRow)
        addNumber(line, *answer.seriesRow);
    else
        addText(line, none);
    addText(line, isoLocalTime(answer.seriesStartedAt));
    if (press != nullptr) {
        addText(line, isoLocalTime(press->when));
        // parseWaitingAnswerLine reads these by position, as numbers[0] to numbers[7]: a change of
        // order has to be made there too.
        for (const int value : {storedNumber(press->scaleKind), levelCode(press->hardLevel, press->revision), press->tonicIndex,
                                int(press->phase == AnswerPhase::Names), press->degree, press->expected, press->given,
                                int(press->right)})
            addNumber(line, value);
        addNumber(line, press->thinkingMs);
        addText(line, press->assignment.empty() ? none : std::string_view(press->assignment));
    } else {
        const auto& end = std::get<FinishedSeries>(answer.event);
        addText(line, isoLocalTime(end.when));
        for (const int value : {storedNumber(end.scaleKind), levelCode(end.hardLevel, end.revision), end.questions, end.right,
                                end.wrong})
            addNumber(line, value);
        // The mark 21 is written as "-", and the reader turns "-" back into 21.
        if (end.grade == noMarkYet)
            addText(line, none);
        else
            addNumber(line, static_cast<double>(end.grade));
        addText(line, end.assignment.empty() ? none : std::string_view(end.assignment));
    }
    line += '\n';
    return line;
}

// Refuses the whole line at the first field that does not fit, so a half-read answer never comes
// out. The two field counts are checked before any field past the second is read.
std::optional<WaitingAnswer> parseWaitingAnswerLine(std::string_view line)
{
    std::vector<std::string_view> fields = fieldsOf(line);
    if (fields.size() < 2)
        return std::nullopt;
    // Any kind other than a press gets the count of an end here; the kind itself is checked below.
    const std::size_t expected = fields[1] == pressKind ? pressFields : endFields;
    std::string_view assignment = none;
    // A press of 15 fields gives up its last as the assignment and goes on with 14; an older one
    // of 14 keeps "-", read as no assignment.
    if (fields.size() == expected + assignmentFields) {
        assignment = fields.back();
        fields.pop_back();
    }
    const bool isPress = fields.size() == pressFields && fields[1] == pressKind;
    const bool isEnd = fields.size() == endFields && fields[1] == endKind;
    if ((!isPress && !isEnd) || !isRunToken(fields[0]) || assignment.empty())
        return std::nullopt;
    const std::string assignmentId = assignment == none ? std::string() : std::string(assignment);
    WaitingAnswer answer;
    answer.run = std::string(fields[0]);
    if (fields[2] != none) {
        answer.seriesRow = numberOf<std::int64_t>(fields[2]);
        if (!answer.seriesRow)
            return std::nullopt;
    }
    const std::optional<LocalDateTime> startedAt = parseIsoLocalTime(fields[3]);
    const std::optional<LocalDateTime> when = parseIsoLocalTime(fields[4]);
    if (!startedAt || !when)
        return std::nullopt;
    answer.seriesStartedAt = *startedAt;
    // The integer fields that follow the times.
    std::vector<int> numbers;
    // A press has integers in fields 5 to 12, before the thinking time in 13; an end has them in 5
    // to 9, before the grade in 10.
    const std::size_t lastInteger = isPress ? pressFields - 1 : endFields - 1;
    for (std::size_t field = 5; field < lastInteger; ++field) {
        const std::optional<int> number = numberOf<int>(fields[field]);
        if (!number)
            return std::nullopt;
        numbers.push_back(*number);
    }
    const std::optional<ScaleKind> kind = scaleKindFromStored(numbers[0]);
    if (!kind)
        return std::nullopt;
    if (isPress) {
        const std::optional<std::int64_t> thinkingMs = numberOf<std::int64_t>(fields[13]);
        if (!thinkingMs)
            return std::nullopt;
        // Filled by position, in the order of JudgedPress's members. A level code that matches
        // neither comparison leaves both flags false instead of refusing the line.
        answer.event = JudgedPress{*when,
                                   *kind,
                                   numbers[1] == levelCode(true, false),
                                   numbers[2],
                                   numbers[3] != 0 ? AnswerPhase::Names : AnswerPhase::Keys,
                                   numbers[4],
                                   numbers[5],
                                   numbers[6],
                                   numbers[7] != 0,
                                   *thinkingMs,
                                   numbers[1] == revisionLevelCode,
                                   assignmentId};
    } else {
        long double grade = noMarkYet;
        if (fields[10] != none) {
            const std::optional<double> read = numberOf<double>(fields[10]);
            // from_chars also accepts "inf" and "nan", which are no grades.
            if (!read || !std::isfinite(*read))
                return std::nullopt;
            grade = *read;
        }
        answer.event = FinishedSeries{*when,      *kind, numbers[1] == levelCode(true, false), numbers[2], numbers[3],
                                      numbers[4], grade,      numbers[1] == revisionLevelCode, assignmentId};
    }
    return answer;
}

} // namespace solvane
