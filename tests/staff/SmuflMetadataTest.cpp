// SPDX-License-Identifier: GPL-3.0-or-later
#include "engraving/SmuflMetadata.h"

#include <gtest/gtest.h>

#include <QFile>

namespace solvane {
namespace {

QByteArray bravuraMetadata()
{
    QFile file(QStringLiteral(SOLVANE_MUSIC_FONT_SOURCE "/metadata.json"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the font's metadata");
    return file.readAll();
}

// The font carried with the program gives every glyph the staff draws, in
// staff spaces: a clef taller than the staff's four spaces, accidentals
// about three spaces tall, a whole note one space tall.
TEST(SmuflMetadata, TheCarriedFontGivesEveryGlyphTheStaffDraws)
{
    const auto read = readSmuflMetadata(bravuraMetadata());
    ASSERT_TRUE(std::holds_alternative<GlyphMetrics>(read)) << std::get<std::string>(read);
    const GlyphMetrics& metrics = std::get<GlyphMetrics>(read);
    EXPECT_GT(metrics.box(Glyph::TrebleClef).top - metrics.box(Glyph::TrebleClef).bottom, 4.0);
    EXPECT_NEAR(metrics.box(Glyph::WholeNote).top - metrics.box(Glyph::WholeNote).bottom, 1.0, 0.1);
    for (const Glyph sign : {Glyph::Flat, Glyph::Natural, Glyph::Sharp})
        EXPECT_NEAR(metrics.box(sign).top - metrics.box(sign).bottom, 2.6, 0.3) << smuflGlyph(sign).name;
    EXPECT_GT(metrics.ledgerLineExtension, 0.0);
    EXPECT_GT(metrics.staffLineThickness, 0.0);
}

// Metadata that lacks what the staff needs is refused with its reason.
TEST(SmuflMetadata, IncompleteMetadataIsRefusedWithItsReason)
{
    const QByteArray bravura = bravuraMetadata();
    struct Row {
        const char* what;
        QByteArray json;
        const char* reason;
    };
    QByteArray withoutSharp = bravura;
    withoutSharp.replace("\"accidentalSharp\":", "\"accidentalSharpX\":");
    QByteArray withoutLedger = bravura;
    withoutLedger.replace("\"legerLineExtension\":", "\"legerLineExtensionX\":");
    const Row rows[] = {
        {"not JSON", "{ glyphBBoxes", "pas du JSON lisible"},
        {"an array", "[]", "pas du JSON lisible"},
        {"no sharp", withoutSharp, "boîte du glyphe accidentalSharp"},
        {"no ledger extension", withoutLedger, "valeur legerLineExtension"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto read = readSmuflMetadata(row.json);
        ASSERT_TRUE(std::holds_alternative<std::string>(read));
        EXPECT_NE(std::get<std::string>(read).find(row.reason), std::string::npos) << std::get<std::string>(read);
    }
    const auto missing = readSmuflMetadataFile("/nonexistent/metadata.json");
    ASSERT_TRUE(std::holds_alternative<std::string>(missing));
    EXPECT_NE(std::get<std::string>(missing).find("/nonexistent/metadata.json"), std::string::npos);
}

} // namespace
} // namespace solvane
