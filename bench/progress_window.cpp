// SPDX-License-Identifier: GPL-3.0-or-later
// The history on a long record: a simulated student's 100 000 judged presses
// go through the recorder, then the progress window's first frame and the
// CSV export are timed over that history, and the recorder's cost on the
// calling thread is measured for calls in a burst and for calls spaced as a
// student's presses are.
//
// Usage: progress_window_bench [presses] [folder]   (default 100000, a fresh folder under /tmp)
//        progress_window_bench --picture FILE.png  (renders the window over a month of practice)
//        progress_window_bench --csv ROWS [folder]  (a teacher's CSV of ROWS presses: the window's first
//                                                    frame, its longest pause while the file is read, the charts)
//        progress_window_bench --fill PRESSES HISTORY  (writes a simulated history and keeps it)

#include "Summary.h"

#include "exercise/MusicTables.h"
#include "history/HistoryCsv.h"
#include "history/HistoryExport.h"
#include "history/HistoryRecorder.h"
#include "history/HistoryTime.h"
#include "history/ProgressReader.h"
#include "progress/ProgressWindow.h"

#include <QApplication>
#include <QImage>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int defaultPresses = 100000;
constexpr int timedRuns = 7;
constexpr int spacedCalls = 200;
constexpr std::chrono::milliseconds callSpacing{5};
constexpr std::chrono::milliseconds writeLimit{600000};
constexpr int questionsPerSeries = 5;
constexpr int pictureSeries = 40;
constexpr QSize windowSize(980, 680);
constexpr std::chrono::year_month_day firstDay{std::chrono::year(2024), std::chrono::March, std::chrono::day(1)};

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A student who errs less as the practice goes on, most at the degrees that
// carry an accidental of the minor scales, and who names an enharmonic
// neighbour (MI# as FA) more often than a wrong letter.
class SimulatedStudent {
public:
    explicit SimulatedStudent(solvane::AnswerListener& listener) : listener_(listener) {}

    // Plays whole series until at least `presses` presses have been judged;
    // calls `timed` around each press call with its duration in microseconds.
    template <typename Timed>
    void practise(int presses, int seriesPerDay, Timed&& timed)
    {
        int day = 0;
        int seriesToday = 0;
        while (pressCount_ < presses) {
            const double progress = static_cast<double>(pressCount_) / presses;
            playSeries(progress, timed);
            if (++seriesToday == seriesPerDay) {
                seriesToday = 0;
                const std::chrono::year_month_day date{std::chrono::sys_days(firstDay) + std::chrono::days(++day)};
                now_ = {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                        static_cast<int>(static_cast<unsigned>(date.day())), 17, 0, 0, 0};
            }
        }
    }

private:
    template <typename Timed>
    void playSeries(double progress, Timed& timed)
    {
        const solvane::ScaleKind kind = *solvane::scaleKindFromStored(std::uniform_int_distribution(1, 4)(random_));
        const bool hard = std::bernoulli_distribution(0.3)(random_);
        listener_.seriesStarted(kind, hard);
        int right = 0;
        int wrong = 0;
        for (int question = 0; question < questionsPerSeries; ++question) {
            const int tonic = solvane::tonicIndexFor(kind, hard, std::uniform_int_distribution(1, hard ? 8 : 7)(random_));
            const int tonicNote = solvane::pitchOfIndex(tonic);
            for (const auto phase : {solvane::AnswerPhase::Keys, solvane::AnswerPhase::Names}) {
                for (int degree = 2; degree <= 8; ++degree) {
                    const int expected = phase == solvane::AnswerPhase::Keys
                                             ? solvane::expectedKey(tonicNote, kind, degree)
                                             : solvane::expectedName(tonic, kind, degree);
                    while (std::bernoulli_distribution(errorChance(kind, phase, degree, progress))(random_)) {
                        press(kind, hard, tonic, phase, degree, expected, wrongAnswer(phase, expected), progress, timed);
                        ++wrong;
                    }
                    press(kind, hard, tonic, phase, degree, expected, expected, progress, timed);
                    ++right;
                }
            }
        }
        const long double grade = 20.0L * right / (right + wrong);
        listener_.seriesFinished({now_, kind, hard, questionsPerSeries, right, wrong, grade});
    }

