// SPDX-License-Identifier: GPL-3.0-or-later
#include "engraving/MusicFont.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <fstream>

namespace solvane {
namespace {

const std::filesystem::path carriedFont{SOLVANE_MUSIC_FONT_SOURCE};

// The carried font loads; a folder without its metadata or its font file is
// refused with the reason.
TEST(MusicFont, LoadsTheCarriedFontAndRefusesAnIncompleteFolder)
{
    const auto loaded = loadMusicFont(carriedFont);
    ASSERT_TRUE(std::holds_alternative<MusicFont>(loaded)) << std::get<std::string>(loaded);
    EXPECT_EQ(std::get<MusicFont>(loaded).family, QStringLiteral("Bravura"));

    QTemporaryDir empty;
    const std::filesystem::path folder = empty.path().toStdString();
    const auto withoutMetadata = loadMusicFont(folder);
    ASSERT_TRUE(std::holds_alternative<std::string>(withoutMetadata));
    EXPECT_NE(std::get<std::string>(withoutMetadata).find("métriques de la police musicale"), std::string::npos);

    std::filesystem::copy_file(carriedFont / "metadata.json", folder / "metadata.json");
    std::ofstream(folder / "bravura.otf") << "not a font";
    const auto withoutFont = loadMusicFont(folder);
    ASSERT_TRUE(std::holds_alternative<std::string>(withoutFont));
    EXPECT_NE(std::get<std::string>(withoutFont).find("impossible de charger la police musicale"), std::string::npos);
}

// The painted staff has its five lines where the frame puts them, each note's
// head in ink at its line or space, and white between the lines elsewhere.
TEST(MusicFont, PaintsEachNoteOnItsLineOrSpace)
{
    const auto loaded = loadMusicFont(carriedFont);
    ASSERT_TRUE(std::holds_alternative<MusicFont>(loaded));
    const MusicFont& font = std::get<MusicFont>(loaded);
    using enum Letter;
    const SpelledNote notes[] = {
        {{C, Alteration::Natural}, 4}, {{G, Alteration::Natural}, 4}, {{A, Alteration::Natural}, 5}};
    const StaffLayout layout = engraveNotes(Clef::Treble, std::nullopt, notes, font.metrics);
    constexpr double space = 20;
    const StaffFrame frame{QPointF(10, 80), space, layout.width * space};
    QImage image(static_cast<int>(frame.width) + 20, 240, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        paintStaff(painter, layout, font, frame, Qt::black);
    }
    const auto inked = [&image](double x, double y) {
        return qGray(image.pixel(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)))) < 128;
    };
    const double bottomLine = frame.topLeft.y() + 4 * space;
    const double clear = frame.topLeft.x() + frame.width - space / 2; // right of every glyph
    for (int line = 0; line < 5; ++line) {
        EXPECT_TRUE(inked(clear, frame.topLeft.y() + line * space)) << "line " << line + 1;
        EXPECT_FALSE(inked(clear, frame.topLeft.y() + line * space + space / 2)) << "space " << line + 1;
    }
    // C4 on the ledger line below the staff, G4 on line 2, A5 on the ledger line above.
    const double expectedY[] = {bottomLine + space, bottomLine - space, frame.topLeft.y() - space};
    const GlyphBox& head = font.metrics.box(Glyph::WholeNote);
    for (std::size_t index = 0; index < layout.notes.size(); ++index) {
        const double left = frame.topLeft.x() + (layout.notes[index].head.x + head.left) * space;
        const double right = frame.topLeft.x() + (layout.notes[index].head.x + head.right) * space;
        // A whole note's outline at its left and right edges at its line's
        // height, and nothing three quarters of a space above or below it.
        const double y = expectedY[index];
        bool leftInk = false;
        bool rightInk = false;
        for (double x = left; x < left + space / 3; x += 1)
            leftInk = leftInk || inked(x, y);
        for (double x = right - space / 3; x < right; x += 1)
            rightInk = rightInk || inked(x, y);
        EXPECT_TRUE(leftInk && rightInk) << "note " << index + 1;
        const double middle = (left + right) / 2;
        EXPECT_FALSE(inked(middle, y - 0.75 * space)) << "ink above note " << index + 1;
        EXPECT_FALSE(inked(middle, y + 0.75 * space)) << "ink below note " << index + 1;
        EXPECT_FALSE(inked(left - space / 2, y - space / 4)) << "ink before note " << index + 1;
    }
}

} // namespace
} // namespace solvane
