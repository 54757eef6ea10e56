// SPDX-License-Identifier: GPL-3.0-or-later
// The class folder at a school's scale: 30 students with 100 000 presses
// each, as their programs write them, with a class assignment that the last
// series (a tenth of them) were made under. Times the teacher's table from the
// start of the reading to its first frame, in a fresh process each time
// (with no cache, with the cache and unchanged files, and with files that
// grew by a series each), with the process's peak resident memory; the look
// at the folder that the open window makes every few seconds, when nothing
// changed; then the cost on the judging thread of a press that goes to the
// history and on to the class folder.
//
// Usage: class_folder_bench [students] [presses] [folder]
//        (default 30, 100000, a fresh folder under /tmp)
//        class_folder_bench --frame CLASS_FOLDER CACHE_FOLDER   (one timed frame; prints "ms kB")

#include "Summary.h"

#include "classroom/AssignmentFolder.h"
#include "classroom/ClassFolderCopy.h"
#include "classroom/ClassFolderStamp.h"
#include "classroom/ClassReport.h"
#include "history/HistoryCsv.h"
#include "history/HistoryRecorder.h"
#include "progress/ClassWindow.h"

#include <QApplication>
#include <QImage>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Builds a throwaway class folder of generated student files, measures several costs on it, prints
// the figures and deletes it. main writes the files and gives the assignment, then has runFrame
// start this same program with --frame, so that each first frame and its peak memory belong to a
// fresh process; timeOneFrame is the child's side, and its one output line is what the parent
// parses. The order of the three frame timings matters, because each relies on the cache left by
// the one before. The folder look and the recorder are timed afterwards in the parent process.
constexpr int defaultStudents = 30;
constexpr int defaultPresses = 100000;
// With five values the 90% figure is the worst one, since bench::summarise picks index (5 * 9 + 9)
// / 10 - 1 = 4, the last.
constexpr int timedRuns = 5;
constexpr int looks = 50;
constexpr int pressesPerSeries = 70;
constexpr int seriesPerDay = 3;
constexpr int spacedCalls = 300;
constexpr std::chrono::milliseconds callSpacing{5};
constexpr std::chrono::seconds copyLimit{600};
constexpr solvane::CalendarDay today{2026, 12, 17};
// Written into the students' rows before the assignment exists, so it must equal the id that
// assignmentFromRequest later produces; main checks this.
constexpr std::string_view assignmentId = "20261201-080000";

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void printSummary(const char* what, const std::vector<double>& values, const char* unit)
{
    const bench::Summary summary = bench::summarise(values);
    std::printf("%-46s %5zu runs  median %9.3f %s  best %9.3f  90%% %9.3f  worst %9.3f\n", what, values.size(),
                summary.median, unit, summary.best, summary.ninetieth, summary.worst);
}

// A student's file as the copy writes it: series of 70 presses, three a day
// going back from yesterday, errors at random.
void writeStudent(const std::filesystem::path& file, int presses, unsigned seed, int firstSeries)
{
    // Seeded by the caller, so a student's answers and thinking times repeat from one benchmark
    // run to the next.
    std::mt19937 random(seed);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::string text(solvane::csvHeader);
    text += solvane::csvLineEnd;
    // Enough days that the series never reach today. For 100 000 presses this is 100000 / 70 / 3 +
    // 1 = 477, and the last series, number 1428, falls 476 days after the first, which is
    // yesterday.
    const int days = presses / pressesPerSeries / seriesPerDay + 1;
    // Rounded up, so a last incomplete series counts: 100 000 presses make 1429.
    const int seriesCount = (presses + pressesPerSeries - 1) / pressesPerSeries;
    const std::chrono::sys_days first = std::chrono::sys_days(std::chrono::year_month_day(
                                            std::chrono::year(today.year), std::chrono::month(today.month),
                                            std::chrono::day(today.day)))
                                        - std::chrono::days(days);
    for (int press = 0; press < presses; ++press) {
        const int series = press / pressesPerSeries;
        const std::chrono::year_month_day day{first + std::chrono::days(series / seriesPerDay)};
        char at[32];
        std::snprintf(at, sizeof at, "%04d-%02u-%02uT%02d:%02d:%02d.%03d", static_cast<int>(day.year()),
                      static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()), 14 + series % seriesPerDay,
                      press % pressesPerSeries / 2, press % 60, press % 1000);
        solvane::PressRow row;
        row.at = at;
        row.series = firstSeries + series;
        row.scaleKind = solvane::allScaleKinds[static_cast<std::size_t>(series % 4)];
        row.tonic = 16;
        // Seven answers on the keys are followed by seven on the names, and the degree runs from 2
        // to 8 in both halves.
        row.phase = press % 14 < 7 ? solvane::AnswerPhase::Keys : solvane::AnswerPhase::Names;
        row.degree = 2 + press % 7;
        row.right = std::bernoulli_distribution(0.85)(random);
        row.expected = row.phase == solvane::AnswerPhase::Keys ? 60 + row.degree : 16;
        row.given = row.right ? row.expected : row.expected + 1;
        row.thinkingMs = std::uniform_int_distribution(300, 4000)(random);
        // The last tenth: with 1429 series, those from 1287 on. A file of a single series gets no
        // assignment, because 1 / 10 is 0 and no series number reaches 1.
        if (series >= seriesCount - seriesCount / 10)
            row.assignment = assignmentId;
        solvane::appendCsvLine(text, row);
        // Written out in pieces of about a megabyte, so the text in memory stays small however
        // many presses are asked for.
        if (text.size() > (1 << 20)) {
            out << text;
            text.clear();
        }
    }
    out << text;
}

