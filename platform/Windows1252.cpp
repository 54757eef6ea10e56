// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Windows1252.h"

#include <array>
#include <cstdint>

namespace solvane {

namespace {

// Converts UTF-8 to Windows-1252 one sequence at a time: toWindows1252() decodes and checks a
// sequence, then encode() finds the single byte for its code point. Malformed input and characters
// outside the set give a replacement byte, and decoding goes on. Each step takes at least one byte
// and adds exactly one, so the result is never longer than the input.
static constexpr char replacement = '?';
static constexpr char32_t lastCodePoint = 0x10FFFF;
static constexpr char32_t firstSurrogate = 0xD800;
static constexpr char32_t lastSurrogate = 0xDFFF;
static constexpr char32_t firstC1 = 0x80;
static constexpr char32_t lastLatin1 = 0xFF;

// The characters Windows-1252 puts at 0x80..0x9F; 0 where the set has none.
static constexpr std::array<char32_t, 32> upperControlRow = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char encode(char32_t codePoint)
{
    if (codePoint < firstC1) {
        return static_cast<char>(codePoint);
    }
    // The C1 controls are not characters of Windows-1252, which puts
    // typographic signs at those bytes instead.
    if (codePoint >= firstC1 + upperControlRow.size() && codePoint <= lastLatin1) {
        return static_cast<char>(codePoint);
    }
    // The slot number gives the byte: U+2019 is in slot 18 and becomes 0x92. The zeros that mark
    // empty slots cannot match, because code point 0 has already returned above.
    for (std::size_t slot = 0; slot < upperControlRow.size(); ++slot) {
        if (upperControlRow[slot] == codePoint) {
            return static_cast<char>(firstC1 + slot);
        }
    }
    return replacement;
}

struct SequenceStart {
    int length = 0;           // bytes in the sequence, 0 when the byte cannot start one
    char32_t bits = 0;        // the lead byte's share of the code point
    char32_t smallest = 0;    // below this the sequence is overlong
};

// The leading one bits of the byte tell the length, and the bits after them begin the code point:
// 0xE2 gives length 3 and bits 0x02. A stray continuation byte, or 0xF8 and above, gives length 0.
SequenceStart sequenceStart(std::uint8_t lead)
{
    if ((lead & 0xE0) == 0xC0) {
        return {2, static_cast<char32_t>(lead & 0x1F), 0x80};
    }
    if ((lead & 0xF0) == 0xE0) {
        return {3, static_cast<char32_t>(lead & 0x0F), 0x800};
    }
    if ((lead & 0xF8) == 0xF0) {
        return {4, static_cast<char32_t>(lead & 0x07), 0x10000};
    }
    return {};
}

bool isContinuation(std::uint8_t byte)
{
    return (byte & 0xC0) == 0x80;
}

} // namespace

std::string toWindows1252(std::string_view utf8)
{
    std::string bytes;
    bytes.reserve(utf8.size());
    std::size_t at = 0;
    while (at < utf8.size()) {
        const auto lead = static_cast<std::uint8_t>(utf8[at]);
        ++at;
        if (lead < 0x80) {
            bytes += static_cast<char>(lead);
            continue;
        }
        const SequenceStart start = sequenceStart(lead);
        if (start.length == 0) {
            bytes += replacement;
            continue;
        }
        char32_t codePoint = start.bits;
        bool whole = true;
        for (int taken = 1; taken < start.length; ++taken) {
            // The byte that breaks a sequence is not consumed, so it is read again as a start of
            // its own: 0xC3 followed by "A" gives "?A".
            if (at >= utf8.size() || !isContinuation(static_cast<std::uint8_t>(utf8[at]))) {
                whole = false;
                break;
            }
            // Each continuation byte adds six bits. For E2 82 AC the value goes from 0x02 to 0x82
            // to 0x20AC, the euro sign.
            codePoint = (codePoint << 6) | (static_cast<std::uint8_t>(utf8[at]) & 0x3F);
            ++at;
        }
        // Overlong forms are refused here: C0 80 decodes to 0, which is below the 0x80 that a
        // two-byte sequence must reach.
        const bool valid = whole && codePoint >= start.smallest && codePoint <= lastCodePoint
                           && (codePoint < firstSurrogate || codePoint > lastSurrogate);
        bytes += valid ? encode(codePoint) : replacement;
    }
    return bytes;
}

} // namespace solvane
