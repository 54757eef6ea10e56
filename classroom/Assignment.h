// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exercise/PracticeChoice.h"
#include "platform/Clock.h"

#include <optional>
#include <string>
#include <string_view>

namespace solvane {

// What a teacher asks the class to practise ("un devoir"): the kinds and
// levels, how many questions, the mark to reach out of 20 and the day by
// which. It is kept in the class folder as a text a person can read:
//
//   [devoir]
//   identifiant=20261217-143000
//   titre=Mineur harmonique, niveau difficile
//   gammes=mineure-harmonique
//   niveaux=difficile
//   questions=10
//   note=14
//   echeance=2026-12-24
//   donne=2026-12-17
//   termine=
//
// "termine" holds the day the teacher ended it; empty while it runs.
struct Assignment {
    // Names the assignment in the history and in the files: the moment it
    // was given, "AAAAMMJJ-HHMMSS" (letters, digits and '-' only).
    std::string id;
    std::string title;
    OpenedItems items;
    int questions = 0;
    int mark = 0;
    std::string dueDay;   // "AAAA-MM-JJ"
    std::string givenDay; // "AAAA-MM-JJ"
    std::string endedDay; // "AAAA-MM-JJ" once ended, else empty

    // Whether it still counts on that day ("AAAA-MM-JJ"): not ended and not past due.
    [[nodiscard]] bool currentOn(std::string_view day) const;

    friend bool operator==(const Assignment&, const Assignment&) = default;
};

// The assignment's file text, in the form above (LF line ends, UTF-8).
[[nodiscard]] std::string assignmentText(const Assignment& assignment);

// Reads an assignment's text; on failure nothing, and the French reason.
struct AssignmentReading {
    std::optional<Assignment> assignment;
    std::string problem;
};
[[nodiscard]] AssignmentReading readAssignment(std::string_view text);

// A new assignment as a teacher writes it (on the command line or in the
// window), given at `now`; a French problem naming what is wrong otherwise.
struct AssignmentRequest {
    std::string title;
    std::string kinds;  // "mineure-harmonique, majeure" or "toutes"
    std::string levels; // "difficile" or "tous"
    std::string questions;
    std::string mark;
    std::string dueDay; // "AAAA-MM-JJ"
};
[[nodiscard]] AssignmentReading assignmentFromRequest(const AssignmentRequest& request, const LocalDateTime& now);

// An assignment's kinds and levels as the settings menu says them: "Gamme
// mineure (mélodique descendant), niveaux facile et difficile".
[[nodiscard]] std::string itemsInWords(const OpenedItems& items);

// "AAAA-MM-JJ" of a moment.
[[nodiscard]] std::string calendarDay(const LocalDateTime& moment);

// Whether a text is a real calendar day written "AAAA-MM-JJ".
[[nodiscard]] bool isCalendarDay(std::string_view text);

// Limits of what a teacher may ask.
inline constexpr int mostQuestions = 1000;
inline constexpr int bestMark = 20;
inline constexpr std::size_t longestTitle = 200;

} // namespace solvane
