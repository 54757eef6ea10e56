// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercise/SaidNames.h"

#include <gtest/gtest.h>

namespace solvane {
namespace {

// Checks that note names written with signs are turned into the words a voice should say, first
// inside whole sentences and then one name at a time. Both tests walk a table of these rows and
// compare the result with the expected text, using the row's name only to label a failure.
struct SaidCase {
    const char* name;
    const char* written;
    const char* said;
};

TEST(SentenceAsSaid, SaysEveryWrittenNameAndLeavesTheRest)
{
    // A blank, a comma, a semicolon or a full stop ends a name. A letter, a digit or a second,
    // different sign right after it means the text is no name, so "SIbylle", "DOx2" and "LA#b"
    // stay as written.
    const SaidCase cases[] = {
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
    for (const SaidCase& row : cases)
        EXPECT_EQ(sentenceAsSaid(row.written), row.said) << row.name;
}

TEST(NoteNameAsSaid, SaysEachSign)
{
    // The longer sign must win: "SIbb" is one double flat, not a flat followed by a stray letter.
    const SaidCase cases[] = {
        {"natural", "DO", "DO"},
        {"flat", "SIb", "SI bémol"},
        {"double flat", "SIbb", "SI double bémol"},
        {"sharp", "SOL#", "SOL dièse"},
        {"double sharp", "FAx", "FA double dièse"},
    };
    for (const SaidCase& row : cases)
        EXPECT_EQ(noteNameAsSaid(row.written), row.said) << row.name;
}

} // namespace
} // namespace solvane