    static double errorChance(solvane::ScaleKind kind, solvane::AnswerPhase phase, int degree, double progress)
    {
        const bool accidental = solvane::isMinor(kind) && (degree == 6 || degree == 7);
        const double base = (accidental ? 0.35 : 0.08) + (phase == solvane::AnswerPhase::Names ? 0.05 : 0);
        return base * (1.0 - 0.7 * progress);
    }

    int wrongAnswer(solvane::AnswerPhase phase, int expected)
    {
        constexpr int enharmonicStep = 12; // same key, one sharp or flat apart on the line of fifths
        if (phase == solvane::AnswerPhase::Keys)
            return expected + (std::bernoulli_distribution(0.5)(random_) ? 1 : -1);
        if (std::bernoulli_distribution(0.6)(random_))
            return expected > enharmonicStep + 1 ? expected - enharmonicStep : expected + enharmonicStep;
        return expected > 1 ? expected - 1 : expected + 1;
    }

    template <typename Timed>
    void press(solvane::ScaleKind kind, bool hard, int tonic, solvane::AnswerPhase phase, int degree, int expected, int given,
               double progress, Timed& timed)
    {
        const double meanMs = 3500 - 2000 * progress;
        const auto thinking = static_cast<std::int64_t>(std::exponential_distribution(1.0 / meanMs)(random_)) + 300;
        advance(thinking);
        const solvane::JudgedPress judged{now_, kind, hard, tonic, phase, degree, expected, given, given == expected,
                                          thinking};
        const auto start = Clock::now();
        listener_.pressJudged(judged);
        timed(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        ++pressCount_;
    }

    void advance(std::int64_t ms)
    {
        std::int64_t total = now_.millisecondsOfDay() + ms;
        now_.millisecond = static_cast<int>(total % 1000);
        total /= 1000;
        now_.second = static_cast<int>(total % 60);
        total /= 60;
        now_.minute = static_cast<int>(total % 60);
        now_.hour = static_cast<int>(std::min<std::int64_t>(total / 60, 23));
    }

    solvane::AnswerListener& listener_;
    std::mt19937 random_{20240301};
    solvane::LocalDateTime now_{2024, 3, 1, 17, 0, 0, 0};
    int pressCount_ = 0;
};

// Times the work over the runs; the work returns a text when it failed.
template <typename Work>
std::vector<double> timeRuns(Work&& work)
{
    std::vector<double> ms;
    for (int run = 0; run < timedRuns; ++run) {
        const auto start = Clock::now();
        if (const std::optional<std::string> failure = work())
            throw std::runtime_error(*failure);
        ms.push_back(millisecondsSince(start));
    }
    return ms;
}

void printSummary(const char* what, const std::vector<double>& values, const char* unit)
{
    const bench::Summary summary = bench::summarise(values);
    std::printf("%-44s %6zu runs  median %9.3f %s  best %9.3f  90%% %9.3f  worst %9.3f\n", what, values.size(),
                summary.median, unit, summary.best, summary.ninetieth, summary.worst);
}

// Writes a simulated student's history of at least `presses` presses.
bool fillHistory(const std::filesystem::path& history, int presses, int seriesPerDay)
{
    solvane::HistoryRecorder recorder(history);
    SimulatedStudent student(recorder);
    student.practise(presses, seriesPerDay, [](double) {});
    return recorder.waitUntilWritten(writeLimit);
}

// Lets the window's thread run until the window has read its files.
void waitUntilRead(const solvane::ProgressWindow& window)
{
    while (window.reading())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    QApplication::processEvents();
}

int renderPicture(const std::filesystem::path& picture)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("progress-picture-" + std::to_string(::getpid()));
    const std::filesystem::path history = folder / "historique.sqlite";
    constexpr int pressesPerSeries = 80; // about: 5 questions of 14 answers, and the mistakes
    if (!fillHistory(history, pictureSeries * pressesPerSeries, 2))
        return 1;
    solvane::ProgressWindow window;
    window.showUserHistory(history, "Élève");
    window.resize(windowSize);
    window.show();
    waitUntilRead(window);
    const bool saved = window.grab().toImage().save(QString::fromStdString(picture.string()));
    std::filesystem::remove_all(folder);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", picture.c_str());
    return saved ? 0 : 1;
}

} // namespace

