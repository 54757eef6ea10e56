// SPDX-License-Identifier: GPL-3.0-or-later
#include "worksheet/Worksheet.h"

#include "exercise/PracticeChoice.h"
#include "exercise/SaidNames.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iterator>
#include <stdexcept>

namespace solvane {

namespace {

// The most scales a worksheet can hold: fifteen tonics of four kinds.
constexpr int mostScales = 60;

std::string_view kindTitle(ScaleKind kind)
{
    switch (kind) {
    case ScaleKind::Major: return "majeure";
    case ScaleKind::HarmonicMinor: return "mineure harmonique";
    case ScaleKind::MelodicMinorAscending: return "mineure mélodique ascendante";
    case ScaleKind::MelodicMinorDescending: return "mineure mélodique descendante";
    }
    return {};
}

// The end must be given in lower case, since only the text's characters are lowered: "fiche.PDF"
// matches ".pdf". The strict size comparison refuses a name that is nothing but the ending, and
// keeps the subtraction within the text. The cast to unsigned char is needed because tolower is
// undefined for negative values, which the bytes of accented letters can have.
bool endsWithIgnoringCase(std::string_view text, std::string_view end)
{
    return text.size() > end.size()
        && std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

} // namespace

std::string worksheetTitle(const WorksheetScale& scale)
{
    return "Gamme de " + noteNameAsSaid(frenchWrittenName(scale.tonic)) + " " + std::string(kindTitle(scale.kind));
}

std::optional<KeySignature> keySignatureFor(const Worksheet& worksheet, const WorksheetScale& scale)
{
    if (worksheet.form == ScaleForm::WithAccidentals)
        return std::nullopt;
    return KeySignature::ofScale(scale.kind, scale.tonic);
}

// The direction is ascending for each kind, the descending melodic minor included: its notes are
// written upwards too. A scale that cannot be spelled is treated as a programming error, hence an
// exception and not a problem text.
std::array<SpelledNote, degreesPerScale> worksheetNotes(const Worksheet& worksheet, const WorksheetScale& scale)
{
    // Every scale the exercise asks is spelled with two signs at most.
    const auto notes = scaleOnStaff(scale.kind, scale.tonic, worksheet.clef, ScaleDirection::Ascending);
    if (!notes)
        throw std::logic_error("a worksheet's scale cannot be spelled: " + worksheetTitle(scale));
    return *notes;
}

// Checks the kinds and levels first, then the clef, then the count, and returns at the first
// problem with no worksheet. The random generator is used only when fewer scales are asked than
// were collected.
WorksheetReading worksheetFromRequest(const WorksheetRequest& request, std::mt19937& random)
{
    const auto failure = [](std::string problem) { return WorksheetReading{std::nullopt, std::move(problem)}; };
    const RequestedItems items = readRequestedItems(request.kinds, request.levels);
    if (!items.items)
        return failure(items.problem);

    Worksheet worksheet;
    if (request.clef == "fa")
        worksheet.clef = Clef::Bass;
    else if (!request.clef.empty() && request.clef != "sol")
        return failure("clé inconnue : « " + request.clef + " » (sol ou fa)");
    worksheet.form = request.keySignature ? ScaleForm::WithKeySignature : ScaleForm::WithAccidentals;

    // The nesting of these loops sets the worksheet's order: by kind, then easy before hard.
    for (const ScaleKind kind : allScaleKinds) {
        if (!items.items->opensKind(kind))
            continue;
        for (const bool hard : {false, true}) {
            if (!items.items->opensLevel(hard))
                continue;
            // Draws are counted from 1, and going through one full cycle collects the tonics that
            // the exercise would ask in turn.
            for (int drawn = 1; drawn <= (hard ? hardCycleLength : easyCycleLength); ++drawn) {
                const int tonic = tonicIndexFor(kind, hard, drawn);
                worksheet.scales.push_back({kind, *NoteName::fromStoredIndex(tonic)});
            }
        }
    }

    if (!request.questions.empty()) {
        int count = 0;
        const char* end = request.questions.data() + request.questions.size();
        // The whole text must be a number: "12" passes, while "12a" stops before its end and is
        // refused, as are "0", "61", a leading space and a value too large for an int.
        const auto [stop, error] = std::from_chars(request.questions.data(), end, count);
        if (error != std::errc() || stop != end || count < 1 || count > mostScales)
            return failure("le nombre de gammes doit être un entier de 1 à " + std::to_string(mostScales) + " : « "
                           + request.questions + " »");
        // A count at or above the number collected keeps them all without a draw: asking 40 of 15
        // gives 15.
        if (static_cast<std::size_t>(count) < worksheet.scales.size()) {
            std::vector<WorksheetScale> drawn;
            // With these iterators std::sample keeps the original order and takes each scale at
            // most once. The result goes to a separate vector because the output must not overlap
            // the source.
            std::sample(worksheet.scales.begin(), worksheet.scales.end(), std::back_inserter(drawn), count, random);
            worksheet.scales = std::move(drawn);
        }
    }
    return {std::move(worksheet), {}};
}

std::optional<WorksheetFormat> worksheetFormatOf(std::string_view fileName)
{
    if (endsWithIgnoringCase(fileName, ".pdf"))
        return WorksheetFormat::Pdf;
    if (endsWithIgnoringCase(fileName, ".musicxml"))
        return WorksheetFormat::MusicXml;
    return std::nullopt;
}

} // namespace solvane
