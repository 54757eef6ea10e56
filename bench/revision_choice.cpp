// SPDX-License-Identifier: GPL-3.0-or-later
// Choosing the next question of a revision series from a long history: the
// history is written straight into an SQLite file (all of it major scales,
// the kind the scheduler then replays whole), then read as the program reads
// it, the scheduler built from it, and the choice of each next question timed
// through a simulated session.
//
// Usage: revision_choice_bench [presses] [folder]   (default 1000000, a fresh folder under /tmp)
//        revision_choice_bench --fill PRESSES HISTORY  (writes such a history and keeps it)

#include "Summary.h"

#include "exercise/MusicTables.h"
#include "exercise/RevisionScheduler.h"
#include "history/HistorySchema.h"
#include "history/RevisionReader.h"
#include "history/Sqlite.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Used when no press count is given on the command line; any first argument other than a complete
// fill command replaces it.
constexpr int defaultPresses = 1000000;
constexpr int timedRuns = 5;
constexpr int sessionQuestions = 1000;
constexpr solvane::ScaleKind majorScale = solvane::ScaleKind::Major;
// A new series row is inserted at questions 0, 10, 20 and so on, so up to ten consecutive
// questions share one series id.
constexpr int questionsPerSeries = 10;

void printSummary(const char* what, const std::vector<double>& values)
{
    const bench::Summary summary = bench::summarise(values);
    std::printf("%s: median %.3f, best %.3f, 90th %.3f, worst %.3f (%zu runs)\n", what, summary.median, summary.best,
                summary.ninetieth, summary.worst, values.size());
}

// Reads the clock when called, so the call has to come right after the measured work; whatever
// runs in between is counted. The result keeps its fraction, which matters for choices far shorter
// than a millisecond.
double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Collects the tonics of the easy cycle, then those of the hard one, by asking for each draw
// number from 1 up to and including the cycle length. Duplicates are kept: a tonic that comes up
// in both cycles stands twice in the list and is picked twice as often by fillHistory.
std::vector<int> majorTonics()
{
    std::vector<int> tonics;
    for (int drawn = 1; drawn <= solvane::easyCycleLength; ++drawn)
        tonics.push_back(solvane::tonicIndexFor(majorScale, false, drawn));
    for (int drawn = 1; drawn <= solvane::hardCycleLength; ++drawn)
        tonics.push_back(solvane::tonicIndexFor(majorScale, true, drawn));
    return tonics;
}

// A student who misses one key in ten, more often on the flat keys, and
// thinks between half a second and three seconds a press.
void fillHistory(const std::filesystem::path& file, int presses)
{
    solvane::SqliteConnection connection(file, solvane::SqliteConnection::Access::readWriteCreate);
    solvane::createHistorySchema(connection);
    // One transaction spans all the inserts, so SQLite commits once at the end instead of once per
    // row, which would dominate the fill time for a million presses.
    solvane::SqliteTransaction transaction(connection);
    solvane::PressInserter inserter(connection);
    solvane::SqliteStatement series = connection.prepare(
        "INSERT INTO series (started_at, scale_kind, hard_level) VALUES ('2026-01-01T17:00:00.000', 1, 0)");
    // The fixed seed makes repeated fills with the same press count draw the same sequence, so
    // timings from different runs compare on equal data.
    std::mt19937 random(2026);
    const std::vector<int> tonics = majorTonics();
    std::uniform_int_distribution<std::size_t> pickTonic(0, tonics.size() - 1);
    std::uniform_int_distribution<int> thinking(500, 3000);
    std::uniform_real_distribution<double> chance(0, 1);
    std::int64_t seriesId = 0;
    int written = 0;
    // The count is tested only between questions, so the last question is always finished and the
    // total may pass the request: asking for 1 press still writes a whole question.
    for (int question = 0; written < presses; ++question) {
        if (question % questionsPerSeries == 0) {
            series.run();
            seriesId = connection.lastInsertRowId();
        }
        const int tonic = tonics[pickTonic(random)];
        const int tonicNote = solvane::pitchOfIndex(tonic);
        const double missRate = tonic < 16 ? 0.15 : 0.05;
        // Captures by reference, so each row takes the current series id and tonic, and each call
        // advances the count that ends the outer loop. Whether the press was right is derived from
        // expected and given, never passed separately.
        const auto press = [&](solvane::AnswerPhase phase, int degree, int expected, int given) {
            inserter.insert({"2026-01-01T17:00:00.000", seriesId, majorScale, false, tonic, phase, degree, expected,
                             given, expected == given, thinking(random)});
            ++written;
        };
        for (int degree = solvane::firstAnsweredDegree; degree <= solvane::lastDegree; ++degree) {
            const int key = solvane::expectedKey(tonicNote, majorScale, degree);
            // A miss adds a row before the right one instead of replacing it: with key 64, the
            // rows give 63, then 64. Every degree therefore ends with a right press.
            if (chance(random) < missRate)
                press(solvane::AnswerPhase::Keys, degree, key, key - 1);
            press(solvane::AnswerPhase::Keys, degree, key, key);
        }
        for (int degree = solvane::firstAnsweredDegree; degree <= solvane::lastDegree; ++degree) {
            const int name = solvane::expectedName(tonic, majorScale, degree);
            // The chance is drawn before the name is tested, so a name of 7 or less still uses up
            // a random number. The test keeps the wrong name at 1 or more: 8 becomes 1, while 7 is
            // never missed.
            if (chance(random) < missRate && name > 7)
                press(solvane::AnswerPhase::Names, degree, name, name - 7);
            press(solvane::AnswerPhase::Names, degree, name, name);
        }
    }
    transaction.commit();
}