// Fills a history of `presses` presses in a fresh folder under `base` and
// prints every figure; throws when a step fails.
void measure(int presses, const std::filesystem::path& base, double applicationMs)
{
    const std::filesystem::path folder = base / ("progress-bench-" + std::to_string(::getpid()));
    const std::filesystem::path history = folder / "historique.sqlite";
    std::printf("history: %s\n", history.c_str());

    // The recorder on the calling thread: a burst of calls as fast as they come.
    std::vector<double> burstCalls;
    burstCalls.reserve(static_cast<std::size_t>(presses) + 1000);
    {
        solvane::HistoryRecorder recorder(history);
        SimulatedStudent student(recorder);
        const auto start = Clock::now();
        student.practise(presses, 3, [&](double us) { burstCalls.push_back(us); });
        const double callingMs = millisecondsSince(start);
        if (!recorder.waitUntilWritten(writeLimit))
            throw std::runtime_error("the history could not be written");
        std::printf("%d presses recorded: %.0f ms on the calling thread, %.0f ms until written\n",
                    static_cast<int>(burstCalls.size()), callingMs, millisecondsSince(start));

        // Calls spaced as presses are: the writer sleeps between them.
        std::vector<double> spaced;
        for (int call = 0; call < spacedCalls; ++call) {
            std::this_thread::sleep_for(callSpacing);
            const solvane::JudgedPress judged{{2024, 6, 1, 10, 0, 0, 0}, solvane::ScaleKind::Major, false, 16, solvane::AnswerPhase::Keys, 2, 62,
                                              62, true, 900};
            const auto callStart = Clock::now();
            recorder.pressJudged(judged);
            spaced.push_back(std::chrono::duration<double, std::micro>(Clock::now() - callStart).count());
        }
        printSummary("recorder call, in a burst (us)", burstCalls, "us");
        printSummary("recorder call, 5 ms apart (us)", spaced, "us");
    }
    std::printf("history file: %.1f MB\n", static_cast<double>(std::filesystem::file_size(history)) / 1e6);

    std::printf("QApplication construction: %.1f ms (once per process)\n", applicationMs);
    const auto read = [](const std::filesystem::path& file) -> std::optional<std::string> {
        solvane::ProgressLoad load = solvane::loadProgress(file);
        return load.ok() ? std::nullopt : std::optional(std::move(load.error));
    };
    const std::vector<double> readMs = timeRuns([&] { return read(history); });
    std::vector<double> paintMs;
    std::vector<double> firstFrameMs;
    const std::vector<double> chartsMs = timeRuns([&]() -> std::optional<std::string> {
        const auto start = Clock::now();
        solvane::ProgressWindow window;
        window.showUserHistory(history, "Élève");
        window.resize(windowSize);
        window.show();
        // Rendering the whole window is what a paint does.
        const QImage first = window.grab().toImage();
        firstFrameMs.push_back(millisecondsSince(start));
        waitUntilRead(window);
        const auto painting = Clock::now();
        const QImage charts = window.grab().toImage();
        paintMs.push_back(millisecondsSince(painting));
        return first.isNull() || charts.isNull() ? std::optional<std::string>("the window could not be rendered")
                                                 : std::nullopt;
    });
    printSummary("reading and summing up the history (ms)", readMs, "ms");
    printSummary("window: build, first frame (ms)", firstFrameMs, "ms");
    printSummary("window: build, read, charts painted (ms)", chartsMs, "ms");
    printSummary("  of which the charts' paint (ms)", paintMs, "ms");

    const std::filesystem::path csv = folder / "export.csv";
    const std::vector<double> exportMs = timeRuns([&] { return solvane::exportHistoryCsv(history, csv); });
    const std::vector<double> csvReadMs = timeRuns([&] { return read(csv); });
    std::printf("export file: %.1f MB\n", static_cast<double>(std::filesystem::file_size(csv)) / 1e6);
    printSummary("export to CSV (ms)", exportMs, "ms");
    printSummary("reading the exported CSV (ms)", csvReadMs, "ms");
    std::filesystem::remove_all(folder);
}

