// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "staff/StaffLayout.h"

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace solvane {

// A scale on a teacher's worksheet.
struct WorksheetScale {
    ScaleKind kind = ScaleKind::Major;
    NoteName tonic{Letter::C, Alteration::Natural};

    friend bool operator==(const WorksheetScale&, const WorksheetScale&) = default;
};

// Its name as the worksheet writes it: "Gamme de FA dièse mineure harmonique".
[[nodiscard]] std::string worksheetTitle(const WorksheetScale& scale);

// The scales to write, on which clef, and whether with the key signature.
struct Worksheet {
    std::vector<WorksheetScale> scales;
    Clef clef = Clef::Treble;
    ScaleForm form = ScaleForm::WithAccidentals;
};

// The key signature a scale is written with on the worksheet: its key's, or
// none for the form with accidentals.
[[nodiscard]] std::optional<KeySignature> keySignatureFor(const Worksheet& worksheet, const WorksheetScale& scale);

// The scale's notes as the worksheet writes them, from the tonic up to its
// octave in the octave a teacher chooses.
[[nodiscard]] std::array<SpelledNote, degreesPerScale> worksheetNotes(const Worksheet& worksheet,
                                                                      const WorksheetScale& scale);

// What the teacher asks, in the words of the [exercice] settings: the kinds
// ("mineure-harmonique, majeure", "toutes"), the levels ("facile",
// "tous"), the clef ("sol" or "fa", "sol" when empty), how many scales
// (all when empty).
struct WorksheetRequest {
    std::string kinds;
    std::string levels;
    std::string clef;
    std::string questions;
    bool keySignature = false;
};

// The worksheet asked: each tonic the exercise asks of those kinds and
// levels, kind by kind in the settings menu's order, easy before hard; when
// fewer are asked, that many drawn at random, in the same order. None, and
// the French reason, when a word is not understood.
struct WorksheetReading {
    std::optional<Worksheet> worksheet;
    std::string problem;
};
[[nodiscard]] WorksheetReading worksheetFromRequest(const WorksheetRequest& request, std::mt19937& random);

// The worksheet's file types, by the file name's end (".pdf", ".musicxml").
enum class WorksheetFormat : std::uint8_t { Pdf, MusicXml };
[[nodiscard]] std::optional<WorksheetFormat> worksheetFormatOf(std::string_view fileName);

} // namespace solvane
