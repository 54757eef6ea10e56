// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/HistoryCsv.h"

#include "exercise/MusicTables.h"
#include "history/HistoryTime.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace solvane {

namespace {

// Writes presses as lines of semicolon-separated columns and reads such lines back into PressRow
// values. The scale, level and phase words come from the same functions in both directions, so a
// change of wording also changes what is accepted from existing files. An answer is a MIDI number
// in the keys phase and a note name otherwise, so the parser must settle the phase before the two
// answers. Reading reports the first bad column as a French message, while writing throws on a
// note-name index out of range.
constexpr char separator = ';';
constexpr std::size_t fieldCount = 12;
// Accepted on reading only: appendCsvLine puts out twelve columns, the last one empty when the row
// has no assignment.
constexpr std::size_t fieldCountWithoutAssignment = 11;
constexpr std::size_t longestAssignment = 40;

// An assignment's id: letters, digits and '-'.
bool usableAssignment(std::string_view text)
{
    // An empty id passes, since the loop then finds nothing to refuse; lines without an assignment
    // rely on this.
    if (text.size() > longestAssignment)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'))
            return false;
    return true;
}
constexpr int highestMidiNote = 127;
constexpr int firstNameIndex = 1;
constexpr int lastNameIndex = 35;

std::string_view noteName(int index)
{
    if (index < firstNameIndex || index > lastNameIndex)
        throw std::out_of_range("note-name index " + std::to_string(index) + " outside 1..35");
    return noteNames[static_cast<std::size_t>(index)];
}

void appendNumber(std::string& out, std::int64_t value)
{
    // The longest value, -9223372036854775808, takes 20 characters.
    std::array<char, 24> digits{};
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    // 24 characters hold any 64-bit number; the result is checked all the same.
    if (error != std::errc{})
        throw std::logic_error("number does not fit its buffer");
    out.append(digits.data(), end);
}

// A key as a MIDI number, a name as its text.
void appendAnswer(std::string& out, AnswerPhase phase, int answer)
{
    if (phase == AnswerPhase::Keys)
        appendNumber(out, answer);
    else
        out += noteName(answer);
}

template <typename Number>
std::optional<Number> parseNumber(std::string_view text)
{
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops quietly at the first character it cannot use, so the end is compared too:
    // "12a" yields 12 but is refused. An empty text, a leading space and a leading '+' are refused
    // as well.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<int> parseBounded(std::string_view text, int lowest, int highest)
{
    const auto value = parseNumber<int>(text);
    if (!value || *value < lowest || *value > highest)
        return std::nullopt;
    return value;
}

// A name of up to seven bytes as one number, its length in the top byte:
// files of a class hold millions of names, and numbers compare at once.
constexpr std::size_t longestPackedName = 7;

std::uint64_t packedName(std::string_view name)
{
    // "Do" becomes 0x0200000000006F44: length 2 in the top byte, 'D' (0x44) in the lowest and 'o'
    // (0x6F) above it. With at most seven bytes the characters stay below bit 56, so two different
    // names never give the same number. Callers check the length first.
    std::uint64_t packed = static_cast<std::uint64_t>(name.size()) << 56U;
    // The cast to unsigned char matters for accented names: a negative char would be sign-extended
    // and set all the higher bits, the length among them.
    for (std::size_t at = 0; at < name.size(); ++at)
        packed |= static_cast<std::uint64_t>(static_cast<unsigned char>(name[at])) << (8U * at);
    return packed;
}

std::optional<int> nameIndex(std::string_view name)
{
    // By name index, from the first.
    static const std::array<std::uint64_t, lastNameIndex - firstNameIndex + 1> packedNames = [] {
        // Built once, on the first call; slot 0 holds name index 1, hence the subtraction here and
        // in the search.
        std::array<std::uint64_t, lastNameIndex - firstNameIndex + 1> packed{};
        for (int index = firstNameIndex; index <= lastNameIndex; ++index) {
            const std::string_view known = noteNames[static_cast<std::size_t>(index)];
            if (known.size() > longestPackedName)
                throw std::logic_error("the note name " + std::string(known) + " is too long to pack");
            packed[static_cast<std::size_t>(index - firstNameIndex)] = packedName(known);
        }
        return packed;
    }();
    // No packed name is this long, so nothing can match, and an eighth byte would run into the
    // length.
    if (name.size() > longestPackedName)
        return std::nullopt;
    const std::uint64_t packed = packedName(name);
    for (int index = firstNameIndex; index <= lastNameIndex; ++index) {
        if (packedNames[static_cast<std::size_t>(index - firstNameIndex)] == packed)
            return index;
    }
    return std::nullopt;
}

std::optional<ScaleKind> scaleKindOf(std::string_view caption)
{
    for (const ScaleKind kind : allScaleKinds) {
        if (scaleCaption(kind) == caption)
            return kind;
    }
    return std::nullopt;
}

std::optional<int> parseAnswer(std::string_view text, AnswerPhase phase)
{
    return phase == AnswerPhase::Keys ? parseBounded(text, 0, highestMidiNote) : nameIndex(text);
}

std::string badField(std::string_view column, std::string_view value)
{
    return "la colonne « " + std::string(column) + " » ne peut valoir « " + std::string(value) + " »";
}

} // namespace

bool isCsvHeader(std::string_view line)
{
    return line == csvHeader || line == csvHeaderWithoutAssignment;
}

std::string_view levelCaption(bool hardLevel, bool revision)
{
    // Revision wins over the level: a hard row in revision is written "Révision" and is read back
    // with hardLevel false.
    if (revision)
        return "Révision";
    return hardLevel ? "Difficile" : "Facile";
}

std::string_view phaseWord(AnswerPhase phase)
{
    return phase == AnswerPhase::Keys ? "clavier" : "noms";
}

// Appends piece by piece to what the caller already has; if noteName throws midway, the columns
// added so far stay in the string. The column order must match the fields unpacked in
// parseCsvLine.
void appendCsvLine(std::string& out, const PressRow& row)
{
    out += row.at;
    out += separator;
    appendNumber(out, row.series);
    out += separator;
    out += scaleCaption(row.scaleKind);
    out += separator;
    out += levelCaption(row.hardLevel, row.revision);
    out += separator;
    out += noteName(row.tonic);
    out += separator;
    out += phaseWord(row.phase);
    out += separator;
    appendNumber(out, row.degree);
    out += separator;
    appendAnswer(out, row.phase, row.expected);
    out += separator;
    appendAnswer(out, row.phase, row.given);
    out += separator;
    out += row.right ? '1' : '0';
    out += separator;
    appendNumber(out, row.thinkingMs);
    out += separator;
    out += row.assignment;
    // parseCsvLine wants the line without this ending, which would otherwise count as part of the
    // assignment.
    out += csvLineEnd;
}

CsvLineResult parseCsvLine(std::string_view line)
{
    // Views into the caller's line, with no copies made; a slot that is never filled stays an
    // empty view.
    std::array<std::string_view, fieldCount> fields;
    std::size_t count = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = line.find(separator, start);
        // substr stops at the line's end when no separator follows.
        if (count < fieldCount)
            fields[count] = line.substr(start, end - start);
        // Counts on past the twelfth column without storing, so that the message gives the real
        // number. An empty line counts as one column.
        ++count;
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    if (count != fieldCount && count != fieldCountWithoutAssignment)
        return "la ligne a " + std::to_string(count) + " colonnes au lieu de " + std::to_string(fieldCount);

    // With eleven columns the assignment is the unfilled last slot, hence empty, and passes the
    // check below.
    const auto& [at, series, scale, level, tonic, phase, degree, expected, given, right, thinking, assignment] = fields;
    PressRow row;
    if (!usableAssignment(assignment))
        return badField("devoir", assignment);
    row.assignment = assignment;
    if (!parseIsoLocalTime(at))
        return badField("horodatage", at);
    row.at = at;
    const auto seriesNumber = parseNumber<std::int64_t>(series);
    if (!seriesNumber)
        return badField("serie", series);
    row.series = *seriesNumber;
    const auto kind = scaleKindOf(scale);
    if (!kind)
        return badField("gamme", scale);
    row.scaleKind = *kind;
    // The three captions levelCaption can give are compared exactly, capitals and accents
    // included.
    if (level != levelCaption(false, false) && level != levelCaption(true, false) && level != levelCaption(false, true))
        return badField("niveau", level);
    row.hardLevel = level == levelCaption(true, false);
    row.revision = level == levelCaption(false, true);
    const auto tonicIndex = nameIndex(tonic);
    if (!tonicIndex)
        return badField("tonique", tonic);
    row.tonic = *tonicIndex;
    if (phase != phaseWord(AnswerPhase::Keys) && phase != phaseWord(AnswerPhase::Names))
        return badField("phase", phase);
    // Settled before the answers are parsed: "60" is a valid key in the keys phase but is looked
    // up as a note name in the other.
    row.phase = phase == phaseWord(AnswerPhase::Keys) ? AnswerPhase::Keys : AnswerPhase::Names;
    const auto degreeNumber = parseBounded(degree, firstAnsweredDegree, lastDegree);
    if (!degreeNumber)
        return badField("degre", degree);
    row.degree = *degreeNumber;
    const auto expectedAnswer = parseAnswer(expected, row.phase);
    if (!expectedAnswer)
        return badField("attendu", expected);
    row.expected = *expectedAnswer;
    const auto givenAnswer = parseAnswer(given, row.phase);
    if (!givenAnswer)
        return badField("donne", given);
    row.given = *givenAnswer;
    // The flag is taken as written and is not compared with the expected and given answers.
    if (right != "1" && right != "0")
        return badField("juste", right);
    row.right = right == "1";
    // Like the series, bounded only by the 64-bit type, so a negative number is accepted.
    const auto thinkingMs = parseNumber<std::int64_t>(thinking);
    if (!thinkingMs)
        return badField("reflexion_ms", thinking);
    row.thinkingMs = *thinkingMs;
    return row;
}

} // namespace solvane
