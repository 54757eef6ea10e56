// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercise/MistakeDiagnosis.h"

#include "exercise/MusicTables.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace solvane {
namespace {

// Tests diagnoseMistake, which turns one wrong press in a scale question into a rule and a French
// sentence. Two sweeps run over the scales of allScales and build their presses from the music
// tables (pitchOfIndex, expectedKey, expectedName), so the answers they check follow those tables.
// The first wants a diagnosis for each wrong key or name in range, the second pins the rules of
// the minor kinds. Fixed rows then pin rule and wording, and the last tests cover presses that get
// no diagnosis and the captions. The tests share no changing state and can run in any order.
constexpr int lowestKey = 53;
constexpr int highestKey = 76;

// tonicIndex is a place in noteNames, not a note number; pitchOfIndex turns it into one.
struct Scale {
    ScaleKind scaleKind;
    int tonicIndex;
};

// The 60 scales the exercise asks: four kinds, the tonics of both levels.
std::vector<Scale> allScales()
{
    // Four kinds times seven easy and eight hard draws give 4 x 15 = 60 entries.
    std::vector<Scale> scales;
    for (const ScaleKind kind : allScaleKinds) {
        // Drawn numbers count from 1. tonicIndexFor throws std::out_of_range on 0 and past the end
        // of the cycle, so both loops stop at the length itself.
        for (int drawn = 1; drawn <= easyCycleLength; ++drawn)
            scales.push_back({kind, tonicIndexFor(kind, false, drawn)});
        for (int drawn = 1; drawn <= hardCycleLength; ++drawn)
            scales.push_back({kind, tonicIndexFor(kind, true, drawn)});
    }
    return scales;
}

// Linear search, so the rows below can say RE instead of 18. An unknown name throws, which makes a
// mistyped one fail its test rather than pass for another note.
int index(std::string_view name)
{
    // Entry 0 holds no note name, so the search starts at 1.
    for (std::size_t i = 1; i < noteNames.size(); ++i)
        if (noteNames[i] == name)
            return static_cast<int>(i);
    throw std::invalid_argument(std::string(name));
}

std::string describe(const PressToExplain& press)
{
    // The given answer stays a bare number because its meaning depends on the phase: a note number
    // for a key, an index into noteNames for a name.
    return "kind " + std::to_string(storedNumber(press.scaleKind)) + " tonic " + std::string(noteNames[static_cast<std::size_t>(press.tonicIndex)])
           + (press.phase == AnswerPhase::Keys ? " key " : " name ") + "degree " + std::to_string(press.degree)
           + " given " + std::to_string(press.given);
}

TEST(MistakeDiagnosis, GivesEveryWrongKeyAndNameOfEveryScaleARuleAndASentenceNamingTheAnswer)
{
    const std::vector<Scale> scales = allScales();
    // Checked before the sweep, since an empty or shortened list would let the loops pass with
    // little or nothing tested.
    ASSERT_EQ(scales.size(), 60u);
    // Counts presses per rule, but only the number of distinct rules is compared at the end, so a
    // rule that stops occurring fails the test.
    std::map<MistakeRule, int> rulesSeen;
    for (const Scale& scale : scales) {
        const int tonicNote = pitchOfIndex(scale.tonicIndex);
        for (int degree = firstAnsweredDegree; degree <= lastDegree; ++degree) {
            const int key = expectedKey(tonicNote, scale.scaleKind, degree);
            const int name = expectedName(scale.tonicIndex, scale.scaleKind, degree);
            // Sentences name the answer in words in both phases, so a wrong key is also checked
            // against the note's name.
            const std::string answer(noteNames[static_cast<std::size_t>(name)]);
            // An ASSERT that fails in here returns from the lambda only, so the sweep goes on with
            // the next press.
            const auto check = [&](AnswerPhase phase, int expected, int given) {
                const PressToExplain press{scale.scaleKind, scale.tonicIndex, phase, degree, expected, given};
                const std::optional<Diagnosis> diagnosis = diagnoseMistake(press);
                // The ranges swept below include the right answer, which must get no diagnosis.
                if (given == expected) {
                    EXPECT_FALSE(diagnosis) << describe(press);
                    return;
                }
                // Must be an ASSERT, because the lines after it dereference the optional.
                ASSERT_TRUE(diagnosis) << describe(press);
                // The full stop closes the name: with FA as the answer, a sentence ending in
                // "FA#." does not match "FA.".
                EXPECT_NE(diagnosis->sentence.find(answer + "."), std::string::npos)
                    << describe(press) << ": " << diagnosis->sentence;
                EXPECT_FALSE(ruleCaption(diagnosis->rule, scale.scaleKind).empty());
                ++rulesSeen[diagnosis->rule];
            };
            for (int given = lowestKey; given <= highestKey; ++given)
                check(AnswerPhase::Keys, key, given);
            for (int given = 1; given < static_cast<int>(noteNames.size()); ++given)
                check(AnswerPhase::Names, name, given);
        }
    }
    // Every rule is reachable from the exercise's own questions.
    EXPECT_EQ(rulesSeen.size(), 10u);
}

// The minor kinds' rules catch their note in every tonic, as a key and as a
// name, and never outside their kind and degree.
TEST(MistakeDiagnosis, NamesTheMinorKindsRulesInEveryTonic)
{
    for (const Scale& scale : allScales()) {
        const int tonicNote = pitchOfIndex(scale.tonicIndex);
        for (int degree = firstAnsweredDegree; degree <= lastDegree; ++degree) {
            const int key = expectedKey(tonicNote, scale.scaleKind, degree);
            const int name = expectedName(scale.tonicIndex, scale.scaleKind, degree);
            const ScaleKind kind = scale.scaleKind;
            // The rule expected for an answer a semitone too low (lowered) or too high (raised).
            // Unset means that no rule tied to a minor kind may come up on that side.
            std::optional<MistakeRule> lowered;
            std::optional<MistakeRule> raised;
            if (degree == 7 && (kind == ScaleKind::HarmonicMinor || kind == ScaleKind::MelodicMinorAscending))
                lowered = MistakeRule::RaisedSeventhForgotten;
            if (degree == 6 && kind == ScaleKind::MelodicMinorAscending)
                lowered = MistakeRule::RaisedSixthForgotten;
            // The descending kind has the unraised sixth and seventh, so here the mistake lies a
            // semitone above the answer, not below it.
            if ((degree == 6 || degree == 7) && kind == ScaleKind::MelodicMinorDescending)
                raised = MistakeRule::DescendingRaised;
            // Only for wrong presses: the result is dereferenced at once, and a right press gives
            // an empty optional.
            const auto ruleFor = [&](AnswerPhase phase, int expected, int given) {
                return diagnoseMistake({kind, scale.tonicIndex, phase, degree, expected, given})->rule;
            };
            const std::string where = "kind " + std::to_string(storedNumber(kind)) + " tonic " + std::to_string(scale.tonicIndex)
                                      + " degree " + std::to_string(degree);
            // No lower bound is needed: the lowest key these scales expect is 55, so key - 1 is
            // still on the keyboard. The comparison works both ways, so a minor rule on a degree
            // without one fails as well.
            EXPECT_EQ(ruleNamesItsKind(ruleFor(AnswerPhase::Keys, key, key - 1)), lowered.has_value()) << where;
            if (lowered) {
                EXPECT_EQ(ruleFor(AnswerPhase::Keys, key, key - 1), *lowered) << where;
                // Seven places down noteNames is the same letter with one accidental less, for
                // example SOL# 24 to SOL 17. That is the name matching key - 1.
                if (name - 7 >= 1) {
                    EXPECT_EQ(ruleFor(AnswerPhase::Names, name, name - 7), *lowered) << where;
                }
            }
            if (raised) {
                // Stays on the keyboard without a check: a tonic is at most 64 and the descending
                // seventh adds 10, so key + 1 is at most 75.
                EXPECT_EQ(ruleFor(AnswerPhase::Keys, key, key + 1), *raised) << where;
                if (name + 7 <= 35) {
                    EXPECT_EQ(ruleFor(AnswerPhase::Names, name, name + 7), *raised) << where;
                }
            } else if (key + 1 <= highestKey) {
                // The octave of a tonic on MI 64 is key 76, the last one, so the neighbour above
                // is tried only where it exists.
                EXPECT_FALSE(ruleNamesItsKind(ruleFor(AnswerPhase::Keys, key, key + 1))) << where;
            }
        }
    }
}

TEST(MistakeDiagnosis, ExplainsInTheseWords)
{
    struct Row {
        const char* name;
        // Written in the order kind, tonic index, phase, degree, expected, given. The last two are
        // note numbers for Keys and noteNames indices for Names.
        PressToExplain press;
        MistakeRule rule;
        const char* sentence;
    };
    const int re = index("RE");
    const int la = index("LA");
    const int fa = index("FA");
    const int d = index("DO");
    // Key rows can be worked out from the tonic. RE is 62 and a major third adds 4, so degree 3
    // expects 66; the given 65 is one semitone above MI 64, where a whole tone is due. On DO, a
    // given 67 is SOL, a later degree, hence NoteSkipped, while 66 is not in the scale and counts
    // as a step of four semitones from RE 62.
    const std::vector<Row> rows{
        {"key a semitone short", {ScaleKind::Major, re, AnswerPhase::Keys, 3, 66, 65}, MistakeRule::StepTooSmall,
         "De MI à FA : un demi-ton. Ici il faut un ton : FA#."},
        {"name a semitone short", {ScaleKind::Major, re, AnswerPhase::Names, 3, index("FA#"), fa}, MistakeRule::StepTooSmall,
         "De MI à FA : un demi-ton. Ici il faut un ton : FA#."},
        {"key a semitone too far", {ScaleKind::Major, fa, AnswerPhase::Keys, 4, 58, 59}, MistakeRule::StepTooLarge,
         "De LA à SI : un ton. Ici il faut un demi-ton : SIb."},
        {"key beyond the augmented second", {ScaleKind::HarmonicMinor, la, AnswerPhase::Keys, 7, 68, 70}, MistakeRule::StepTooLarge,
         "De FA à LA# : 5 demi-tons. Ici il faut un ton et demi : SOL#."},
        {"harmonic leading note as a key", {ScaleKind::HarmonicMinor, la, AnswerPhase::Keys, 7, 68, 67}, MistakeRule::RaisedSeventhForgotten,
         "En mineur harmonique, la sensible est haussée : SOL#."},
        {"harmonic leading note as a name", {ScaleKind::HarmonicMinor, la, AnswerPhase::Names, 7, index("SOL#"), index("SOL")},
         MistakeRule::RaisedSeventhForgotten, "En mineur harmonique, la sensible est haussée : SOL#."},
        {"ascending melodic sixth", {ScaleKind::MelodicMinorAscending, la, AnswerPhase::Names, 6, index("FA#"), fa}, MistakeRule::RaisedSixthForgotten,
         "En mineur mélodique ascendant, la sixte est haussée aussi : FA#."},
        {"descending melodic seventh raised", {ScaleKind::MelodicMinorDescending, la, AnswerPhase::Keys, 7, 67, 68}, MistakeRule::DescendingRaised,
         "En mineur mélodique descendant, la septième n'est pas haussée : SOL."},
        {"enharmonic spelling", {ScaleKind::Major, re, AnswerPhase::Names, 3, index("FA#"), index("SOLb")}, MistakeRule::WrongSpelling,
         "SOLb sonne comme FA#, mais chaque lettre vient une fois : FA#."},
        {"letter skipped", {ScaleKind::Major, re, AnswerPhase::Names, 3, index("FA#"), index("SOL")}, MistakeRule::LetterSkipped,
         "SOL saute la lettre FA : après MI vient FA#."},
        {"letter repeated", {ScaleKind::Major, d, AnswerPhase::Names, 3, index("MI"), index("REb")}, MistakeRule::LetterRepeated,
         "La lettre RE est déjà dans la gamme : après RE vient MI."},
        {"key below the previous one", {ScaleKind::Major, d, AnswerPhase::Keys, 3, 64, 60}, MistakeRule::KeyNotHigher,
         "La gamme monte : la touche suivante est au-dessus de RE, c'est MI."},
        {"key of a later degree", {ScaleKind::Major, d, AnswerPhase::Keys, 3, 64, 67}, MistakeRule::NoteSkipped,
         "SOL vient plus loin dans la gamme : après RE vient MI."},
        // A black key above the expected white one is named as a sharp.
        {"key two semitones too far", {ScaleKind::Major, d, AnswerPhase::Keys, 3, 64, 66}, MistakeRule::StepTooLarge,
         "De RE à FA# : deux tons. Ici il faut un ton : MI."},
        {"name below the previous one", {ScaleKind::Major, d, AnswerPhase::Names, 8, d, index("DObb")}, MistakeRule::StepTooSmall,
         "De SI à DObb, la gamme descend. Ici il faut un demi-ton : DO."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<Diagnosis> diagnosis = diagnoseMistake(row.press);
        // Guards the two dereferences below. In the test body a failure ends the whole test, so
        // the rows after it are not tried.
        ASSERT_TRUE(diagnosis);
        EXPECT_EQ(diagnosis->rule, row.rule);
        EXPECT_EQ(diagnosis->sentence, row.sentence);
    }
}

TEST(MistakeDiagnosis, ExplainsNothingForRightPressesOrValuesNoQuestionHas)
{
    const int re = index("RE");
    // After the right press, each row spoils one value of a valid wrong press on RE major, degree
    // 3, which expects key 66 or name 22 (FA#). Tonic 35 is in the table, but its third would be
    // 35 + 4 = 39, past the last name.
    const std::vector<PressToExplain> presses{
        {ScaleKind::Major, re, AnswerPhase::Keys, 3, 66, 66},  // right
        {ScaleKind::Major, re, AnswerPhase::Keys, 9, 66, 65},  // no such degree
        {ScaleKind::Major, 36, AnswerPhase::Names, 3, 22, 15}, // no such tonic
        {ScaleKind::Major, 35, AnswerPhase::Names, 3, 22, 15}, // a tonic whose scale leaves the table
        {ScaleKind::Major, re, AnswerPhase::Names, 3, 22, 0},  // no such name
        {ScaleKind::Major, re, AnswerPhase::Keys, 3, 70, 65},  // not what the degree expects
    };
    for (const PressToExplain& press : presses)
        EXPECT_FALSE(diagnoseMistake(press)) << describe(press);
}

TEST(MistakeDiagnosis, CaptionsNameTheirKindOnlyForTheMinorRules)
{
    // The same rule gets a different caption for each minor kind that has a raised seventh.
    EXPECT_EQ(ruleCaption(MistakeRule::RaisedSeventhForgotten, ScaleKind::HarmonicMinor), "Sensible oubliée en mineur harmonique");
    EXPECT_EQ(ruleCaption(MistakeRule::RaisedSeventhForgotten, ScaleKind::MelodicMinorAscending), "Sensible oubliée en mineur mélodique ascendant");
    // A general rule must read the same for a major and a minor kind.
    EXPECT_EQ(ruleCaption(MistakeRule::LetterSkipped, ScaleKind::Major), ruleCaption(MistakeRule::LetterSkipped, ScaleKind::MelodicMinorDescending));
}

} // namespace
} // namespace solvane