// One fresh process: reads the folder with the cache, builds and paints the window.
int timeOneFrame(const std::filesystem::path& folder, const std::filesystem::path& cache)
{
    // Starts after the QApplication exists, so process start and toolkit set-up are not in the
    // figure, while building the window is.
    const auto start = Clock::now();
    solvane::ClassWindow window;
    window.setReport(solvane::readClassFolder(folder, today, {cache, 64ULL << 20, 0}));
    window.show();
    // Rendering the whole window is what its first paint does.
    const QImage frame = window.grab().toImage();
    const double ms = millisecondsSince(start);
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // runFrame scans this line for exactly two numbers. Linux gives ru_maxrss in kilobytes, and it
    // is the peak of the whole process, including what came before the clock started.
    std::printf("%.3f %ld\n", ms, usage.ru_maxrss);
    return frame.isNull() ? 1 : 0;
}

struct FrameFigures {
    std::vector<double> ms;
    std::vector<double> peakMegabytes;
};

void runFrame(const std::filesystem::path& folder, const std::filesystem::path& cache, FrameFigures& figures)
{
    std::string command(1, '\'');
    // The link is resolved here, in this process. Left in the command, /proc/self would mean the
    // process that opens it, not this benchmark.
    command += std::filesystem::read_symlink("/proc/self/exe").string();
    command += "' --frame '";
    command += folder.string();
    command += "' '";
    command += cache.string();
    command += '\'';
    FILE* child = ::popen(command.c_str(), "r");
    if (child == nullptr)
        throw std::runtime_error("cannot start " + command);
    double ms = 0;
    long kilobytes = 0;
    const int read = std::fscanf(child, "%lf %ld", &ms, &kilobytes);
    // pclose stands first so that the child is waited for even if its figures could not be read. A
    // null frame makes the child return 1 and so ends up here as well.
    if (::pclose(child) != 0 || read != 2)
        throw std::runtime_error("the frame's process failed");
    figures.ms.push_back(ms);
    figures.peakMegabytes.push_back(static_cast<double>(kilobytes) / 1024);
}

void report(const char* what, const FrameFigures& figures)
{
    printSummary((std::string(what) + ": first frame (ms)").c_str(), figures.ms, "ms");
    printSummary((std::string(what) + ": peak resident (MB)").c_str(), figures.peakMegabytes, "MB");
}

// What the open window does every few seconds while nothing changes.
void measureLook(const std::filesystem::path& folder)
{
    // Taken outside the timing, as the state to compare with. The timed part holds both a fresh
    // stamp and the comparison.
    const solvane::ClassFolderStamp first = solvane::stampClassFolder(folder);
    std::vector<double> ms;
    for (int look = 0; look < looks; ++look) {
        const auto start = Clock::now();
        const bool same = solvane::stampClassFolder(folder) == first;
        ms.push_back(millisecondsSince(start));
        // A changed folder would make this a timing of something else, so the benchmark stops.
        if (!same)
            throw std::runtime_error("the folder changed while it was looked at");
    }
    printSummary("look at the folder, nothing changed (ms)", ms, "ms");
}

void measureRecorder(const std::filesystem::path& base)
{
    const std::filesystem::path history = base / "history" / "historique.sqlite";
    const std::filesystem::path folder = base / "recorder-class";
    std::filesystem::create_directories(folder);
    // Declared before the recorder because the written callback refers to it. Locals are destroyed
    // in reverse order, so the recorder goes first and cannot call back into a copy that is gone.
    solvane::ClassFolderCopy copy({history, folder, "eleve", [](const std::string& line) {
                                       std::fprintf(stderr, "%s\n", line.c_str());
                                   }});
    solvane::HistoryRecorderOptions options;
    options.written = [&copy] { copy.historyWritten(); };
    solvane::HistoryRecorder recorder(history, options);
    recorder.seriesStarted(solvane::ScaleKind::Major, false);
    std::vector<double> spaced;
    for (int call = 0; call < spacedCalls; ++call) {
        // The pause lies outside the timed span. It spreads the presses out, so the figure is for
        // single calls and not for a burst of 300.
        std::this_thread::sleep_for(callSpacing);
        // The call number becomes the milliseconds, which gives each press its own time.
        const solvane::JudgedPress judged{{2026, 12, 17, 10, 0, call / 1000, call % 1000}, solvane::ScaleKind::Major, false, 16,
                                          solvane::AnswerPhase::Keys, 2, 62, 62, true, 900};
        const auto callStart = Clock::now();
        recorder.pressJudged(judged);
        spaced.push_back(std::chrono::duration<double, std::micro>(Clock::now() - callStart).count());
    }
    printSummary("judging thread per press, history + class (us)", spaced, "us");
    const auto start = Clock::now();
    // The history is waited for first, as the copy is told of new rows by the recorder's callback.
    // Each wait has its own limit of 600 seconds.
    if (!recorder.waitUntilWritten(copyLimit) || !copy.waitUntilCopied(copyLimit))
        throw std::runtime_error("the presses were not all copied");
    std::printf("after the last press: history and class file up to date within %.1f ms\n", millisecondsSince(start));
}

} // namespace

