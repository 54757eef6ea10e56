// SPDX-License-Identifier: GPL-3.0-or-later
#include "worksheet/MusicXmlAnswerKey.h"

#include <QXmlStreamWriter>

namespace solvane {

namespace {

// Quarter notes are the unit of duration; a scale's measure holds its eight
// whole notes under a time signature that is not printed.
constexpr int divisionsPerQuarter = 1;
// One quarter lasts 1 division, so a whole note lasts 4 × 1 = 4. The notes' durations and the
// measure's length both derive from this value and must stay in step.
constexpr int wholeNoteDuration = 4 * divisionsPerQuarter;

// The size is passed along because a string view need not end with a null byte. The bytes are read
// as UTF-8, which keeps the accents of the French titles.
QString text(std::string_view value)
{
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// The letter's numeric value indexes the table, so the table must follow the enumeration's order,
// from C at 0 to B at 6.
QString stepOf(Letter letter)
{
    static constexpr std::array<char, lettersPerOctave> steps{'C', 'D', 'E', 'F', 'G', 'A', 'B'};
    return QString(QLatin1Char(steps[static_cast<std::size_t>(letter)]));
}

// These are MusicXML's own words for the signs, not texts to translate. Without a default case,
// the compiler can warn when an alteration is added and not handled here; the empty string is left
// for values outside the enumeration.
QString accidentalOf(Alteration alteration)
{
    switch (alteration) {
    case Alteration::DoubleFlat: return QStringLiteral("flat-flat");
    case Alteration::Flat: return QStringLiteral("flat");
    case Alteration::Natural: return QStringLiteral("natural");
    case Alteration::Sharp: return QStringLiteral("sharp");
    case Alteration::DoubleSharp: return QStringLiteral("double-sharp");
    }
    return {};
}

// Writes what changes at the start of a measure. The key comes with each scale, while the
// divisions, time and clef are written once and stay in force for the rest of the part. MusicXML
// fixes the order of these children: divisions, key, time, clef.
void writeAttributes(QXmlStreamWriter& xml, const Worksheet& worksheet, const WorksheetScale& scale, bool first)
{
    xml.writeStartElement(QStringLiteral("attributes"));
    if (first)
        xml.writeTextElement(QStringLiteral("divisions"), QString::number(divisionsPerQuarter));
    const std::optional<KeySignature> signature = keySignatureFor(worksheet, scale);
    xml.writeStartElement(QStringLiteral("key"));
    // MusicXML counts sharps as positive fifths and flats as negative ones. Without a signature, 0
    // is written and the mode is left out, since the scale's real key is not what the staff shows.
    xml.writeTextElement(QStringLiteral("fifths"), QString::number(signature ? signature->fifths() : 0));
    if (worksheet.form == ScaleForm::WithKeySignature)
        xml.writeTextElement(QStringLiteral("mode"),
                             isMinor(scale.kind) ? QStringLiteral("minor") : QStringLiteral("major"));
    xml.writeEndElement();
    if (first) {
        xml.writeStartElement(QStringLiteral("time"));
        xml.writeAttribute(QStringLiteral("print-object"), QStringLiteral("no"));
        // The beats are quarters: 8 notes × 4 = 32, hence a 32/4 measure that the eight whole
        // notes fill exactly. Hiding the time signature keeps this figure off the page.
        xml.writeTextElement(QStringLiteral("beats"), QString::number(degreesPerScale * wholeNoteDuration));
        xml.writeTextElement(QStringLiteral("beat-type"), QStringLiteral("4"));
        xml.writeEndElement();
        // One clef for the whole part: each scale's system starts with it.
        xml.writeStartElement(QStringLiteral("clef"));
        const bool treble = worksheet.clef == Clef::Treble;
        xml.writeTextElement(QStringLiteral("sign"), treble ? QStringLiteral("G") : QStringLiteral("F"));
        xml.writeTextElement(QStringLiteral("line"), treble ? QStringLiteral("2") : QStringLiteral("4"));
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

// Writes one scale as one measure. The number starts at 1, and that first measure is the one that
// carries the attributes shared by the whole part. An exception from worksheetNotes passes through
// to the caller.
void writeScale(QXmlStreamWriter& xml, const Worksheet& worksheet, const WorksheetScale& scale, int number)
{
    const std::array<SpelledNote, degreesPerScale> notes = worksheetNotes(worksheet, scale);
    // Holds one entry per note, at the same index as in the notes; an empty entry means that no
    // sign is printed. It is worked out for the whole scale at once, with the key signature taken
    // into account.
    const std::vector<std::optional<Alteration>> accidentals =
        accidentalsToWrite(keySignatureFor(worksheet, scale), notes);

    xml.writeStartElement(QStringLiteral("measure"));
    xml.writeAttribute(QStringLiteral("number"), QString::number(number));
    // The first measure opens the first system anyway, so only the later ones ask for a break.
    if (number > 1) {
        // Qt attaches the attributes that follow to this empty element, so new-system must be
        // written before any other element and needs no closing call.
        xml.writeEmptyElement(QStringLiteral("print"));
        xml.writeAttribute(QStringLiteral("new-system"), QStringLiteral("yes"));
    }
    writeAttributes(xml, worksheet, scale, number == 1);
    xml.writeStartElement(QStringLiteral("direction"));
    xml.writeAttribute(QStringLiteral("placement"), QStringLiteral("above"));
    xml.writeStartElement(QStringLiteral("direction-type"));
    xml.writeTextElement(QStringLiteral("words"), text(worksheetTitle(scale)));
    xml.writeEndElement();
    xml.writeEndElement();
    // Within a note, MusicXML expects pitch, duration, type and accidental in this order; programs
    // that check the score against its schema refuse another one.
    for (std::size_t index = 0; index < notes.size(); ++index) {
        const SpelledNote& note = notes[index];
        xml.writeStartElement(QStringLiteral("note"));
        xml.writeStartElement(QStringLiteral("pitch"));
        xml.writeTextElement(QStringLiteral("step"), stepOf(note.name.letter()));
        // The alter element gives the sounding pitch, so it follows the note's own alteration even
        // where the key signature already implies it. The accidental element further down is only
        // the printed sign, and the two must not be merged.
        if (note.name.alteration() != Alteration::Natural)
            xml.writeTextElement(QStringLiteral("alter"), QString::number(semitonesOf(note.name.alteration())));
        xml.writeTextElement(QStringLiteral("octave"), QString::number(note.octave));
        xml.writeEndElement();
        xml.writeTextElement(QStringLiteral("duration"), QString::number(wholeNoteDuration));
        xml.writeTextElement(QStringLiteral("type"), QStringLiteral("whole"));
        if (accidentals[index])
            xml.writeTextElement(QStringLiteral("accidental"), accidentalOf(*accidentals[index]));
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

} // namespace

// Builds the score in memory, header first and then one measure per scale. The writer appends to
// the byte array as it goes, and each start element needs its own end call, in reverse order of
// opening, or the later elements nest in the wrong parent.
QByteArray musicXmlAnswerKey(const Worksheet& worksheet)
{
    QByteArray document;
    QXmlStreamWriter xml(&document);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeDTD(QStringLiteral("<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
                                "\"http://www.musicxml.org/dtds/partwise.dtd\">"));
    xml.writeStartElement(QStringLiteral("score-partwise"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("4.0"));
    xml.writeStartElement(QStringLiteral("work"));
    xml.writeTextElement(QStringLiteral("work-title"), QStringLiteral("Gammes : corrigé"));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("identification"));
    xml.writeStartElement(QStringLiteral("encoding"));
    xml.writeTextElement(QStringLiteral("software"), QStringLiteral("solvane-progres"));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("part-list"));
    xml.writeStartElement(QStringLiteral("score-part"));
    // This identifier must equal the one on the part element below, which is how MusicXML links
    // the part's description to its music.
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("P1"));
    xml.writeTextElement(QStringLiteral("part-name"), QStringLiteral("Gammes"));
    // Notation programs give a part the sound of its instrument: a piano, as the exercise's keyboard.
    xml.writeStartElement(QStringLiteral("score-instrument"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("P1-I1"));
    xml.writeTextElement(QStringLiteral("instrument-name"), QStringLiteral("Piano"));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("midi-instrument"));
    // Repeats the identifier of the score-instrument above, so that the sound applies to that
    // instrument.
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("P1-I1"));
    // MusicXML counts MIDI programs from 1, so the first one is General MIDI's acoustic grand
    // piano.
    xml.writeTextElement(QStringLiteral("midi-program"), QStringLiteral("1"));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("part"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("P1"));
    int number = 0;
    for (const WorksheetScale& scale : worksheet.scales)
        writeScale(xml, worksheet, scale, ++number);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return document;
}

} // namespace solvane
