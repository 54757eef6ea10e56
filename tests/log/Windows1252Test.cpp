// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Windows1252.h"

#include <gtest/gtest.h>

namespace solvane {
namespace {

using namespace std::string_literals;

// Checks the conversion of UTF-8 text to Windows-1252 bytes. Rows cover characters the code page
// has, characters outside it and malformed UTF-8; the last two kinds are expected to become a
// question mark, with the text around them kept.
struct EncodingCase {
    const char* name;
    // A std::string rather than a char pointer, so that the row with a NUL in the middle keeps its
    // three bytes; a pointer would end at the "a".
    std::string utf8;
    std::string expected;
};

void PrintTo(const EncodingCase& row, std::ostream* out)
{
    *out << row.name;
}

class ToWindows1252 : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(ToWindows1252, Encodes)
{
    EXPECT_EQ(toWindows1252(GetParam().utf8), GetParam().expected);
}

// One question mark stands for a whole bad sequence, not for each byte: E2 82 cut short before A
// gives "?A", and the three bytes ED A0 80 give a single "?".
INSTANTIATE_TEST_SUITE_P(
    Texts, ToWindows1252,
    ::testing::Values(
        EncodingCase{"Ascii", "Questions: 2, Justes: 28", "Questions: 2, Justes: 28"},
        EncodingCase{"NulIsKept", "a\0b"s, "a\0b"s},
        EncodingCase{"Header", "Résultat des tests", "R\xE9sultat des tests"},
        EncodingCase{"Caption", "Gamme mineure (mélodique descendant)", "Gamme mineure (m\xE9lodique descendant)"},
        EncodingCase{"Latin1Range", "\u00A0àçÿ", "\xA0\xE0\xE7\xFF"},
        EncodingCase{"TypographicSigns", "€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ",
                     "\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8E\x91\x92\x93\x94\x95\x96\x97\x98\x99"
                     "\x9A\x9B\x9C\x9E\x9F"},
        EncodingCase{"C1ControlIsOutside", "a\u0081b", "a?b"},
        EncodingCase{"HanIsOutside", "中", "?"},
        EncodingCase{"FourByteIsOutside", "x\U0001F3B9y", "x?y"},
        EncodingCase{"LoneContinuation", "a\x80z", "a?z"},
        EncodingCase{"TruncatedAtEnd", "a\xC3", "a?"},
        EncodingCase{"TruncatedBeforeAscii", "\xE2\x82" "A", "?A"},
        EncodingCase{"Overlong", "\xC0\xAF", "?"},
        EncodingCase{"Surrogate", "\xED\xA0\x80", "?"},
        EncodingCase{"BeyondUnicode", "\xF4\x90\x80\x80", "?"},
        EncodingCase{"ByteThatStartsNothing", "\xFF" "a", "?a"}),
    [](const ::testing::TestParamInfo<EncodingCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace solvane