int main(int argc, char** argv)
{
    // Needed before the --frame branch, since the child builds widgets.
    QApplication application(argc, argv);
    if (argc == 4 && std::string(argv[1]) == "--frame")
        return timeOneFrame(argv[2], argv[3]);
    // std::atoi yields 0 for text that is not a number, and the maximum turns that into 1.
    const int students = argc > 1 ? std::max(1, std::atoi(argv[1])) : defaultStudents;
    const int presses = argc > 2 ? std::max(1, std::atoi(argv[2])) : defaultPresses;
    // The process number gives this run a subfolder of its own, even inside a folder named by the
    // user, so the final remove_all deletes nothing but what lies under it.
    const std::filesystem::path base = (argc > 3 ? std::filesystem::path(argv[3])
                                                 : std::filesystem::temp_directory_path())
                                       / ("class-bench-" + std::to_string(::getpid()));
    const std::filesystem::path folder = base / "classe";
    const std::filesystem::path cache = base / "cache";
    std::filesystem::create_directories(folder);
    try {
        const auto writing = Clock::now();
        std::uintmax_t bytes = 0;
        for (int student = 0; student < students; ++student) {
            char name[32];
            std::snprintf(name, sizeof name, "eleve%02d.csv", student + 1);
            writeStudent(folder / name, presses, static_cast<unsigned>(student), 1);
            bytes += std::filesystem::file_size(folder / name);
        }
        std::printf("%d students x %d presses: %.0f MB written in %.0f ms to %s\n", students, presses,
                    static_cast<double>(bytes) / 1e6, millisecondsSince(writing), folder.c_str());
        const solvane::AssignmentReading assignment = solvane::assignmentFromRequest(
            {"Toutes les gammes", "toutes", "tous", "10", "14", "2026-12-24"}, {2026, 12, 1, 8, 0, 0, 0});
        // Compares the id made from 1 December 2026, 08:00:00 with the one already in the rows. If
        // they differed, the table would be timed with presses that match no assignment.
        if (!assignment.assignment || assignment.assignment->id != assignmentId)
            throw std::runtime_error("the class assignment cannot be made: " + assignment.problem);
        if (const std::string failure = solvane::giveAssignment(folder, *assignment.assignment); !failure.empty())
            throw std::runtime_error("the class assignment cannot be given: " + failure);

        FrameFigures cold;
        FrameFigures warm;
        FrameFigures grown;
        for (int run = 0; run < timedRuns; ++run) {
            // Makes the next frame a cold one. That frame leaves a cache for the warm run, and the
            // grown run then finds a cache older than the files.
            std::filesystem::remove_all(cache);
            runFrame(folder, cache, cold);
            runFrame(folder, cache, warm);
            // Each student plays one more series.
            for (int student = 0; student < students; ++student) {
                char name[32];
                std::snprintf(name, sizeof name, "eleve%02d.csv", student + 1);
                const std::filesystem::path series = base / "series.csv";
                // Series numbers from 100000 on stay clear of the 1 to 1429 of the default files,
                // so the rows count as new series. The seed is the run number, so all students get
                // the same lines within a run.
                writeStudent(series, pressesPerSeries, static_cast<unsigned>(run), 100000 + run);
                std::ifstream in(series, std::ios::binary);
                std::string lines{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
                // writeStudent begins with the header line, which must not appear again in the
                // middle of a student's file.
                lines.erase(0, lines.find('\n') + 1);
                // The temporary stream closes at the end of this statement, so the lines are in
                // the file before the next frame is timed.
                std::ofstream(folder / name, std::ios::binary | std::ios::app) << lines;
            }
            runFrame(folder, cache, grown);
        }
        report("no cache", cold);
        report("cache, files unchanged", warm);
        report("cache, each file grown by a series", grown);
        // Comes after the loop that appends to the files, because measureLook needs a folder that
        // stays still. The recorder then writes to a separate folder.
        measureLook(folder);
        measureRecorder(base);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "class_folder_bench: %s\n", error.what());
        std::filesystem::remove_all(base);
        return 1;
    }
    // The recorder and the copy ended with measureRecorder, so their files are no longer in use
    // here.
    std::filesystem::remove_all(base);
    return 0;
}
