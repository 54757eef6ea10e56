// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Clock.h"
#include "platform/LocaleFormats.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace solvane {

// The figures of a finished series, as its line in the results log shows them.
struct SeriesFigures {
    std::string scaleCaption; // the scale kind as the window shows it, UTF-8
    bool hardLevel = false;
    int questions = 0;
    int right = 0;
    int wrong = 0;
    long double grade = 21;
    bool revision = false; // "Révision" stands where the level stands
};

// The series line, UTF-8, without its line end.
[[nodiscard]] std::string seriesLine(const SeriesFigures& figures, const LocalDateTime& when,
                                     const LocaleFormats& locale);

// Appends one line (UTF-8, stored as Windows-1252 with CR LF) to the results
// log, creating the folder and the file with its header line when missing.
// The earlier contents are kept byte for byte (line ends become CR LF), and
// so are the file's owner, group and mode. The file is replaced whole in one
// step where the replacement can keep all that; otherwise it is updated in
// place, where a file already in CR LF lines gets only the new bytes at its
// end. Concurrent appends are serialised. Returns a French message naming
// the file when it fails.
[[nodiscard]] std::optional<std::string> appendResultsLine(const std::filesystem::path& folder,
                                                           const std::filesystem::path& file,
                                                           std::string_view utf8Line);

} // namespace solvane