// A CSV file of `rows` presses as a spreadsheet keeps a class's export: a
// series of 70 presses every half hour.
void writeCsv(const std::filesystem::path& file, int rows)
{
    constexpr int pressesPerSeries = 70;
    constexpr int seriesPerDay = 20;
    std::string text(solvane::csvHeader);
    text += solvane::csvLineEnd;
    for (int row = 0; row < rows; ++row) {
        const int series = row / pressesPerSeries;
        const std::chrono::year_month_day date{std::chrono::sys_days(firstDay) + std::chrono::days(series / seriesPerDay)};
        const std::string at = solvane::isoLocalTime(
            {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
             static_cast<int>(static_cast<unsigned>(date.day())), 8 + (series % seriesPerDay) / 2,
             (series % 2) * 30 + (row % pressesPerSeries) / 3, row % 60, 0});
        const int degree = 2 + row % 7;
        const bool right = row % 5 != 0;
        solvane::appendCsvLine(text, {at, series, solvane::allScaleKinds[static_cast<std::size_t>(series % 4)], false, 16, solvane::AnswerPhase::Keys, degree, 60 + degree,
                                      right ? 60 + degree : 61 + degree, right, 900 + row % 700});
    }
    std::ofstream(file, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The window over a long CSV file: its first frame, the longest the window's
// thread goes without handling events while the file is read, and the charts.
int measureCsv(int rows, const std::filesystem::path& base)
{
    const std::filesystem::path folder = base / ("progress-csv-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path csv = folder / "classe.csv";
    writeCsv(csv, rows);
    std::printf("%d rows, %.1f MB\n", rows, static_cast<double>(std::filesystem::file_size(csv)) / 1e6);
    std::vector<double> firstFrameMs;
    std::vector<double> longestPauseMs;
    const std::vector<double> chartsMs = timeRuns([&]() -> std::optional<std::string> {
        const auto start = Clock::now();
        solvane::ProgressWindow window;
        window.addFiles({csv});
        window.resize(windowSize);
        window.show();
        const QImage first = window.grab().toImage();
        firstFrameMs.push_back(millisecondsSince(start));
        double longest = 0;
        while (window.reading()) {
            const auto turn = Clock::now();
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            longest = std::max(longest, millisecondsSince(turn));
        }
        longestPauseMs.push_back(longest);
        const QImage charts = window.grab().toImage();
        return first.isNull() || charts.isNull() ? std::optional<std::string>("the window could not be rendered")
                                                 : std::nullopt;
    });
    printSummary("window: build, first frame (ms)", firstFrameMs, "ms");
    printSummary("window: longest turn of its event loop while reading (ms)", longestPauseMs, "ms");
    printSummary("window: build, read, charts painted (ms)", chartsMs, "ms");
    std::filesystem::remove_all(folder);
    return 0;
}

int main(int argc, char** argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const auto applicationStart = Clock::now();
    QApplication application(argc, argv);
    const double applicationMs = millisecondsSince(applicationStart);

    if (argc > 2 && std::string(argv[1]) == "--picture")
        return renderPicture(argv[2]);
    if (argc > 2 && std::string(argv[1]) == "--csv")
        return measureCsv(std::max(1, std::atoi(argv[2])),
                          argc > 3 ? std::filesystem::path(argv[3]) : std::filesystem::temp_directory_path());
    if (argc > 3 && std::string(argv[1]) == "--fill")
        return fillHistory(argv[3], std::max(1, std::atoi(argv[2])), 3) ? 0 : 1;

    const int presses = argc > 1 ? std::max(1, std::atoi(argv[1])) : defaultPresses;
    const std::filesystem::path base = argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path();
    try {
        measure(presses, base, applicationMs);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    return 0;
}
