// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/SpokenNames.h"

#include "Explanations.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace solvane {
namespace {

// No sentence that explains a mistake keeps a short form once spoken.
TEST(SpokenSentence, LeavesNoShortFormInAnyExplanation)
{
    // Matches a capital note name with its sign attached, such as "SIb" or "FA#". "FA dièse"
    // passes, because a space follows the name.
    const QRegularExpression shortForm(QStringLiteral("(?:FA|DO|SOL|RE|LA|MI|SI)(?:bb|b|#|x)"));
    const std::set<std::string> sentences = testing::everyExplanation();
    for (const std::string& sentence : sentences)
        EXPECT_FALSE(spokenSentence(QString::fromStdString(sentence)).contains(shortForm)) << sentence;
    // Without this, an empty or much shortened list of sentences would let the loop pass
    // unnoticed.
    EXPECT_GT(sentences.size(), 1000u);
}

// The meaning of the given number depends on the phase: a MIDI note while keys are sought, the
// number of a note name while degrees are named.
struct WrongPressCase {
    const char* name;
    AnswerPhase phase;
    int given;
    const char* spoken;
};

TEST(SpokenWrongPress, TellsTheVerdictAndWhatWasPressed)
{
    // The picture runs from note 53 to 76, so 51 and 77 fall just outside and get no octave.
    const WrongPressCase cases[] = {
        {"white key", AnswerPhase::Keys, 55, "Faux : SOL, octave 1."},
        {"black key", AnswerPhase::Keys, 70, "Faux : LA dièse ou SI bémol, octave 2."},
        {"key past the picture", AnswerPhase::Keys, 77, "Faux : FA, hors du clavier."},
        {"key below the picture", AnswerPhase::Keys, 51, "Faux : RE dièse ou MI bémol, hors du clavier."},
        {"natural name", AnswerPhase::Names, 16, "Faux : DO."},
        {"sharp name", AnswerPhase::Names, 22, "Faux : FA dièse."},
        {"double flat name", AnswerPhase::Names, 1, "Faux : FA double bémol."},
        {"no name", AnswerPhase::Names, 0, "Faux : aucun nom."},
    };
    for (const WrongPressCase& row : cases)
        EXPECT_EQ(spokenWrongPress(row.phase, row.given).toStdString(), row.spoken) << row.name;
}

} // namespace
} // namespace solvane