// One question answered right, press by press, as the engine reports it.
void answer(solvane::RevisionScheduler& scheduler, int tonic)
{
    solvane::JudgedPress press;
    press.scaleKind = majorScale;
    press.tonicIndex = tonic;
    press.right = true;
    press.thinkingMs = 900;
    const int tonicNote = solvane::pitchOfIndex(tonic);
    for (int degree = solvane::firstAnsweredDegree; degree <= solvane::lastDegree; ++degree) {
        press.phase = solvane::AnswerPhase::Keys;
        press.degree = degree;
        press.expected = press.given = solvane::expectedKey(tonicNote, majorScale, degree);
        scheduler.pressJudged(press);
        press.phase = solvane::AnswerPhase::Names;
        press.expected = press.given = solvane::expectedName(tonic, majorScale, degree);
        scheduler.pressJudged(press);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--fill") {
        // Returns before any of the folder handling below, which is why the file written here is
        // kept.
        fillHistory(argv[3], std::atoi(argv[2]));
        return EXIT_SUCCESS;
    }
    const int presses = argc > 1 ? std::atoi(argv[1]) : defaultPresses;
    // The process id in the default name keeps two benches running at once out of each other's
    // files.
    const std::filesystem::path folder
        = argc > 2 ? std::filesystem::path(argv[2])
                   : std::filesystem::temp_directory_path() / ("revision-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "historique.sqlite";
    // fillHistory opens an existing file as readily as a new one, so a leftover history must go
    // first or its rows would be mixed with the new ones. Removing a file that isn't there is not
    // an error.
    std::filesystem::remove(file);

    const Clock::time_point fillStart = Clock::now();
    fillHistory(file, presses);
    std::printf("history of %d presses written in %.0f ms (%.1f MB)\n", presses, millisecondsSince(fillStart),
                static_cast<double>(std::filesystem::file_size(file)) / 1e6);

    std::vector<double> reads;
    std::vector<double> builds;
    // Declared outside the loop because the last history read also feeds the scheduler of the
    // simulated session.
    solvane::RevisionHistory history;
    for (int run = 0; run < timedRuns; ++run) {
        const Clock::time_point readStart = Clock::now();
        history = solvane::readRevisionHistory(file);
        reads.push_back(millisecondsSince(readStart));
        if (!history.error.empty()) {
            std::fprintf(stderr, "%s\n", history.error.c_str());
            return EXIT_FAILURE;
        }
        const Clock::time_point buildStart = Clock::now();
        // Each run builds from the same history with its own seed, 0 to 4. The build time is taken
        // while the scheduler is still alive, so its destruction is not counted.
        const solvane::RevisionScheduler scheduler(majorScale, history.byKind[solvane::positionOf(majorScale)], static_cast<unsigned>(run));
        builds.push_back(millisecondsSince(buildStart));
    }
    printSummary("reading the history (ms), on its own thread while the window comes up", reads);
    printSummary("building the scheduler from it (ms), at the first question", builds);

    solvane::RevisionScheduler scheduler(majorScale, history.byKind[solvane::positionOf(majorScale)], 1);
    std::vector<double> choices;
    for (int question = 0; question < sessionQuestions; ++question) {
        const Clock::time_point start = Clock::now();
        // Only this call is timed. The answers are fed in afterwards, so each later choice is made
        // by a scheduler that has already taken in the session so far.
        const int tonic = scheduler.nextTonic();
        choices.push_back(millisecondsSince(start));
        answer(scheduler, tonic);
    }
    printSummary("choosing the next question (ms)", choices);
    std::filesystem::remove_all(folder);
    return EXIT_SUCCESS;
}
