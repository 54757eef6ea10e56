// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercise/MusicTables.h"
#include "worksheet/MusicXmlAnswerKey.h"

#include <gtest/gtest.h>

#include <QXmlStreamReader>

#include <map>

namespace solvane {
namespace {

// A note as the MusicXML file gives it.
struct XmlNote {
    std::string step;
    // What the note sounds, in semitones from the plain letter, whether or not a sign is printed.
    int alter = 0;
    int octave = 0;
    // The sign printed before the note, in MusicXML's words; empty when the reader has to rely on
    // the key signature or an earlier sign.
    std::string accidental;
};

struct XmlMeasure {
    // Sharps count up and flats count down: -3 is a signature of three flats.
    int fifths = 0;
    std::string mode;
    std::string clefSign;
    int clefLine = 0;
    std::string words;
    std::vector<XmlNote> notes;
};

// Reads the document in one pass, looking only at opening tags and putting each value into the
// latest measure or its latest note. Elements are matched by name alone, whatever their parent, so
// step, alter, octave and accidental must come after a note has opened in the measure.
std::vector<XmlMeasure> readMeasures(const QByteArray& document)
{
    QXmlStreamReader xml(document);
    std::vector<XmlMeasure> measures;
    XmlMeasure* measure = nullptr;
    // Reading the text also moves the reader past the closing tag; text that is not a number gives
    // 0.
    const auto number = [&xml] { return xml.readElementText().toInt(); };
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = xml.name();
        if (name == u"measure") {
            // Key and clef hold until a measure changes them.
            XmlMeasure next;
            if (!measures.empty()) {
                const XmlMeasure& before = measures.back();
                // The words and the notes start empty, since they belong to one measure only. The
                // values are copied here because the push_back below may move the measure that
                // before refers to.
                next = {before.fifths, before.mode, before.clefSign, before.clefLine, {}, {}};
            }
            measures.push_back(next);
            // Taken anew for each measure, as growing the vector can leave the former pointer
            // dangling.
            measure = &measures.back();
        } else if (!measure) {
            // Whatever precedes the first measure is passed over, which also keeps the null
            // pointer from being used below.
            continue;
        } else if (name == u"fifths") {
            measure->fifths = number();
        } else if (name == u"mode") {
            measure->mode = xml.readElementText().toStdString();
        } else if (name == u"sign") {
            measure->clefSign = xml.readElementText().toStdString();
        } else if (name == u"line") {
            measure->clefLine = number();
        } else if (name == u"words") {
            measure->words = xml.readElementText().toStdString();
        } else if (name == u"note") {
            measure->notes.emplace_back();
        } else if (name == u"step") {
            measure->notes.back().step = xml.readElementText().toStdString();
        } else if (name == u"alter") {
            measure->notes.back().alter = number();
        } else if (name == u"octave") {
            measure->notes.back().octave = number();
        } else if (name == u"accidental") {
            measure->notes.back().accidental = xml.readElementText().toStdString();
        }
    }
    // The loop ends on an error just as it does at the end of the document, so only this check
    // tells a broken file from a complete one.
    if (xml.hasError())
        throw std::runtime_error("not well-formed: " + xml.errorString().toStdString());
    return measures;
}

// Theory's tables, written as a musician learns them.
const std::string sharpOrder = "FCGDAEB";
// The sharps' order backwards. In both strings the first n letters are those that a signature of n
// signs alters: two flats alter B and E.
const std::string flatOrder = "BEADGCF";
// The tonics of the keys from seven flats to seven sharps.
const std::vector<std::string> majorTonics{"DOb", "SOLb", "REb", "LAb", "MIb", "SIb", "FA", "DO",
                                           "SOL", "RE",   "LA",  "MI",  "SI",  "FA#", "DO#"};
// The same index means the same signature in both lists: index 7, no sign at all, is DO major and
// LA minor.
const std::vector<std::string> minorTonics{"LAb", "MIb", "SIb", "FA", "DO", "SOL", "RE", "LA",
                                           "MI",  "SI",  "FA#", "DO#", "SOL#", "RE#", "LA#"};

// B with -1 gives SIb, the spelling of noteNames. An unknown letter or an alteration beyond two
// semitones throws.
std::string frenchName(const std::string& step, int alter)
{
    static const std::map<std::string, std::string> letters{{"C", "DO"}, {"D", "RE"}, {"E", "MI"}, {"F", "FA"},
                                                            {"G", "SOL"}, {"A", "LA"}, {"B", "SI"}};
    static const std::map<int, std::string> signs{{-2, "bb"}, {-1, "b"}, {0, ""}, {1, "#"}, {2, "x"}};
    return letters.at(step) + signs.at(alter);
}

int midiKey(const XmlNote& note)
{
    static const std::map<std::string, int> semitones{{"C", 0}, {"D", 2}, {"E", 4}, {"F", 5},
                                                      {"G", 7}, {"A", 9}, {"B", 11}};
    // C4 gives (4 + 1) * 12 + 0 = 60. The octave goes with the written letter, so C flat 4 is 59,
    // the key of B3.
    return (note.octave + 1) * 12 + semitones.at(note.step) + note.alter;
}

int accidentalValue(const std::string& accidental)
{
    static const std::map<std::string, int> values{
        {"flat-flat", -2}, {"flat", -1}, {"natural", 0}, {"sharp", 1}, {"double-sharp", 2}};
    return values.at(accidental);
}

// Ledger lines of a note on that clef: from the staff's bottom line (E4 or G2), in steps.
int ledgerLines(const XmlNote& note, const std::string& clefSign)
{
    const std::string letters = "CDEFGAB";
    // Counts letters, not semitones, because height on the staff ignores alterations. The string
    // begins at C, where the octave number changes.
    const int fromC0 = note.octave * 7 + static_cast<int>(letters.find(note.step));
    const int step = fromC0 - (clefSign == "G" ? 4 * 7 + 2 : 2 * 7 + 4);
    // Steps 0 to 8 lie on the staff, and -1 and 9 touch it without a ledger line. C4 in the treble
    // clef is 28 - 30 = -2, one line; A5 is 40 - 30 = 10, also one.
    return step < 0 ? -step / 2 : step > 8 ? (step - 8) / 2 : 0;
}

// The scales in the order the worksheet gives them: kind by kind, easy then hard.
std::vector<std::pair<ScaleKind, int>> scalesAsked()
{
    std::vector<std::pair<ScaleKind, int>> scales;
    for (const ScaleKind kind : allScaleKinds)
        for (const bool hard : {false, true})
            for (int drawn = 1; drawn <= (hard ? hardCycleLength : easyCycleLength); ++drawn)
                scales.emplace_back(kind, tonicIndexFor(kind, hard, drawn));
    return scales;
}

// The answer key of all 60 scales, read back as a musician reads it (the key
// signature and accidentals), holds the exercise's answers in either clef and
// either form, in a measure each, with clef, key and name.
TEST(MusicXmlAnswerKey, EveryScaleReadsBackAsTheExerciseAnswers)
{
    for (const char* clef : {"sol", "fa"}) {
        for (const bool keySignature : {false, true}) {
            SCOPED_TRACE(std::string(clef) + (keySignature ? ", armure" : ", altérations"));
            std::mt19937 random;
            const WorksheetReading reading = worksheetFromRequest({"toutes", "tous", clef, "", keySignature}, random);
            ASSERT_TRUE(reading.worksheet.has_value());
            const std::vector<XmlMeasure> measures = readMeasures(musicXmlAnswerKey(*reading.worksheet));
            const std::vector<std::pair<ScaleKind, int>> asked = scalesAsked();
            ASSERT_EQ(measures.size(), asked.size());
            for (std::size_t index = 0; index < asked.size(); ++index) {
                const auto [kind, tonicIndex] = asked[index];
                const XmlMeasure& measure = measures[index];
                const std::string tonic(noteNames[static_cast<std::size_t>(tonicIndex)]);
                SCOPED_TRACE(tonic + " " + std::string(scaleKey(kind)));
                EXPECT_EQ(measure.clefSign, std::string(clef) == "sol" ? "G" : "F");
                EXPECT_EQ(measure.clefLine, std::string(clef) == "sol" ? 2 : 4);
                EXPECT_EQ(measure.words.rfind("Gamme de ", 0), 0u) << measure.words;
                if (keySignature) {
                    const auto& tonics = kind == ScaleKind::Major ? majorTonics : minorTonics;
                    // Stops here when the index below would leave the 15 tonics: fifths from -7 to
                    // 7 become 0 to 14, so -3 gives index 4, MIb major or DO minor.
                    ASSERT_LE(std::abs(measure.fifths), 7);
                    EXPECT_EQ(tonics[static_cast<std::size_t>(measure.fifths + 7)], tonic);
                    EXPECT_EQ(measure.mode, kind == ScaleKind::Major ? "major" : "minor");
                } else {
                    // With no signature every alteration has to be printed, since fromSignature is
                    // then 0 for each note below.
                    EXPECT_EQ(measure.fifths, 0);
                }
                ASSERT_EQ(measure.notes.size(), static_cast<std::size_t>(lastDegree));
                // Made anew for each measure, as an accidental ends at the bar line, and keyed by
                // letter and octave because it does not reach the same letter in another octave.
                std::map<std::pair<std::string, int>, int> inForce;
                for (const XmlNote& note : measure.notes) {
                    const std::string& order = measure.fifths > 0 ? sharpOrder : flatOrder;
                    // With fifths at 2, F and C stand at positions 0 and 1 and are signed, while G
                    // at 2 is not. With 0 nothing is, so the choice of order does not matter then.
                    const bool signed_ = order.find(note.step) < static_cast<std::size_t>(std::abs(measure.fifths));
                    const int fromSignature = signed_ ? (measure.fifths > 0 ? 1 : -1) : 0;
                    const auto place = std::make_pair(note.step, note.octave);
                    // Must come before the lookup, since a sign already counts for its own note. A
                    // natural is stored as 0, which differs from no entry: it cancels the
                    // signature.
                    if (!note.accidental.empty())
                        inForce[place] = accidentalValue(note.accidental);
                    const int shown = inForce.contains(place) ? inForce[place] : fromSignature;
                    EXPECT_EQ(shown, note.alter) << note.step << note.octave << " reads otherwise than it sounds";
                    EXPECT_LE(ledgerLines(note, measure.clefSign), 2) << note.step << note.octave;
                }
                const XmlNote& first = measure.notes.front();
                const int tonicKey = pitchOfIndex(tonicIndex);
                EXPECT_EQ(frenchName(first.step, first.alter), tonic);
                // The worksheet may choose another octave than the exercise, but the tonic must be
                // the same key within the octave.
                EXPECT_EQ((midiKey(first) - tonicKey) % 12, 0);
                for (int degree = firstAnsweredDegree; degree <= lastDegree; ++degree) {
                    const XmlNote& note = measure.notes[static_cast<std::size_t>(degree - 1)];
                    EXPECT_EQ(frenchName(note.step, note.alter),
                              noteNames[static_cast<std::size_t>(expectedName(tonicIndex, kind, degree))])
                        << "degré " << degree;
                    // Compares distances from the tonic, so the octave chosen does not matter. The
                    // name is checked as well because FA# and SOLb share a key.
                    EXPECT_EQ(midiKey(note) - midiKey(first), expectedKey(tonicKey, kind, degree) - tonicKey)
                        << "degré " << degree;
                }
            }
        }
    }
}

} // namespace
} // namespace solvane
