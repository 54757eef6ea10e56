// SPDX-License-Identifier: GPL-3.0-or-later
#include "music/KeySignature.h"

#include <gtest/gtest.h>

#include <string>

namespace solvane {
namespace {

using enum Letter;
using enum Alteration;

// Key signatures as the theory books give them, with their signs in the
// order they are written.
TEST(KeySignature, EachKeyHasTheSignsOfTheTheoryBooks)
{
    // A positive fifths counts sharps and a negative one counts flats; signs holds the French
    // names parted by single spaces, empty when there are none.
    struct Row {
        ScaleKind kind;
        NoteName tonic;
        int fifths;
        const char* signs;
    };
    // Both ends, seven sharps and seven flats, appear in major and in minor. Raised degrees don't
    // alter a minor key's signature: D ascending melodic minor still has only SIb.
    const Row rows[] = {
        {ScaleKind::Major, {C, Natural}, 0, ""},
        {ScaleKind::Major, {G, Natural}, 1, "FA#"},
        {ScaleKind::Major, {E, Natural}, 4, "FA# DO# SOL# RE#"},
        {ScaleKind::Major, {C, Sharp}, 7, "FA# DO# SOL# RE# LA# MI# SI#"},
        {ScaleKind::Major, {F, Natural}, -1, "SIb"},
        {ScaleKind::Major, {A, Flat}, -4, "SIb MIb LAb REb"},
        {ScaleKind::Major, {C, Flat}, -7, "SIb MIb LAb REb SOLb DOb FAb"},
        {ScaleKind::HarmonicMinor, {A, Natural}, 0, ""},
        {ScaleKind::HarmonicMinor, {F, Sharp}, 3, "FA# DO# SOL#"},
        {ScaleKind::HarmonicMinor, {A, Sharp}, 7, "FA# DO# SOL# RE# LA# MI# SI#"},
        {ScaleKind::MelodicMinorAscending, {D, Natural}, -1, "SIb"},
        {ScaleKind::MelodicMinorAscending, {G, Sharp}, 5, "FA# DO# SOL# RE# LA#"},
        {ScaleKind::MelodicMinorDescending, {C, Natural}, -3, "SIb MIb LAb"},
        {ScaleKind::MelodicMinorDescending, {A, Flat}, -7, "SIb MIb LAb REb SOLb DOb FAb"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(frenchWrittenName(row.tonic) + " " + std::to_string(storedNumber(row.kind)));
        const std::optional<KeySignature> signature = KeySignature::ofScale(row.kind, row.tonic);
        // The lines below dereference the optional, so a missing signature has to stop the test
        // here.
        ASSERT_TRUE(signature.has_value());
        EXPECT_EQ(signature->fifths(), row.fifths);
        // Joining the signs into one string checks their order as well as their presence.
        std::string signs;
        for (NoteName sign : signature->signs())
            signs.append(signs.empty() ? "" : " ").append(frenchWrittenName(sign));
        EXPECT_EQ(signs, row.signs);
        // Every note of a letter with a sign takes it; the others are natural.
        for (Letter letter : {C, D, E, F, G, A, B}) {
            // For a key without signs this picks Flat, which does no harm: nothing is found in the
            // empty list, so Natural is expected.
            const std::string withSign =
                frenchWrittenName({letter, row.fifths > 0 ? Sharp : Flat});
            // Spaces around both strings make only whole names match, the first and last included:
            // "FA#" becomes " FA# ", where " FA# " is found and " DO# " is not.
            const bool signed_ = (std::string(" ") + row.signs + " ").find(" " + withSign + " ") != std::string::npos;
            EXPECT_EQ(signature->alterationOf(letter), signed_ ? (row.fifths > 0 ? Sharp : Flat) : Natural)
                << frenchWrittenName({letter, Natural});
        }
    }
}

// Keys that would need more than seven signs have no signature.
TEST(KeySignature, KeysBeyondSevenSignsHaveNone)
{
    EXPECT_FALSE(KeySignature::ofScale(ScaleKind::Major, {F, Flat}).has_value());   // eight flats
    EXPECT_FALSE(KeySignature::ofScale(ScaleKind::Major, {G, Sharp}).has_value());  // eight sharps
    // A minor key has three flats more, or three sharps fewer, than the major key on its tonic: D
    // flat major has five flats, so D flat minor would need eight.
    EXPECT_FALSE(KeySignature::ofScale(ScaleKind::HarmonicMinor, {D, Flat}).has_value());
    // E sharp major would take eleven sharps; three fewer still leaves eight.
    EXPECT_FALSE(KeySignature::ofScale(ScaleKind::HarmonicMinor, {E, Sharp}).has_value());
    EXPECT_TRUE(KeySignature::ofScale(ScaleKind::HarmonicMinor, {D, Sharp}).has_value()); // six sharps
}

} // namespace
} // namespace solvane
