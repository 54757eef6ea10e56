// SPDX-License-Identifier: GPL-3.0-or-later
#include "classroom/ClassTally.h"

#include "history/HistoryCsv.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <sstream>

namespace solvane {

namespace {

// Raised when the tally keeps more: older caches are then read anew.
constexpr std::string_view tallyHeader = "solvane-classe 3";
// Marks are out of 20: finishSeries and summarise both scale the share of right answers by this.
constexpr double fullMark = 20;
constexpr double trendThreshold = 0.25; // points per series
constexpr int daysInAWeek = 7;
// A moment's first ten characters are its day, as year-month-day; days are cut out and compared as
// text throughout.
constexpr std::size_t isoDayLength = 10;

// A reason quoted from an untrusted line, fit to show on one line.
std::string printable(std::string text)
{
    for (char& c : text) {
        // The cast matters where char is signed: the bytes of an accented UTF-8 letter would be
        // negative, fall below 0x20 and turn into question marks.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    }
    return text;
}

std::string tooLong(std::int64_t lineNumber)
{
    return "la ligne " + std::to_string(lineNumber) + " dépasse " + std::to_string(longestLine)
           + " octets : ce n'est pas un fichier de réponses";
}

// Two digits per byte, high half first, so any text becomes one word without spaces or line
// breaks. An empty text gives an empty word, which fromText accepts.
std::string hexOf(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

// Undoes hexOf. An odd length or a character that is not a hex digit gives nullopt, while an empty
// word gives an empty string, so callers must test the optional and not the text.
std::optional<std::string> bytesOfHex(std::string_view text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    for (std::size_t at = 0; at < text.size(); at += 2) {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(text.data() + at, text.data() + at + 2, value, 16);
        // from_chars may stop early: on "4g" it reads 4 without an error, and the end pointer
        // alone shows that a digit was bad.
        if (error != std::errc{} || end != text.data() + at + 2)
            return std::nullopt;
        bytes += static_cast<char>(value);
    }
    return bytes;
}

// from_chars has no form for bool, so flags get this overload, which takes exactly "0" or "1".
bool parseInto(std::string_view text, bool& value)
{
    if (text != "0" && text != "1")
        return false;
    value = text == "1";
    return true;
}

template <typename Number>
bool parseInto(std::string_view text, Number& value)
{
    // The whole word must be used up, so "12x" fails, and so does a number too large for its type.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc{} && end == text.data() + text.size();
}

std::string numberText(double value)
{
    char digits[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // so marks survive being stored and reloaded unchanged.
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    return error == std::errc{} ? std::string(digits, end) : std::string("0");
}

// Day arithmetic goes through this count of days. The month must be a real one, or the standard
// leaves the result unspecified.
std::chrono::sys_days daysOf(const CalendarDay& day)
{
    return std::chrono::year_month_day{std::chrono::year(day.year), std::chrono::month(static_cast<unsigned>(day.month)),
                                       std::chrono::day(static_cast<unsigned>(day.day))};
}

std::string_view kindInWords(ScaleKind scaleKind)
{
    switch (scaleKind) {
    case ScaleKind::Major:
        return "du majeur";
    case ScaleKind::HarmonicMinor:
        return "du mineur harmonique";
    case ScaleKind::MelodicMinorAscending:
        return "du mineur mélodique ascendant";
    case ScaleKind::MelodicMinorDescending:
        return "du mineur mélodique descendant";
    }
    return {};
}

} // namespace

// Takes the next piece of a file and returns how many bytes it used, up to the end of the last
// whole line. The caller must pass the rest again at the start of the next piece. Once error is
// set, further calls use nothing and return 0.
std::size_t StudentTally::read(std::string_view bytes)
{
    std::size_t start = 0;
    while (error.empty()) {
        const std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) {
            // An unfinished line already over the limit stops the reading here, instead of being
            // carried from piece to piece while it grows.
            if (bytes.size() - start > longestLine)
                fail(tooLong(lines + 1));
            break;
        }
        std::string_view line = bytes.substr(start, end - start);
        // Tested on whole lines too, so that where the file is cut into pieces never matters.
        if (line.size() > longestLine) {
            fail(tooLong(lines + 1));
            break;
        }
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        readLine(line);
        if (!error.empty())
            break;
        // Moves on only after the line was accepted, so a line that fails is not counted in
        // bytesRead.
        start = end + 1;
    }
    bytesRead += start;
    if (start >= checkedBytes) {
        // Keeps the last checkedBytes bytes used so far. A long piece supplies them alone; a short
        // one is appended and the excess cut from the front. With a window of 4, "abcd" followed
        // by "ef" leaves "cdef".
        bytesBeforeEnd = bytes.substr(start - checkedBytes, checkedBytes);
    } else {
        bytesBeforeEnd += bytes.substr(0, start);
        if (bytesBeforeEnd.size() > checkedBytes)
            bytesBeforeEnd.erase(0, bytesBeforeEnd.size() - checkedBytes);
    }
    // True when bytes are left over, be it an unfinished line or one that made the reading fail.
    partialLastLine = start < bytes.size();
    return start;
}

void StudentTally::fail(const std::string& reason)
{
    error = printable(reason);
}

// Counts one line into the tally. The first must be the header, and lines is stored with the
// tally, so a resumed reading does not expect a header again. A later line that cannot be parsed
// is skipped and counted, without stopping the file.
void StudentTally::readLine(std::string_view line)
{
    ++lines;
    if (lines == 1) {
        if (line.starts_with(csvByteOrderMark))
            line.remove_prefix(csvByteOrderMark.size());
        if (!isCsvHeader(line))
            fail("la première ligne n'est pas l'en-tête des réponses");
        return;
    }
    const CsvLineResult parsed = parseCsvLine(line);
    if (const auto* fault = std::get_if<std::string>(&parsed)) {
        // Skipped lines are all counted, but the reason is kept for the first alone, and
        // shortened.
        if (skippedLines++ == 0)
            firstSkipped = printable("ligne " + std::to_string(lines) + " : " + fault->substr(0, longestLine / 16));
        return;
    }
    const PressRow& row = std::get<PressRow>(parsed);
    // A series has no end mark: it ends when the next answer differs in series, kind or level. The
    // last one therefore stays open until another answer or mergedTallies closes it.
    if (!inSeries || row.series != seriesId || row.scaleKind != seriesKind || row.hardLevel != seriesHard) {
        finishSeries();
        inSeries = true;
        seriesId = row.series;
        seriesKind = row.scaleKind;
        seriesHard = row.hardLevel;
    }
    ++seriesPresses;
    seriesRight += row.right ? 1 : 0;
    ++presses;
    // Keeps the greatest moment rather than the last line's, so a line out of order cannot move it
    // back. Moments are compared as text.
    if (row.at > lastPressAt)
        lastPressAt = row.at;
    // Lines come in time order: their day is nearly always the last one met.
    const std::string_view day = row.at.substr(0, isoDayLength);
    // Tries the latest day in the map first, which spares a search. Only another day goes through
    // try_emplace, which finds it or starts it at zero.
    auto total = thinkingMsByDay.empty() ? thinkingMsByDay.end() : std::prev(thinkingMsByDay.end());
    if (total == thinkingMsByDay.end() || total->first != day)
        total = thinkingMsByDay.try_emplace(std::string(day)).first;
    // A negative time counts as zero, and a long pause counts for no more than
    // longestCountedThinkingMs.
    total->second += std::clamp<std::int64_t>(row.thinkingMs, 0, longestCountedThinkingMs);
    DegreeTally& tally = degrees[positionOf(row.scaleKind)][static_cast<std::size_t>(row.degree)];
    ++tally.presses;
    tally.wrong += row.right ? 0 : 1;
    assignments.press(row.assignment, row.series, row.right, row.phase, row.degree, day);
}

// Turns the open series into a mark and closes it; with none open it does nothing, so calling it
// twice is harmless. inSeries implies that seriesKind is set, which the dereference below relies
// on.
void StudentTally::finishSeries()
{
    if (!inSeries || seriesPresses == 0)
        return;
    ++finishedSeries;
    std::vector<double>& marks = recentMarks[positionOf(*seriesKind)];
    // 4 right answers out of 5 give 20 * 4 / 5 = 16. The test above rules out a division by zero.
    marks.push_back(fullMark * static_cast<double>(seriesRight) / static_cast<double>(seriesPresses));
    // Marks run from oldest to newest, so the front one goes.
    if (marks.size() > marksKept)
        marks.erase(marks.begin());
    inSeries = false;
    seriesPresses = 0;
    seriesRight = 0;
}

// Writes one line per fact: a name, then words parted by single spaces, with texts in hex so that
// they cannot break a line. fromText refuses names it does not know, so a new line needs a branch
// there too, and tallyHeader raised.
std::string StudentTally::toText() const
{
    std::ostringstream out;
    out << tallyHeader << '\n'
        << "size " << size << '\n'
        << "modified " << modified << '\n'
        << "read " << bytesRead << '\n'
        << "end " << hexOf(bytesBeforeEnd) << '\n'
        << "lines " << lines << '\n'
        << "partial " << partialLastLine << '\n'
        << "error " << hexOf(error) << '\n'
        << "skipped " << skippedLines << ' ' << hexOf(firstSkipped) << '\n'
        << "presses " << presses << '\n'
        << "finished " << finishedSeries << '\n'
        << "series " << inSeries << ' ' << seriesId << ' ' << (seriesKind ? storedNumber(*seriesKind) : 0) << ' ' << seriesHard << ' ' << seriesPresses
        << ' ' << seriesRight << '\n'
        << "last " << hexOf(lastPressAt) << '\n';
    // A kind without marks still gets its line, which fromText reads as an empty list.
    for (const ScaleKind kind : allScaleKinds) {
        out << "marks " << storedNumber(kind);
        for (const double mark : recentMarks[positionOf(kind)])
            out << ' ' << numberText(mark);
        out << '\n';
    }
    for (const auto& [day, ms] : thinkingMsByDay)
        out << "day " << hexOf(day) << ' ' << ms << '\n';
    for (const ScaleKind kind : allScaleKinds) {
        const auto& kindDegrees = degrees[positionOf(kind)];
        // Degrees nobody answered are left out; a tally read back starts with them at zero.
        for (std::size_t degree = firstAnsweredDegree; degree < kindDegrees.size(); ++degree) {
            if (kindDegrees[degree].presses > 0)
                out << "degree " << storedNumber(kind) << ' ' << degree << ' ' << kindDegrees[degree].presses << ' '
                    << kindDegrees[degree].wrong << '\n';
        }
    }
    for (const auto& [id, series] : assignments.all())
        for (const AssignmentSeries& one : series)
            out << "assignment " << hexOf(id) << ' ' << one.key << ' ' << hexOf(one.lastDay) << ' '
                << one.questionsDone << ' ' << one.right << ' ' << one.presses << '\n';
    return out.str();
}

// Rebuilds a tally from toText's lines, or returns nullopt at the first one that does not fit, so
// a damaged text never yields a half-filled tally.
std::optional<StudentTally> StudentTally::fromText(std::string_view text)
{
    StudentTally tally;
    std::map<std::string, std::vector<AssignmentSeries>> assignmentSeries;
    std::vector<std::string_view> words;
    bool headerSeen = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos)
            return std::nullopt; // cut short
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        if (!headerSeen) {
            if (line != tallyHeader)
                return std::nullopt;
            headerSeen = true;
            continue;
        }
        words.clear();
        // The loop runs up to and including line.size(), so a line ending in a space yields an
        // empty last word. toText writes such lines for empty texts: "error " must give two words.
        for (std::size_t at = 0; at <= line.size();) {
            const std::size_t space = std::min(line.find(' ', at), line.size());
            words.push_back(line.substr(at, space - at));
            at = space + 1;
        }
        const std::string_view name = words[0];
        // A missing word counts as a failure, which lets the branches below chain their reads
        // without testing the word count first.
        const auto number = [&](std::size_t index, auto& value) {
            return index < words.size() && parseInto(words[index], value);
        };
        const auto hexText = [&](std::string& value) {
            if (words.size() != 2)
                return false;
            auto bytes = bytesOfHex(words[1]);
            if (!bytes)
                return false;
            value = std::move(*bytes);
            return true;
        };
        bool ok = true;
        if (name == "size") {
            ok = number(1, tally.size);
        } else if (name == "modified") {
            ok = number(1, tally.modified);
        } else if (name == "read") {
            ok = number(1, tally.bytesRead);
        } else if (name == "end") {
            ok = hexText(tally.bytesBeforeEnd);
        } else if (name == "lines") {
            ok = number(1, tally.lines);
        } else if (name == "partial") {
            ok = number(1, tally.partialLastLine);
        } else if (name == "error") {
            ok = hexText(tally.error);
        } else if (name == "skipped") {
            ok = words.size() == 3 && number(1, tally.skippedLines) && bytesOfHex(words[2]);
            if (ok)
                tally.firstSkipped = *bytesOfHex(words[2]);
        } else if (name == "presses") {
            ok = number(1, tally.presses);
        } else if (name == "finished") {
            ok = number(1, tally.finishedSeries);
        } else if (name == "series") {
            int kind = 0;
            ok = number(1, tally.inSeries) && number(2, tally.seriesId) && number(3, kind)
                 && number(4, tally.seriesHard) && number(5, tally.seriesPresses) && number(6, tally.seriesRight);
            tally.seriesKind = scaleKindFromStored(kind);
            // No kind is accepted only as a stored 0 with no series open; otherwise finishSeries
            // would dereference an empty seriesKind.
            ok = ok && (tally.seriesKind || (kind == 0 && !tally.inSeries));
        } else if (name == "last") {
            ok = hexText(tally.lastPressAt);
        } else if (name == "marks") {
            int stored = 0;
            const std::optional<ScaleKind> kind = number(1, stored) ? scaleKindFromStored(stored) : std::nullopt;
            // kind is set only if word 1 exists, so the unsigned subtraction cannot wrap. More
            // marks than marksKept are refused.
            ok = kind && words.size() - 2 <= marksKept;
            for (std::size_t index = 2; ok && index < words.size(); ++index) {
                double mark = 0;
                ok = number(index, mark);
                if (ok)
                    tally.recentMarks[positionOf(*kind)].push_back(mark);
            }
        } else if (name == "day") {
            std::int64_t ms = 0;
            ok = words.size() == 3 && bytesOfHex(words[1]) && number(2, ms);
            if (ok)
                tally.thinkingMsByDay[*bytesOfHex(words[1])] = ms;
        } else if (name == "degree") {
            int stored = 0;
            std::size_t degree = 0;
            const std::optional<ScaleKind> kind = number(1, stored) ? scaleKindFromStored(stored) : std::nullopt;
            // The range must be checked before the next statement, which uses degree as an index
            // and is skipped by its "ok &&" when this fails.
            ok = kind && number(2, degree) && degree >= firstAnsweredDegree && degree <= lastDegree;
            ok = ok && number(3, tally.degrees[positionOf(*kind)][degree].presses)
                 && number(4, tally.degrees[positionOf(*kind)][degree].wrong);
        } else if (name == "assignment") {
            AssignmentSeries series;
            // Seven words: the name, then id, key, day, questions done, right and presses, in
            // toText's order.
            const auto id = words.size() == 7 ? bytesOfHex(words[1]) : std::nullopt;
            const auto day = words.size() == 7 ? bytesOfHex(words[3]) : std::nullopt;
            ok = id && day && number(2, series.key) && number(4, series.questionsDone) && number(5, series.right)
                 && number(6, series.presses);
            if (ok) {
                series.lastDay = *day;
                assignmentSeries[*id].push_back(std::move(series));
            }
        } else {
            ok = false;
        }
        if (!ok)
            return std::nullopt;
    }
    if (!headerSeen)
        return std::nullopt;
    // Handed over at the end, so that restore gets the complete list of an id, in the order of its
    // lines.
    for (auto& [id, series] : assignmentSeries)
        tally.assignments.restore(id, std::move(series));
    return tally;
}

// Adds up several tallies of one student. Only the counts, marks, days and assignments are joined;
// file details such as size, bytesRead and error keep their defaults, so the result serves for
// summarise and not for resuming a reading.
StudentTally mergedTallies(std::vector<StudentTally> tallies)
{
    // Oldest first by last answer, so that the marks appended last, and kept by the trimming
    // below, are those of the most recently used tally.
    std::sort(tallies.begin(), tallies.end(),
              [](const StudentTally& a, const StudentTally& b) { return a.lastPressAt < b.lastPressAt; });
    StudentTally merged;
    for (StudentTally& tally : tallies) {
        // Closes an open series first, so that its mark and count are in the sums; the merged
        // tally has none open.
        tally.finishSeries();
        merged.presses += tally.presses;
        merged.finishedSeries += tally.finishedSeries;
        merged.skippedLines += tally.skippedLines;
        if (merged.firstSkipped.empty())
            merged.firstSkipped = tally.firstSkipped;
        merged.lastPressAt = std::max(merged.lastPressAt, tally.lastPressAt);
        for (std::size_t kind = 0; kind < tally.recentMarks.size(); ++kind) {
            std::vector<double>& marks = merged.recentMarks[kind];
            marks.insert(marks.end(), tally.recentMarks[kind].begin(), tally.recentMarks[kind].end());
            // If marksKept were 5, four older marks and three newer ones would make seven, and the
            // two oldest would go.
            if (marks.size() > StudentTally::marksKept)
                marks.erase(marks.begin(), marks.end() - static_cast<std::ptrdiff_t>(StudentTally::marksKept));
            for (std::size_t degree = 0; degree < tally.degrees[kind].size(); ++degree) {
                merged.degrees[kind][degree].presses += tally.degrees[kind][degree].presses;
                merged.degrees[kind][degree].wrong += tally.degrees[kind][degree].wrong;
            }
        }
        // The same day in two tallies adds up, unlike a day line in fromText, which sets the
        // value.
        for (const auto& [day, ms] : tally.thinkingMsByDay)
            merged.thinkingMsByDay[day] += ms;
        for (const auto& [id, series] : tally.assignments.all()) {
            // Extends a copy of what is already merged for this id, then stores the whole list
            // again.
            std::vector<AssignmentSeries> joined = merged.assignments.seriesOf(id);
            joined.insert(joined.end(), series.begin(), series.end());
            merged.assignments.restore(id, std::move(joined));
        }
    }
    return merged;
}

// Fits a straight line through the marks, by least squares, and judges its slope in points per
// series. For 12, 13 and 15 the covariance is 3 and the variance 2, so the slope is 1.5: up. For
// 14, 14 and 14.3 it is 0.15: flat.
Trend trendOf(const std::vector<double>& marks)
{
    // One mark has no slope, and its variance of zero would be the divisor below.
    if (marks.size() < 2)
        return Trend::none;
    const double count = static_cast<double>(marks.size());
    const double meanX = (count - 1) / 2;
    double meanY = 0;
    for (const double mark : marks)
        meanY += mark / count;
    double covariance = 0;
    double variance = 0;
    for (std::size_t index = 0; index < marks.size(); ++index) {
        const double x = static_cast<double>(index) - meanX;
        covariance += x * (marks[index] - meanY);
        variance += x * x;
    }
    const double slope = covariance / variance;
    if (slope >= trendThreshold)
        return Trend::up;
    if (slope <= -trendThreshold)
        return Trend::down;
    return Trend::flat;
}

std::string degreeInWords(ScaleKind scaleKind, int degree)
{
    return std::to_string(degree) + "e degré " + std::string(kindInWords(scaleKind));
}

// Zero padding makes text order the same as date order for four-digit years; the comparisons in
// summarise depend on it.
std::string isoDay(const CalendarDay& day)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.year, day.month, day.day);
    return text;
}

