// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exercise/MistakeDiagnosis.h"
#include "exercise/MusicTables.h"

#include <set>
#include <string>

namespace solvane::testing {

// Every sentence that explains a wrong press, over every question the tables
// can ask: each kind and tonic, each degree, each key and name pressed.
inline std::set<std::string> everyExplanation()
{
    constexpr int nameCount = 35;
    std::set<std::string> sentences;
    for (const ScaleKind kind : allScaleKinds) {
        for (int tonic = 1; tonic <= nameCount; ++tonic) {
            for (int degree = firstAnsweredDegree; degree <= lastDegree; ++degree) {
                const int expectedKeyNote = expectedKey(pitchOfIndex(tonic), kind, degree);
                const int expectedNameIndex = expectedName(tonic, kind, degree);
                for (int given = 1; given <= nameCount; ++given)
                    if (const auto diagnosis
                        = diagnoseMistake({kind, tonic, AnswerPhase::Names, degree, expectedNameIndex, given}))
                        sentences.insert(diagnosis->sentence);
                for (int given = 53; given <= 77; ++given)
                    if (const auto diagnosis
                        = diagnoseMistake({kind, tonic, AnswerPhase::Keys, degree, expectedKeyNote, given}))
                        sentences.insert(diagnosis->sentence);
            }
        }
    }
    return sentences;
}

} // namespace solvane::testing
