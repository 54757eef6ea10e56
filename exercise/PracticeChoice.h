// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exercise/MusicTables.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace solvane {

// The scale kinds and levels that a student may practise: those that the
// settings menu enables.
struct OpenedItems {
    std::array<bool, scaleKindCount> kinds{}; // by scale kind, at positionOf
    std::array<bool, 2> levels{};               // easy, hard

    // What the exercise opens without a choice: the major scale, easy level.
    [[nodiscard]] static OpenedItems majorEasy();
    [[nodiscard]] static OpenedItems everything();

    [[nodiscard]] bool opensKind(ScaleKind scaleKind) const { return kinds[positionOf(scaleKind)]; }
    [[nodiscard]] bool opensLevel(bool hardLevel) const { return levels[hardLevel ? 1 : 0]; }
    // Opens what the other opens too.
    void add(const OpenedItems& other);

    friend bool operator==(const OpenedItems&, const OpenedItems&) = default;
};

// The kind and level of a series.
struct SeriesChoice {
    ScaleKind scaleKind = ScaleKind::Major;
    bool hardLevel = false;

    friend bool operator==(const SeriesChoice&, const SeriesChoice&) = default;
};

// A class assignment as the exercise sees it: what names it in the history,
// and the kinds and levels whose questions count for it.
struct AssignmentInForce {
    std::string id;
    OpenedItems items;

    friend bool operator==(const AssignmentInForce&, const AssignmentInForce&) = default;
};

// The series a run starts with: the major scale at the easy level when they
// are opened, otherwise the first kind and the first level opened.
[[nodiscard]] SeriesChoice firstOpenedSeries(const OpenedItems& opened);

// Whether the questions of a series count for an assignment of these items:
// a normal series (not a revision) of one of its kinds at one of its levels.
[[nodiscard]] bool countsFor(const OpenedItems& items, SeriesChoice series, bool revision);
// Where an assignment leads a normal series that has not begun: to its kind
// and level, keeping the series' own kind or level where the assignment
// opens it; nothing when the series counts for it already.
[[nodiscard]] std::optional<SeriesChoice> assignmentLead(const OpenedItems& items, SeriesChoice series);

// The words that name the kinds and levels in the settings file, on the
// command line and in an assignment: "majeure", "mineure-harmonique",
// "mineure-melodique-ascendante", "mineure-melodique-descendante"; "facile",
// "difficile".
[[nodiscard]] std::string_view scaleKindWord(ScaleKind scaleKind);
[[nodiscard]] std::string_view levelWord(bool hardLevel);
[[nodiscard]] std::optional<ScaleKind> scaleKindOfWord(std::string_view word);
[[nodiscard]] std::optional<bool> levelOfWord(std::string_view word);

// A list of kinds or of levels as written by a person: words separated by
// commas or blanks, or "toutes" / "tous" for all. What it opens, and the
// French sentence of each word not understood.
struct ItemListReading {
    std::vector<bool> opened; // by kind (at positionOf) or by level
    std::vector<std::string> problems;
    [[nodiscard]] bool opensAny() const;
};
[[nodiscard]] ItemListReading readScaleKindList(std::string_view text);
[[nodiscard]] ItemListReading readLevelList(std::string_view text);
// The kinds and levels a teacher asks for (an assignment, a worksheet): both
// lists must be understood whole and open something; otherwise nothing, and
// the French sentence saying what is wrong.
struct RequestedItems {
    std::optional<OpenedItems> items;
    std::string problem;
};
[[nodiscard]] RequestedItems readRequestedItems(std::string_view kinds, std::string_view levels);
// The same lists written back, in the words above ("majeure, mineure-harmonique").
[[nodiscard]] std::string scaleKindList(const OpenedItems& opened);
[[nodiscard]] std::string levelList(const OpenedItems& opened);

// The student's own choice in the settings file, section [exercice]:
// "gammes=" and "niveaux=" (environment variables SOLVANE_GAMMES and
// SOLVANE_NIVEAUX are stronger). A key that is absent, empty, or names
// nothing understood leaves the majorEasy() choice for its half; each word not
// understood is told to the problem reporter.
struct PersonalChoice {
    OpenedItems opened = OpenedItems::majorEasy();
    // Whether the levels were chosen rather than left as they are without a choice.
    bool levelsChosen = false;
};
[[nodiscard]] PersonalChoice readPersonalChoice(const std::function<void(const std::string&)>& reportProblem);

} // namespace solvane
