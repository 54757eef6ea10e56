// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercise/PracticeChoice.h"

#include "platform/Configuration.h"

#include <algorithm>

namespace solvane {

namespace {

// Translates the words written for scale kinds and levels into sets of flags and back, and uses
// those sets to pick a starting series or match one to an assignment. Both list readers go through
// readList, which normalises each word with plainWord and collects the ones it can't place. The
// callers then differ: readRequestedItems refuses the whole request on the first problem, while
// readPersonalChoice reports problems and keeps what was understood. Word tables and flags share
// their slots, positionOf for kinds and 0 easy, 1 hard for levels, so the order of the words here
// must follow them.
constexpr std::array<std::string_view, scaleKindCount> kindWords{
    "majeure", "mineure-harmonique", "mineure-melodique-ascendante", "mineure-melodique-descendante"};
constexpr std::array<std::string_view, 2> levelWords{"facile", "difficile"};
constexpr std::string_view allKinds = "toutes";
constexpr std::string_view allLevels = "tous";
constexpr std::string_view separators = ", \t";

constexpr SettingName kindsSetting{"exercice", "gammes", "SOLVANE_GAMMES"};
constexpr SettingName levelsSetting{"exercice", "niveaux", "SOLVANE_NIVEAUX"};

// A word as the tables spell it: capitals and the accented e of
// "mélodique" are taken as written without them.
std::string plainWord(std::string_view word)
{
    std::string plain;
    for (std::size_t at = 0; at < word.size(); ++at) {
        // The two byte pairs are é and É in UTF-8. On the last byte substr yields a single byte,
        // which matches neither, so nothing is read past the end.
        if (word.substr(at, 2) == "\xC3\xA9" || word.substr(at, 2) == "\xC3\x89") {
            plain += 'e';
            // Skips the second byte of the accented letter; the loop's own increment passes the
            // first.
            ++at;
        } else if (word[at] >= 'A' && word[at] <= 'Z') {
            plain += static_cast<char>(word[at] - 'A' + 'a');
        } else {
            plain += word[at];
        }
    }
    return plain;
}

// Reads a list of words, each looked up by the given function.
template <typename Lookup>
ItemListReading readList(std::string_view text, std::size_t slots, std::string_view all, Lookup slotOfWord,
                         std::string_view what)
{
    ItemListReading reading{std::vector<bool>(slots, false), {}};
    while (!text.empty()) {
        const auto start = text.find_first_not_of(separators);
        // Only separators remain, as after a trailing comma: the list ends without a problem.
        if (start == std::string_view::npos)
            break;
        text.remove_prefix(start);
        // For the last word find_first_of gives npos and substr takes all that is left.
        const std::string_view word = text.substr(0, text.find_first_of(separators));
        text.remove_prefix(word.size());
        if (plainWord(word) == all) {
            // Reading goes on after the word for all, so an unknown word behind it is still
            // reported.
            std::fill(reading.opened.begin(), reading.opened.end(), true);
        } else if (const std::optional<std::size_t> slot = slotOfWord(word)) {
            reading.opened[*slot] = true;
        } else {
            // Quotes the word as it was written, not its plain form, so that the person recognises
            // it.
            reading.problems.push_back(std::string(what) + " inconnu : « " + std::string(word) + " »");
        }
    }
    return reading;
}

// Writes the words in table order, whatever order they were typed in: "difficile, facile" comes
// back as "facile, difficile".
template <std::size_t Count>
std::string listOf(const std::array<bool, Count>& opened, const std::array<std::string_view, Count>& words)
{
    std::string list;
    for (std::size_t slot = 0; slot < Count; ++slot) {
        if (!opened[slot])
            continue;
        if (!list.empty())
            list += ", ";
        list += words[slot];
    }
    return list;
}

} // namespace

OpenedItems OpenedItems::majorEasy()
{
    OpenedItems opened;
    opened.kinds[positionOf(ScaleKind::Major)] = true;
    opened.levels[0] = true;
    return opened;
}

OpenedItems OpenedItems::everything()
{
    OpenedItems opened;
    opened.kinds.fill(true);
    opened.levels = {true, true};
    return opened;
}

// A union: it opens flags and never closes one.
void OpenedItems::add(const OpenedItems& other)
{
    for (std::size_t kind = 0; kind < kinds.size(); ++kind)
        kinds[kind] = kinds[kind] || other.kinds[kind];
    for (std::size_t level = 0; level < levels.size(); ++level)
        levels[level] = levels[level] || other.levels[level];
}

SeriesChoice firstOpenedSeries(const OpenedItems& opened)
{
    // With no kind opened the defaults stand, so an empty set gives the major scale at the easy
    // level.
    SeriesChoice first;
    for (const ScaleKind kind : allScaleKinds) {
        if (opened.opensKind(kind)) {
            first.scaleKind = kind;
            break;
        }
    }
    // Hard only when it is the sole level opened; with both or neither the series is easy.
    first.hardLevel = !opened.opensLevel(false) && opened.opensLevel(true);
    return first;
}

bool countsFor(const OpenedItems& items, SeriesChoice series, bool revision)
{
    return !revision && items.opensKind(series.scaleKind) && items.opensLevel(series.hardLevel);
}

std::optional<SeriesChoice> assignmentLead(const OpenedItems& items, SeriesChoice series)
{
    if (countsFor(items, series, false))
        return std::nullopt;
    const SeriesChoice assignments = firstOpenedSeries(items);
    // Kind and level are replaced independently. A major, hard series led to harmonic minor at
    // both levels becomes harmonic minor and stays hard.
    if (!items.opensKind(series.scaleKind))
        series.scaleKind = assignments.scaleKind;
    if (!items.opensLevel(series.hardLevel))
        series.hardLevel = assignments.hardLevel;
    return series;
}

std::string_view scaleKindWord(ScaleKind scaleKind)
{
    return kindWords[positionOf(scaleKind)];
}

std::string_view levelWord(bool hardLevel)
{
    return levelWords[hardLevel ? 1 : 0];
}

std::optional<ScaleKind> scaleKindOfWord(std::string_view written)
{
    const std::string word = plainWord(written);
    for (const ScaleKind kind : allScaleKinds)
        if (kindWords[positionOf(kind)] == word)
            return kind;
    return std::nullopt;
}

// An engaged false means easy and an empty result means not understood, so callers must test the
// optional before its value.
std::optional<bool> levelOfWord(std::string_view written)
{
    const std::string word = plainWord(written);
    if (word == levelWords[0])
        return false;
    if (word == levelWords[1])
        return true;
    return std::nullopt;
}

bool ItemListReading::opensAny() const
{
    return std::find(opened.begin(), opened.end(), true) != opened.end();
}

ItemListReading readScaleKindList(std::string_view text)
{
    return readList(
        text, scaleKindCount, allKinds,
        [](std::string_view word) -> std::optional<std::size_t> {
            if (const auto kind = scaleKindOfWord(word))
                return positionOf(*kind);
            return std::nullopt;
        },
        "type de gamme");
}

ItemListReading readLevelList(std::string_view text)
{
    return readList(
        text, levelWords.size(), allLevels,
        [](std::string_view word) -> std::optional<std::size_t> {
            if (const auto hard = levelOfWord(word))
                return *hard ? 1 : 0;
            return std::nullopt;
        },
        "niveau");
}

RequestedItems readRequestedItems(std::string_view kinds, std::string_view levels)
{
    const auto failure = [](std::string problem) { return RequestedItems{std::nullopt, std::move(problem)}; };
    const ItemListReading kindsRead = readScaleKindList(kinds);
    // Checked before opensAny so that a lone misspelt word is named, rather than answered with the
    // message that nothing was given.
    if (!kindsRead.problems.empty())
        return failure(kindsRead.problems.front());
    if (!kindsRead.opensAny())
        return failure("aucun type de gamme n'est donné (majeure, mineure-harmonique, mineure-melodique-ascendante, "
                       "mineure-melodique-descendante ou toutes)");
    const ItemListReading levelsRead = readLevelList(levels);
    if (!levelsRead.problems.empty())
        return failure(levelsRead.problems.front());
    if (!levelsRead.opensAny())
        return failure("aucun niveau n'est donné (facile, difficile ou tous)");
    OpenedItems items;
    // The reading has one flag per kind, scaleKindCount in all, so the copy exactly fills the
    // array.
    std::copy(kindsRead.opened.begin(), kindsRead.opened.end(), items.kinds.begin());
    std::copy(levelsRead.opened.begin(), levelsRead.opened.end(), items.levels.begin());
    return {items, {}};
}

std::string scaleKindList(const OpenedItems& opened)
{
    return listOf(opened.kinds, kindWords);
}

std::string levelList(const OpenedItems& opened)
{
    return listOf(opened.levels, levelWords);
}

PersonalChoice readPersonalChoice(const std::function<void(const std::string&)>& reportProblem)
{
    PersonalChoice choice;
    const auto report = [&reportProblem](const ItemListReading& reading) {
        for (const std::string& problem : reading.problems)
            reportProblem("réglage [exercice] : " + problem);
    };
    if (const auto kinds = configuredValue(kindsSetting)) {
        const ItemListReading reading = readScaleKindList(*kinds);
        report(reading);
        // The flags replace the default instead of adding to it: "mineure-harmonique" alone closes
        // the major scale. With "majeure, xyz" the second word is reported and major is still
        // opened.
        if (reading.opensAny())
            std::copy(reading.opened.begin(), reading.opened.end(), choice.opened.kinds.begin());
    }
    if (const auto levels = configuredValue(levelsSetting)) {
        const ItemListReading reading = readLevelList(*levels);
        report(reading);
        if (reading.opensAny()) {
            std::copy(reading.opened.begin(), reading.opened.end(), choice.opened.levels.begin());
            // Set only once a level was understood, so a setting made up of unknown words still
            // counts as no choice.
            choice.levelsChosen = true;
        }
    }
    return choice;
}

} // namespace solvane
