// SPDX-License-Identifier: GPL-3.0-or-later
// Time of one append to the results log, by the size of the log it joins and
// by the way it is written: replaced whole in one step, as for a log of one's
// own, or written in place, as for a log that cannot be replaced without
// losing something (here a second name, as good as another account's log).
// Usage: results_log_bench [folder]   (default: a fresh folder under the system temporary folder)
#include "Summary.h"

#include "exercise/ResultsLog.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <cstdint>
#include <unistd.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

static constexpr std::string_view sampleLine =
    "14/03/2003 10:15:42 Construction de gammes sur le clavier Gamme Majeure  Facile , "
    "Questions: 2, Justes: 28, Fausses: 3, Note: 18,06";
static constexpr std::string_view headerWindows1252 = "R\xE9sultat des tests\r\n";
static constexpr int logSizes[] = {10, 1000, 10000, 100000};
static constexpr int appendsPerSize = 21;

// Writes a log of `lines` series lines directly, as the program stores it.
void writeLog(const std::filesystem::path& file, int lines)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << headerWindows1252;
    for (int line = 0; line < lines; ++line) {
        out << sampleLine << "\r\n";
    }
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path base = argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
    const std::filesystem::path folder = base / ("results-log-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "R\xC3\xA9sultats.txt";
    const std::filesystem::path secondName = folder / "copie.txt";

    std::printf("folder: %s\n", folder.c_str());
    std::printf("%10s %12s %9s %12s %12s %10s\n", "lines", "bytes", "way", "median_ms", "max_ms", "appends");
    for (const int lines : logSizes) {
        for (const bool inPlace : {false, true}) {
            writeLog(file, lines);
            if (inPlace) {
                std::filesystem::create_hard_link(file, secondName);
            }
            const auto bytes = std::filesystem::file_size(file);
            std::vector<double> times;
            for (int run = 0; run < appendsPerSize; ++run) {
                const auto start = std::chrono::steady_clock::now();
                const auto error = solvane::appendResultsLine(folder, file, sampleLine);
                const auto stop = std::chrono::steady_clock::now();
                if (error) {
                    std::fprintf(stderr, "append failed: %s\n", error->c_str());
                    return 1;
                }
                times.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
            }
            std::filesystem::remove(secondName);
            const bench::Summary summary = bench::summarise(times);
            std::printf("%10d %12ju %9s %12.3f %12.3f %10d\n", lines, static_cast<std::uintmax_t>(bytes),
                        inPlace ? "in place" : "replaced", summary.median, summary.worst, appendsPerSize);
        }
    }
    std::filesystem::remove_all(folder);
    return 0;
}
