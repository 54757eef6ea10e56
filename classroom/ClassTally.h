// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classroom/AssignmentRecord.h"
#include "exercise/MusicTables.h"
#include "history/ProgressData.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace solvane {

// What is kept of one student's file of the class folder once read: enough
// to sum the student up, and to go on reading where it was left when the
// file has only grown. The files are untrusted: whatever they hold, reading
// them costs at most an error on their own tally.
struct StudentTally {
    static constexpr std::size_t marksKept = 5;   // the trend looks at the last five series of a kind
    static constexpr std::size_t checkedBytes = 64; // what must still be there for the file to have only grown

    // The file as it was read.
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    std::uint64_t bytesRead = 0;   // through the last whole line
    std::string bytesBeforeEnd;    // the last checkedBytes bytes of those
    std::int64_t lines = 0;        // lines read, the header included
    bool partialLastLine = false;  // the file ends within a line
    std::string error;             // French: why the file cannot be read; once set, it stays
    // Lines that are not the export's (a line cut short, then followed by
    // whole ones): left out, the first of them named.
    std::int64_t skippedLines = 0;
    std::string firstSkipped;      // French: "ligne 14 : la ligne a 3 colonnes au lieu de 11"

    std::int64_t presses = 0;
    std::int64_t finishedSeries = 0;
    // The series being read: a run of lines with the same series, kind and level.
    bool inSeries = false;
    std::int64_t seriesId = 0;
    std::optional<ScaleKind> seriesKind; // none before the first series
    bool seriesHard = false;
    std::int64_t seriesPresses = 0;
    std::int64_t seriesRight = 0;
    // The marks of the last finished series of each kind, oldest first.
    std::array<std::vector<double>, scaleKindCount> recentMarks;
    std::string lastPressAt;
    std::map<std::string, std::int64_t> thinkingMsByDay; // "2026-12-14" → milliseconds
    // [kind][degree], keys and names together.
    std::array<std::array<DegreeTally, lastDegree + 1>, scaleKindCount> degrees{};
    // The series made under each class assignment.
    AssignmentRecord assignments;

    // Reads the whole lines of `bytes`, the file's contents from bytesRead on
    // (ending anywhere), and returns how many bytes they took; a line that is
    // not one of the export's is left out, but a file that does not start
    // with the export's header, or has a line too long to be one, stops there.
    std::size_t read(std::string_view bytes);

    // The tally as text for the cache, and back; nothing when the text is
    // not one that toText wrote.
    [[nodiscard]] std::string toText() const;
    [[nodiscard]] static std::optional<StudentTally> fromText(std::string_view text);

    // Counts the series being read as finished.
    void finishSeries();

private:
    void readLine(std::string_view line);
    void fail(const std::string& reason);
};

enum class Trend { none, up, flat, down };

struct KindMark {
    std::optional<double> latest;
    Trend trend = Trend::none;
};

struct CalendarDay {
    int year = 2000;
    int month = 1;
    int day = 1;
};

// One row of the teacher's table, before it is put in words.
struct StudentSummary {
    std::int64_t series = 0;
    std::int64_t presses = 0;
    std::string lastDay;  // "2026-12-14"; empty when nothing was answered
    bool inactive = true; // nothing answered in the last seven days
    std::array<KindMark, scaleKindCount> marks{};
    std::int64_t thinkingMsThisWeek = 0; // since Monday
    std::string weakestPoint;            // "7e degré du mineur harmonique"; empty when none stands out
    // Where the student stands with the class assignment, when there is one.
    std::optional<AssignmentStanding> assignment;
    // Not reached, and the due day within two days (or past while it runs).
    bool behindOnAssignment = false;
};

// How many days before its due day an assignment not reached stands out.
inline constexpr int assignmentWarningDays = 2;

// Thinking times beyond this are a student away from the keyboard.
inline constexpr std::int64_t longestCountedThinkingMs = 5 * 60 * 1000;
// A degree is a weak point only with this many answers at least.
inline constexpr std::int64_t fewestAnswersForAWeakPoint = 5;
// A longer line is not one of the export's (they are under a hundred bytes).
inline constexpr std::size_t longestLine = 4096;

[[nodiscard]] StudentSummary summarise(const StudentTally& tally, const CalendarDay& today,
                                      const Assignment* assignment = nullptr);

// The tallies of one student's several files as one: the series of each
// counted, the marks of the files whose last answer is older first.
[[nodiscard]] StudentTally mergedTallies(std::vector<StudentTally> tallies);

// The trend of marks, oldest first: the slope of the line through them, up or
// down from a quarter of a point per series.
[[nodiscard]] Trend trendOf(const std::vector<double>& marks);

// "7e degré du mineur harmonique".
[[nodiscard]] std::string degreeInWords(ScaleKind scaleKind, int degree);

// "2026-12-14".
[[nodiscard]] std::string isoDay(const CalendarDay& day);
// The day `days` days before.
[[nodiscard]] CalendarDay daysBefore(const CalendarDay& day, int days);
// 0 for Monday to 6 for Sunday.
[[nodiscard]] int weekdayFromMonday(const CalendarDay& day);

} // namespace solvane
