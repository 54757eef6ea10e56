// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "music/Notes.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace solvane {

// The music font's glyphs that a staff of scales needs.
enum class Glyph : std::uint8_t {
    TrebleClef,
    BassClef,
    DoubleFlat,
    Flat,
    Natural,
    Sharp,
    DoubleSharp,
    WholeNote,
};
inline constexpr std::size_t glyphCount = 8;

// The glyph's name and code point in the Standard Music Font Layout, which
// every SMuFL font and its metadata share.
struct SmuflGlyph {
    std::string_view name;
    char32_t codePoint;
};
[[nodiscard]] constexpr SmuflGlyph smuflGlyph(Glyph glyph)
{
    constexpr std::array<SmuflGlyph, glyphCount> glyphs{{
        {"gClef", 0xE050},
        {"fClef", 0xE062},
        {"accidentalDoubleFlat", 0xE264},
        {"accidentalFlat", 0xE260},
        {"accidentalNatural", 0xE261},
        {"accidentalSharp", 0xE262},
        {"accidentalDoubleSharp", 0xE263},
        {"noteheadWhole", 0xE0A2},
    }};
    return glyphs[static_cast<std::size_t>(glyph)];
}

// The accidental that writes an alteration.
[[nodiscard]] constexpr Glyph accidentalGlyph(Alteration alteration)
{
    switch (alteration) {
    case Alteration::DoubleFlat: return Glyph::DoubleFlat;
    case Alteration::Flat: return Glyph::Flat;
    case Alteration::Natural: return Glyph::Natural;
    case Alteration::Sharp: return Glyph::Sharp;
    case Alteration::DoubleSharp: return Glyph::DoubleSharp;
    }
    return Glyph::Natural;
}

// A glyph's box around its origin, in staff spaces, upwards positive: what
// a SMuFL font's metadata gives as its south-west and north-east corners.
struct GlyphBox {
    double left = 0;
    double bottom = 0;
    double right = 0;
    double top = 0;
};

// What the layout needs of the font, in staff spaces (one em is four).
struct GlyphMetrics {
    std::array<GlyphBox, glyphCount> boxes{};
    double staffLineThickness = 0;
    double ledgerLineThickness = 0;
    // How far a ledger line reaches past its note on each side.
    double ledgerLineExtension = 0;

    [[nodiscard]] const GlyphBox& box(Glyph glyph) const { return boxes[static_cast<std::size_t>(glyph)]; }
};

} // namespace solvane
