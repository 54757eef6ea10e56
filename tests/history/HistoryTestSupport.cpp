// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryTestSupport.h"

#include "history/Sqlite.h"

#include <algorithm>

namespace solvane::test {

// Gives the history tests their recorders, captured log, queries and sample presses. makeRecorder
// passes on the options of quickOptions, whose log callback appends to CapturedLog under the mutex
// that lines and mentions also take, since a recorder may log while the test reads. That callback
// keeps a pointer to the log, which must outlive the recorder. Queries open a connection of their
// own, so a test waits for the recorder before reading. The sample presses use fixed times and
// notes, which lets expected rows be written out.
HistoryLog CapturedLog::sink()
{
    return [this](const std::string& line) {
        const std::lock_guard lock(mutex_);
        lines_.push_back(line);
    };
}

// Returns a copy, so the caller can go through the lines after the mutex is released.
std::vector<std::string> CapturedLog::lines() const
{
    const std::lock_guard lock(mutex_);
    return lines_;
}

bool CapturedLog::mentions(const std::string& text) const
{
    const std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

HistoryRecorderOptions HistoryTest::quickOptions()
{
    HistoryRecorderOptions options;
    // Read at the time of the call: a test must change busyTimeout before it makes the recorder.
    options.busyTimeout = busyTimeout;
    options.retryInterval = std::chrono::milliseconds(10);
    options.log = log.sink();
    // A fixed clock makes the names of files set aside predictable.
    options.now = [] { return setAsideTime; };
    return options;
}

std::unique_ptr<HistoryRecorder> HistoryTest::makeRecorder()
{
    return makeRecorder(database);
}

std::unique_ptr<HistoryRecorder> HistoryTest::makeRecorder(const std::filesystem::path& file)
{
    return std::make_unique<HistoryRecorder>(file, quickOptions());
}

std::vector<std::string> HistoryTest::rows(const std::string& sql) const
{
    return rowsOf(database, sql);
}

std::vector<std::string> HistoryTest::rowsOf(const std::filesystem::path& file, const std::string& sql)
{
    SqliteConnection connection(file, SqliteConnection::Access::readOnly);
    SqliteStatement query = connection.prepare(sql);
    std::vector<std::string> result;
    while (query.step()) {
        std::string row;
        for (int column = 0; column < query.columnCount(); ++column) {
            if (column > 0)
                row += '|';
            // An SQL null turns into the word NULL, while an empty text stays empty between its
            // bars.
            row += query.isNull(column) ? std::string("NULL") : std::string(query.text(column));
        }
        result.push_back(row);
    }
    return result;
}

namespace {

JudgedPress press(LocalDateTime when, ScaleKind scaleKind, bool hardLevel, int tonic, AnswerPhase phase, int degree,
                  int expected, int given, std::int64_t thinkingMs)
{
    // Whether the press is right follows from the two notes, so a sample cannot contradict itself.
    return {when, scaleKind, hardLevel, tonic, phase, degree, expected, given, expected == given, thinkingMs};
}

LocalDateTime at(int minute, int second, int millisecond)
{
    return {2024, 3, 14, 10, minute, second, millisecond};
}

constexpr ScaleKind harmonicMinor = ScaleKind::HarmonicMinor;
constexpr ScaleKind melodicAscending = ScaleKind::MelodicMinorAscending;
constexpr int la = 19;      // index of LA in the note-name table
constexpr int solSharp = 24; // SOL#
constexpr int si = 21;
constexpr int dO = 16;
constexpr int doSharp = 23;

} // namespace

void recordSmallHistory(AnswerListener& listener)
{
    using enum AnswerPhase;
    listener.seriesStarted(harmonicMinor, false);
    listener.pressJudged(press(at(15, 42, 123), harmonicMinor, false, la, Keys, 2, 59, 59, 1200));
    listener.pressJudged(press(at(15, 43, 5), harmonicMinor, false, la, Keys, 3, 60, 61, 882));
    listener.pressJudged(press(at(15, 43, 410), harmonicMinor, false, la, Keys, 3, 60, 60, 405));
    listener.pressJudged(press(at(15, 50, 0), harmonicMinor, false, la, Names, 2, si, si, 6590));
    listener.pressJudged(press(at(15, 51, 250), harmonicMinor, false, la, Names, 3, dO, doSharp, 1250));
    listener.pressJudged(press(at(15, 52, 1), harmonicMinor, false, la, Names, 3, dO, dO, 751));
    // These figures restate the six presses above: 4 right and 2 wrong give 20 × 4 / 6 = 40/3.
    listener.seriesFinished({at(16, 0, 0), harmonicMinor, false, 1, 4, 2, 40.0L / 3.0L});
    listener.seriesStarted(melodicAscending, true);
    listener.pressJudged(press(at(16, 5, 500), melodicAscending, true, solSharp, Keys, 2, 58, 58, 2000));
}

JudgedPress pressOf(ScaleKind scaleKind, bool hardLevel, int degree, bool right)
{
    constexpr int doTonic = 16;
    constexpr int doNote = 60;
    // Degree 3 expects 63; a wrong press gives 64, so the notes agree with the flag.
    const int expected = doNote + degree;
    return {at(20, 0, 0), scaleKind, hardLevel, doTonic, AnswerPhase::Keys, degree, expected, expected + (right ? 0 : 1),
            right, 1000};
}

} // namespace solvane::test
