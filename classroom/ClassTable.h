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
    std::string unreadable;  // French; the row's tooltip when set
    std::string skipped;     // French: lines left out; the row's tooltip too
};

// "Élève", "Séries", "Dernier jour", the four kinds, "Cette semaine", "Point faible".
[[nodiscard]] const std::vector<std::string>& classColumns();
// What each column shows, in a sentence (the headers' tooltips).
[[nodiscard]] const std::vector<std::string>& classColumnDescriptions();

[[nodiscard]] std::vector<ClassRow> classRows(const ClassReport& report);

// The table for a spreadsheet: UTF-8 with its byte-order mark, ';' between fields, CR LF, marks with a
// decimal comma and their trend in a column of its own, the time in minutes.
[[nodiscard]] std::string classTableCsv(const ClassReport& report);

// "15,3 ↑", "8,0 ↓", "12,5 →", "20,0" (one series only), "" (none).
[[nodiscard]] std::string markText(const KindMark& mark);
// "1 h 05", "25 min", "0 min".
[[nodiscard]] std::string durationText(std::int64_t milliseconds);
// "14/12/2026" from "2026-12-14".
[[nodiscard]] std::string frenchDay(const std::string& isoDay);

} // namespace solvane
