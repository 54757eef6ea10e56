// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercise/MistakeDiagnosis.h"

#include "exercise/MusicTables.h"
#include "music/Notes.h"

#include <array>
#include <cstdlib>

namespace solvane {

namespace {

// Turns a wrong press into the rule it breaks and a French sentence that explains it.
// diagnoseMistake first checks that the question and the expected note agree, then hands the press
// to diagnoseKey or diagnoseName. Both measure from the degree before and try minorRule ahead of
// the general sentence about the step. Much of the work is arithmetic on name indexes 1..35, where
// the remainder by seven gives the letter and the quotient the accidental. The helpers rely on the
// checks made in diagnoseMistake and do not repeat them.
constexpr int nameCount = 35;
constexpr int lettersPerGroup = 7;    // the names go by groups of seven letters
constexpr int naturalGroup = 2;       // groups: double flats, flats, naturals, sharps, double sharps
constexpr int sixth = 6;
constexpr int seventh = 7;

// The order must match that of each group of seven in noteNames, since letterOf yields a position
// in this list.
constexpr std::array<std::string_view, lettersPerGroup> letters{"FA", "DO", "SOL", "RE", "LA", "MI", "SI"};

bool validName(int index)
{
    return index >= 1 && index <= nameCount;
}

// Index 23 gives 22 % 7 = 1, DO; accidentalGroupOf gives 22 / 7 = 3, the sharps, so the name is
// DO#.
int letterOf(int index)
{
    return (index - 1) % lettersPerGroup;
}

int accidentalGroupOf(int index)
{
    return (index - 1) / lettersPerGroup;
}

// The table is read with the 1-based index as it is, so the index must already be known to lie in
// 1..35.
std::string nameOf(int index)
{
    return std::string(noteNames[static_cast<std::size_t>(index)]);
}

// The note name of degree 1..8 of the question.
int degreeName(const PressToExplain& press, int degree)
{
    return degree == 1 ? press.tonicIndex : expectedName(press.tonicIndex, press.scaleKind, degree);
}

// Keys are counted up from the tonic's own pitch, so the result is one definite key of the
// keyboard, not just a pitch class.
int degreeKey(const PressToExplain& press, int degree)
{
    const int tonicNote = pitchOfIndex(press.tonicIndex);
    return degree == 1 ? tonicNote : expectedKey(tonicNote, press.scaleKind, degree);
}

// Every name of the scale is in the table: the question is one the exercise can ask.
bool validQuestion(const PressToExplain& press)
{
    if (press.degree < firstAnsweredDegree || press.degree > lastDegree || !validName(press.tonicIndex))
        return false;
    // Checks the whole scale and not just the degree asked, because the diagnoses also look up the
    // degree before, the earlier ones and the later ones.
    for (int degree = firstAnsweredDegree; degree <= lastDegree; ++degree)
        if (!validName(degreeName(press, degree)))
            return false;
    return true;
}

std::string intervalWords(int semitones)
{
    switch (semitones) {
    case 0: return "le même son";
    case 1: return "un demi-ton";
    case 2: return "un ton";
    case 3: return "un ton et demi";
    case 4: return "deux tons";
    default: return std::to_string(semitones) + " demi-tons";
    }
}

// A major scale would get the last phrase too, but minorRule puts the phrase into a sentence only
// after testing for a minor kind.
std::string_view kindPhrase(ScaleKind scaleKind)
{
    switch (scaleKind) {
    case ScaleKind::HarmonicMinor: return "En mineur harmonique";
    case ScaleKind::MelodicMinorAscending: return "En mineur mélodique ascendant";
    default: return "En mineur mélodique descendant";
    }
}

// A key has no spelling of its own: it is named as the student most likely
// meant it, by the expected letter when one accidental does, otherwise by
// the plainest name of its sound (a sharp above the expected note, a flat below).
std::string keyName(int note, int expectedNameIndex, int expectedNote)
{
    int best = 0;
    int bestCost = 0;
    for (int index = 1; index <= nameCount; ++index) {
        // Compares pitch classes, so the octave of the pressed key plays no part in its name.
        if (MidiNote{pitchOfIndex(index)}.pitchClass() != MidiNote{note}.pitchClass())
            continue;
        const int accidentals = std::abs(accidentalGroupOf(index) - naturalGroup);
        // A natural costs 0, one accidental 4 and a double one 8; the expected letter with at most
        // one accidental costs 0, and an accidental against the direction of the error adds 1.
        // With MI expected and the key a tone higher pressed, FA# costs 4, SOLb 5 and MI double
        // sharp 8, so the key is called FA#.
        int cost = accidentals * 4;
        if (letterOf(index) == letterOf(expectedNameIndex) && accidentals <= 1)
            cost = 0;
        else if (accidentals == 1 && (accidentalGroupOf(index) > naturalGroup) != (note > expectedNote))
            cost += 1;
        if (best == 0 || cost < bestCost) {
            best = index;
            bestCost = cost;
        }
    }
    // The 35 names cover all twelve pitch classes, so best is no longer 0 here.
    return nameOf(best);
}

// "De MI à FA : un demi-ton. Ici il faut un ton : FA#."
std::string stepSentence(const std::string& previous, const std::string& given, int givenSemitones,
                         int expectedSemitones, const std::string& expected)
{
    // Reached only from diagnoseName: diagnoseKey has already dealt with keys that do not rise
    // above the previous one.
    if (givenSemitones < 0)
        return "De " + previous + " à " + given + ", la gamme descend. Ici il faut " + intervalWords(expectedSemitones)
               + " : " + expected + ".";
    return "De " + previous + " à " + given + " : " + intervalWords(givenSemitones) + ". Ici il faut "
           + intervalWords(expectedSemitones) + " : " + expected + ".";
}

// The minor kinds' own rules, for a press one semitone off the expected note.
std::optional<Diagnosis> minorRule(const PressToExplain& press, int semitonesOff)
{
    const std::string expected = nameOf(degreeName(press, press.degree));
    const std::string kind(kindPhrase(press.scaleKind));
    // A negative offset means the press was too low. In LA harmonic minor the seventh is SOL#, so
    // SOL is off by -1 and means the raising was forgotten.
    if (semitonesOff == -1 && press.degree == seventh
        && (press.scaleKind == ScaleKind::HarmonicMinor || press.scaleKind == ScaleKind::MelodicMinorAscending))
        return Diagnosis{MistakeRule::RaisedSeventhForgotten, kind + ", la sensible est haussée : " + expected + "."};
    // The harmonic kind is left out because its sixth is not raised.
    if (semitonesOff == -1 && press.degree == sixth && press.scaleKind == ScaleKind::MelodicMinorAscending)
        return Diagnosis{MistakeRule::RaisedSixthForgotten, kind + ", la sixte est haussée aussi : " + expected + "."};
    // The reverse case: this kind lowers both degrees again, so a press one semitone too high is
    // the raised form of the ascending scale.
    if (semitonesOff == 1 && press.scaleKind == ScaleKind::MelodicMinorDescending
        && (press.degree == sixth || press.degree == seventh))
        return Diagnosis{MistakeRule::DescendingRaised, kind + ", la " + (press.degree == sixth ? "sixte" : "septième")
                                                            + " n'est pas haussée : " + expected + "."};
    return std::nullopt;
}

Diagnosis diagnoseKey(const PressToExplain& press)
{
    const int previousKey = degreeKey(press, press.degree - 1);
    const int expectedNameIndex = degreeName(press, press.degree);
    const std::string expected = nameOf(expectedNameIndex);
    const std::string previous = nameOf(degreeName(press, press.degree - 1));
    // Comes first so that every later sentence can count on a rise of at least one semitone.
    // Pressing the previous key again also ends here.
    if (press.given <= previousKey)
        return {MistakeRule::KeyNotHigher,
                "La gamme monte : la touche suivante est au-dessus de " + previous + ", c'est " + expected + "."};
    const int off = press.given - press.expected;
    // Tried before the general step, which would fit the same press but say nothing about the
    // minor kind.
    if (auto minor = minorRule(press, off))
        return *std::move(minor);
    const std::string given = keyName(press.given, expectedNameIndex, press.expected);
    const MistakeRule step = off < 0 ? MistakeRule::StepTooSmall : MistakeRule::StepTooLarge;
    // One semitone off is told as a wrong step even when that key belongs to the scale: in DO
    // major, FA pressed for MI is off by 1. SOL pressed for MI is off by 3 and is the fifth
    // degree, so it counts as a skipped note.
    if (std::abs(off) > 1) {
        for (int later = press.degree + 1; later <= lastDegree; ++later) {
            if (degreeKey(press, later) == press.given)
                return {MistakeRule::NoteSkipped, given + " vient plus loin dans la gamme : après " + previous
                                                      + " vient " + expected + "."};
        }
    }
    // Both steps start from the previous key: FA pressed for MI after RE is 3 semitones where 2
    // are wanted.
    return {step, stepSentence(previous, given, press.given - previousKey, press.expected - previousKey, expected)};
}

// Semitones from one name up to another within the octave, from -5 to 6.
int nameInterval(int fromIndex, int toIndex)
{
    int semitones = MidiNote{pitchOfIndex(toIndex) - pitchOfIndex(fromIndex)}.pitchClass();
    // Takes the shorter way round the octave: 6 stays 6, while 7 becomes -5 and is then told as a
    // descent.
    if (semitones > semitonesPerOctave / 2)
        semitones -= semitonesPerOctave;
    return semitones;
}

Diagnosis diagnoseName(const PressToExplain& press)
{
    const int expectedIndex = press.expected;
    const std::string expected = nameOf(expectedIndex);
    const std::string given = nameOf(press.given);
    const int previousIndex = degreeName(press, press.degree - 1);
    const std::string previous = nameOf(previousIndex);
    // Must come before the letter tests, which would report SOLb for FA# as a wrong letter
    // although the sound is right.
    if (pitchOfIndex(press.given) == pitchOfIndex(expectedIndex))
        return {MistakeRule::WrongSpelling,
                given + " sonne comme " + expected + ", mais chaque lettre vient une fois : " + expected + "."};
    if (letterOf(press.given) == letterOf(expectedIndex)) {
        // Along the same letter, each group of seven names is a semitone.
        const int off = (press.given - expectedIndex) / lettersPerGroup;
        // The two indexes differ by a multiple of seven, so the division is exact: SOL (17) for
        // SOL# (24) gives -1, which minorRule knows as the forgotten raised seventh in LA harmonic
        // minor.
        if (auto minor = minorRule(press, off))
            return *std::move(minor);
        return {off < 0 ? MistakeRule::StepTooSmall : MistakeRule::StepTooLarge,
                stepSentence(previous, given, nameInterval(previousIndex, press.given),
                             nameInterval(previousIndex, expectedIndex), expected)};
    }
    const std::string_view givenLetter = letters[static_cast<std::size_t>(letterOf(press.given))];
    // Degree 8 expects the tonic's letter again, but a press with that letter has already returned
    // above, so it is not called a repetition.
    for (int earlier = 1; earlier < press.degree; ++earlier) {
        if (letterOf(degreeName(press, earlier)) == letterOf(press.given))
            return {MistakeRule::LetterRepeated, "La lettre " + std::string(givenLetter)
                                                     + " est déjà dans la gamme : après " + previous + " vient "
                                                     + expected + "."};
    }
    // What remains is a letter neither expected nor used so far, hence one from further up the
    // scale: FA given for MI after RE skips MI.
    const std::string_view skipped = letters[static_cast<std::size_t>(letterOf(expectedIndex))];
    return {MistakeRule::LetterSkipped,
            given + " saute la lettre " + std::string(skipped) + " : après " + previous + " vient " + expected + "."};
}

} // namespace

// Returns nothing when the press is right or the question does not hold together, so callers must
// be ready to show no explanation.
std::optional<Diagnosis> diagnoseMistake(const PressToExplain& press)
{
    if (!validQuestion(press) || press.given == press.expected)
        return std::nullopt;
    if (press.phase == AnswerPhase::Keys) {
        // The sentences are built from the tonic and the degree, so an expected key that disagrees
        // with them would be explained wrongly.
        if (press.expected != degreeKey(press, press.degree))
            return std::nullopt;
        return diagnoseKey(press);
    }
    // The given name is checked here because it indexes the name table; a key needs no such check,
    // as it is only compared by pitch.
    if (press.expected != degreeName(press, press.degree) || !validName(press.given))
        return std::nullopt;
    return diagnoseName(press);
}

// True for exactly the rules that minorRule returns, so a rule added there belongs here too.
bool ruleNamesItsKind(MistakeRule rule)
{
    return rule == MistakeRule::RaisedSeventhForgotten || rule == MistakeRule::RaisedSixthForgotten
           || rule == MistakeRule::DescendingRaised;
}

std::string ruleCaption(MistakeRule rule, ScaleKind scaleKind)
{
    switch (rule) {
    case MistakeRule::StepTooSmall: return "Intervalle trop petit d'une note à la suivante";
    case MistakeRule::StepTooLarge: return "Intervalle trop grand d'une note à la suivante";
    case MistakeRule::RaisedSeventhForgotten:
        // scaleKind matters for this rule alone. minorRule gives it for just two kinds, so
        // anything but harmonic is taken as ascending melodic.
        return scaleKind == ScaleKind::HarmonicMinor ? "Sensible oubliée en mineur harmonique"
                                          : "Sensible oubliée en mineur mélodique ascendant";
    case MistakeRule::RaisedSixthForgotten: return "Sixte haussée oubliée en mineur mélodique ascendant";
    case MistakeRule::DescendingRaised: return "Sixte ou septième haussée en mineur mélodique descendant";
    case MistakeRule::WrongSpelling: return "Bon son sous une autre lettre";
    case MistakeRule::LetterSkipped: return "Lettre sautée";
    case MistakeRule::LetterRepeated: return "Lettre répétée";
    case MistakeRule::KeyNotHigher: return "Touche qui ne monte pas";
    case MistakeRule::NoteSkipped: return "Note sautée";
    }
    // Reached only by a value that has no case above.
    return "Erreur";
}

} // namespace solvane