// Crosses months and years correctly, as it counts in days: one day before 1 March is the last of
// February. A negative number goes forward, which summarise uses for the warning date.
CalendarDay daysBefore(const CalendarDay& day, int days)
{
    const std::chrono::year_month_day earlier{daysOf(day) - std::chrono::days(days)};
    return {static_cast<int>(earlier.year()), static_cast<int>(static_cast<unsigned>(earlier.month())),
            static_cast<int>(static_cast<unsigned>(earlier.day()))};
}

// Gives 0 for Monday to 6 for Sunday, which is also the number of days back to the week's Monday:
// Sunday is 0 in C++, and (0 + 6) % 7 = 6.
int weekdayFromMonday(const CalendarDay& day)
{
    // C++ counts from Sunday (0).
    return static_cast<int>((std::chrono::weekday(daysOf(day)).c_encoding() + 6) % 7);
}

// Draws the figures to show from a tally without changing it. An open series is counted as if it
// ended now, yet stays open, so later answers can still join it.
StudentSummary summarise(const StudentTally& tally, const CalendarDay& today, const Assignment* assignment)
{
    StudentSummary summary;
    summary.presses = tally.presses;
    summary.series = tally.finishedSeries + (tally.inSeries && tally.seriesPresses > 0 ? 1 : 0);
    summary.lastDay = tally.lastPressAt.substr(0, isoDayLength);
    // Exactly seven days ago is already inactive, six is not. A student who never answered is
    // inactive too.
    summary.inactive = summary.lastDay.empty() || summary.lastDay <= isoDay(daysBefore(today, daysInAWeek));

    for (const ScaleKind kind : allScaleKinds) {
        std::vector<double> marks = tally.recentMarks[positionOf(kind)];
        // The same formula as in finishSeries; the two must agree, or a mark would change when its
        // series closes.
        if (tally.inSeries && tally.seriesKind == kind && tally.seriesPresses > 0)
            marks.push_back(fullMark * static_cast<double>(tally.seriesRight)
                            / static_cast<double>(tally.seriesPresses));
        if (marks.size() > StudentTally::marksKept)
            marks.erase(marks.begin());
        KindMark& mark = summary.marks[positionOf(kind)];
        if (!marks.empty())
            mark.latest = marks.back();
        mark.trend = trendOf(marks);
    }

    const std::string monday = isoDay(daysBefore(today, weekdayFromMonday(today)));
    // Keys are day texts, so lower_bound finds the first day from Monday on. On a Wednesday,
    // Monday is two days back.
    for (auto day = tally.thinkingMsByDay.lower_bound(monday); day != tally.thinkingMsByDay.end(); ++day)
        summary.thinkingMsThisWeek += day->second;

    double worstRate = 0;
    std::int64_t worstWrong = 0;
    for (const ScaleKind kind : allScaleKinds) {
        for (int degree = firstAnsweredDegree; degree <= lastDegree; ++degree) {
            const DegreeTally& counted = tally.degrees[positionOf(kind)][static_cast<std::size_t>(degree)];
            // Too few answers make a rate meaningless, and a degree never missed cannot be a weak
            // point; if none remains, weakestPoint stays empty.
            if (counted.presses < fewestAnswersForAWeakPoint || counted.wrong == 0)
                continue;
            const double rate = counted.errorRate();
            // On equal rates the larger count of mistakes wins: at 0.3 each, 6 wrong beats 3. If
            // both are equal, the first met stays.
            if (rate > worstRate || (rate == worstRate && counted.wrong > worstWrong)) {
                worstRate = rate;
                worstWrong = counted.wrong;
                summary.weakestPoint = degreeInWords(kind, degree);
            }
        }
    }
    if (assignment != nullptr) {
        summary.assignment = standingOf(tally.assignments.seriesOf(assignment->id), *assignment);
        const std::string todayText = isoDay(today);
        // Behind means given, not ended, not reached, and due within the warning days or already
        // past. With two warning days, work due on the 12th is flagged from the 10th.
        summary.behindOnAssignment = !summary.assignment->reached() && assignment->endedDay.empty()
                                     && isoDay(daysBefore(today, -assignmentWarningDays)) >= assignment->dueDay
                                     && todayText >= assignment->givenDay;
    }
    return summary;
}

} // namespace solvane
