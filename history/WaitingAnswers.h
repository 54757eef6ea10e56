// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exercise/AnswerEvents.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace solvane {

// Answers that could not be written to the history before the program ended
// wait as text in a file beside it until a later start adds them: one line
// per press or series end, its fields separated by tabs. Each line names the
// run of the program that wrote it, so that the history can tell which runs'
// answers it already holds.

// "historique.sqlite" waits in "historique.en-attente.txt".
[[nodiscard]] std::filesystem::path waitingAnswersPath(const std::filesystem::path& database);

// One answer waiting, with the series it belongs to: its row in the history
// when it had one already, and the time of its first press (or of its end).
struct WaitingAnswer {
    std::string run;
    std::optional<std::int64_t> seriesRow;
    LocalDateTime seriesStartedAt;
    std::variant<JudgedPress, FinishedSeries> event;
};

// The line of an answer, its end of line included. The run is a token of
// letters and digits.
[[nodiscard]] std::string waitingAnswerLine(const WaitingAnswer& answer);

// An answer read back from its line (without its end of line); nothing when
// the line is not one this program writes.
[[nodiscard]] std::optional<WaitingAnswer> parseWaitingAnswerLine(std::string_view line);

} // namespace solvane
