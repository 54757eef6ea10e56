#include "forms/SpokenNames.h"

#include "Explanations.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace solvane {
namespace {

struct SpokenCase {
    const char* name;
    const char* written;
    const char* spoken;
};

TEST(SpokenSentence, SaysEveryWrittenNameAndLeavesTheRest)
{
    const SpokenCase cases[] = {
        {"flat tonic", "La gamme commence sur un SIb. Trouvez les autres notes.",
         "La gamme commence sur un SI bémol. Trouvez les autres notes."},
        {"natural tonic", "La gamme commence sur un DO. Trouvez les autres notes.",
         "La gamme commence sur un DO. Trouvez les autres notes."},
        {"sharp before a blank", "De FA# à SOL : un demi-ton. Ici il faut un ton : SOL#.",
         "De FA dièse à SOL : un demi-ton. Ici il faut un ton : SOL dièse."},
        {"double sharp", "SOLx sonne comme LA, mais chaque lettre vient une fois : LA.",
         "SOL double dièse sonne comme LA, mais chaque lettre vient une fois : LA."},
        {"double flat before a flat", "après MIbb vient FAb.", "après MI double bémol vient FA bémol."},
        {"names side by side", "SIb,MIb;LAb", "SI bémol,MI bémol;LA bémol"},
        {"words in small letters", "la sensible est haussée", "la sensible est haussée"},
        {"capitals that are no name", "EXACT", "EXACT"},
        {"a name inside a word", "SIbylle DOx2 LA#b", "SIbylle DOx2 LA#b"},
        {"nothing", "", ""},
    };
    for (const SpokenCase& row : cases)
        EXPECT_EQ(spokenSentence(QString::fromUtf8(row.written)).toStdString(), row.spoken) << row.name;
}

// No sentence that explains a mistake keeps a short form once spoken.
TEST(SpokenSentence, LeavesNoShortFormInAnyExplanation)
{
    const QRegularExpression shortForm(QStringLiteral("(?:FA|DO|SOL|RE|LA|MI|SI)(?:bb|b|#|x)"));
    const std::set<std::string> sentences = testing::everyExplanation();
    for (const std::string& sentence : sentences)
        EXPECT_FALSE(spokenSentence(QString::fromStdString(sentence)).contains(shortForm)) << sentence;
    EXPECT_GT(sentences.size(), 1000u);
}

struct WrongPressCase {
    const char* name;
    AnswerPhase phase;
    int given;
    const char* spoken;
};

TEST(SpokenWrongPress, TellsTheVerdictAndWhatWasPressed)
{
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
