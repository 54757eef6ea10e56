// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classroom/ClassReport.h"

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace solvane {

// The teacher's table in words: one row per student, the columns below.
// A cell sorts by its key: a number, or a text.
struct ClassCell {
    std::string text;
    std::variant<double, std::string> sortKey;
};

struct ClassRow {
    std::filesystem::path file;
    std::vector<std::filesystem::path> moreFiles; // the student's other files
    std::vector<ClassCell> cells;
    bool inactive = false;   // nothing answered for a week: stands out
    bool behind = false;     // the class assignment not reached, due within two days: stands out
    std::string unreadable;  // French; the row's tooltip when set
    std::string skipped;     // French: lines left out; the row's tooltip too
};

// "Élève", "Séries", "Dernier jour", the four kinds, "Cette semaine", "Point faible".
[[nodiscard]] const std::vector<std::string>& classColumns();
// What each column shows, in a sentence (the headers' tooltips).
[[nodiscard]] const std::vector<std::string>& classColumnDescriptions();
// The columns that follow them when the class has an assignment: "Devoir :
// questions", "Devoir : meilleure note", "Devoir atteint le", and their descriptions.
[[nodiscard]] const std::vector<std::string>& assignmentColumns();
[[nodiscard]] const std::vector<std::string>& assignmentColumnDescriptions();

[[nodiscard]] std::vector<ClassRow> classRows(const ClassReport& report);

// The table for a spreadsheet: UTF-8 with its byte-order mark, ';' between fields, CR LF, marks with one
// decimal after a comma, cut as on screen, and their trend in a column of its own, the time in minutes.
[[nodiscard]] std::string classTableCsv(const ClassReport& report);

// "15,3 ↑", "8 ↓", "12,5 →", "20" (one series only), "" (none): cut as markFigures cuts.
[[nodiscard]] std::string markText(const KindMark& mark);
// "1 h 05", "25 min" (to the nearest minute), "38 s" under a minute, "0 min".
[[nodiscard]] std::string durationText(std::int64_t milliseconds);

} // namespace solvane
