// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "history/HistorySchema.h"

#include <string>
#include <string_view>
#include <variant>

namespace solvane {

// The history as a spreadsheet reads it: UTF-8 with its byte-order mark, ';'
// between fields, one header line, then one line per judged press. Lines end with CR LF, as
// RFC 4180 has it; a reader takes LF alone too.
// The last column, "devoir", holds the class assignment the press counted
// for (empty for none); files written before it existed lack it, and are read
// all the same, their lines and those added after them.
inline constexpr std::string_view csvHeader =
    "horodatage;serie;gamme;niveau;tonique;phase;degre;attendu;donne;juste;reflexion_ms;devoir";
inline constexpr std::string_view csvHeaderWithoutAssignment =
    "horodatage;serie;gamme;niveau;tonique;phase;degre;attendu;donne;juste;reflexion_ms";
// Whether a line is the header of an export, of either form.
[[nodiscard]] bool isCsvHeader(std::string_view line);
inline constexpr std::string_view csvLineEnd = "\r\n";
// Written first, as Excel's "CSV UTF-8" does: without it Excel reads the file
// as Windows-1252. Readers take files with or without it.
inline constexpr std::string_view csvByteOrderMark = "\xEF\xBB\xBF";

// "Facile", "Difficile" or "Révision", as the results line writes the level.
[[nodiscard]] std::string_view levelCaption(bool hardLevel, bool revision);
// "clavier" or "noms".
[[nodiscard]] std::string_view phaseWord(AnswerPhase phase);

// Appends the row's line, line end included.
void appendCsvLine(std::string& out, const PressRow& row);

// Reads one line (without its line end); a French text naming the faulty
// field when the line is not one that appendCsvLine writes.
using CsvLineResult = std::variant<PressRow, std::string>;
[[nodiscard]] CsvLineResult parseCsvLine(std::string_view line);

} // namespace solvane
