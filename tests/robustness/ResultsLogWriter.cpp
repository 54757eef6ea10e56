// SPDX-License-Identifier: GPL-3.0-or-later
// Appends the given lines to a results log, one append each: the process that
// the robustness tests run side by side and kill part-way.
//
//   results_log_writer [--paced] FOLDER FILE LINE...
//
// With --paced, before each append it writes 'r' (ready) to its standard
// output and waits for one byte on its standard input; after the append it
// writes 'd' (done). A test thus starts each append itself and can aim a
// kill at it.

#include "exercise/ResultsLog.h"

#include <iostream>
#include <string_view>
#include <unistd.h>

namespace {

static constexpr std::string_view pacedOption = "--paced";
static constexpr char ready = 'r';
static constexpr char done = 'd';
static constexpr int appendError = 1;
static constexpr int usageError = 2;
static constexpr int pacingError = 3;

bool tell(char what)
{
    return ::write(STDOUT_FILENO, &what, 1) == 1;
}

bool awaitGo()
{
    char go = 0;
    return ::read(STDIN_FILENO, &go, 1) == 1;
}

} // namespace

int main(int argc, char** argv)
{
    int next = 1;
    const bool paced = next < argc && argv[next] == pacedOption;
    if (paced) {
        ++next;
    }
    if (argc - next < 3) {
        std::cerr << "usage: " << argv[0] << " [--paced] FOLDER FILE LINE...\n";
        return usageError;
    }
    const std::filesystem::path folder = argv[next];
    const std::filesystem::path file = argv[next + 1];
    for (int index = next + 2; index < argc; ++index) {
        if (paced && (!tell(ready) || !awaitGo())) {
            return pacingError;
        }
        if (const std::optional<std::string> message = solvane::appendResultsLine(folder, file, argv[index])) {
            std::cerr << *message << '\n';
            return appendError;
        }
        if (paced && !tell(done)) {
            return pacingError;
        }
    }
    return 0;
}
