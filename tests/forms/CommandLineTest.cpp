// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace solvane {
namespace {

// Checks how command-line words become a CommandLine, and how that line then meets the items
// opened for exercise. Table rows go through read(), and the results are compared as an action
// with an optional kind and level, or as a mistake whose French message sits in the argument
// field. The last test hands parsed lines to notOpenedProblem and firstSeries together with an
// OpenedItems.
CommandLine read(std::vector<std::string_view> arguments)
{
    return readCommandLine(arguments);
}

TEST(CommandLine, KindAndLevelInAnyOrderWithOrWithoutRevision)
{
    struct Case {
        const char* name;
        std::vector<std::string_view> arguments;
        CommandLine::Action action;
        // Empty means the option was not given, which differs from a given value: for the level,
        // false is « facile » and an empty optional leaves the choice open.
        std::optional<ScaleKind> kind;
        std::optional<bool> hard;
    };
    using Action = CommandLine::Action;
    const Case cases[] = {
        {"nothing", {}, Action::exercise, {}, {}},
        {"kind", {"--gamme", "mineure-harmonique"}, Action::exercise, ScaleKind::HarmonicMinor, {}},
        {"level", {"--niveau", "difficile"}, Action::exercise, {}, true},
        {"both", {"--niveau", "facile", "--gamme", "mineure-melodique-descendante"}, Action::exercise, ScaleKind::MelodicMinorDescending, false},
        {"revision first", {"--revision", "--gamme", "majeure", "--niveau", "difficile"}, Action::revision, ScaleKind::Major, true},
        {"revision between", {"--gamme", "mineure-melodique-ascendante", "--revision"}, Action::revision, ScaleKind::MelodicMinorAscending, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandLine line = read(c.arguments);
        // On a mistake, argument holds the message, so printing it shows why a row was refused.
        EXPECT_EQ(line.action, c.action) << line.argument;
        EXPECT_EQ(line.scaleKind, c.kind);
        EXPECT_EQ(line.hardLevel, c.hard);
    }
}

TEST(CommandLine, MistakesAreSaidInFrench)
{
    struct Case {
        std::vector<std::string_view> arguments;
        const char* message;
    };
    // A repeated option is refused even when both values agree, as with « facile » twice. A stray
    // word such as « encore » is reported like an unknown option.
    const Case cases[] = {
        {{"--gamme"}, "--gamme demande un argument"},
        {{"--gamme", "mineure"}, "type de gamme inconnu : « mineure » (majeure, mineure-harmonique, "
                                 "mineure-melodique-ascendante ou mineure-melodique-descendante)"},
        {{"--niveau", "moyen"}, "niveau inconnu : « moyen » (facile ou difficile)"},
        {{"--niveau", "facile", "--niveau", "facile"}, "--niveau est donnée deux fois"},
        {{"--revision", "--revision"}, "--revision est donnée deux fois"},
        {{"--revision", "encore"}, "option inconnue : encore"},
        {{"--help", "--gamme"}, "--help ne prend pas d'argument"},
    };
    for (const auto& c : cases) {
        const CommandLine line = read(c.arguments);
        EXPECT_EQ(line.action, CommandLine::Action::mistake) << c.message;
        EXPECT_EQ(line.argument, std::string(c.message) + " (« solvane --help » donne les options)");
    }
}

TEST(CommandLine, AKindOrLevelNotOpenedIsRefusedAndTheOthersStartAsUsual)
{
    OpenedItems opened;
    // Flags stand in the order of the kinds, majeure first: here majeure is closed while harmonic
    // and descending minor are open. In levels, index 0 is facile and index 1 difficile.
    opened.kinds = {false, true, false, true};
    opened.levels = {false, true};
    EXPECT_EQ(notOpenedProblem(read({"--gamme", "majeure"}), opened),
              "la gamme « majeure » n'est pas ouverte (réglage [exercice] gammes= de solvane.conf, ou un devoir)");
    EXPECT_EQ(notOpenedProblem(read({"--niveau", "facile"}), opened),
              "le niveau « facile » n'est pas ouvert (réglage [exercice] niveaux= de solvane.conf, ou un devoir)");
    // An empty string means nothing stands in the way.
    EXPECT_EQ(notOpenedProblem(read({"--gamme", "mineure-melodique-descendante"}), opened), "");
    // The kind comes from the command line; no level was named and facile is closed, so the series
    // is hard.
    EXPECT_EQ(firstSeries(read({"--gamme", "mineure-melodique-descendante"}), opened), (SeriesChoice{ScaleKind::MelodicMinorDescending, true}));
    // With nothing named, the expected series takes the first open flag of each list: index 1 of
    // kinds, index 1 of levels.
    EXPECT_EQ(firstSeries(read({}), opened), (SeriesChoice{ScaleKind::HarmonicMinor, true}));
    EXPECT_EQ(notOpenedProblem(read({"--gamme", "majeure"}), OpenedItems::majorEasy()), "");
}

} // namespace
} // namespace solvane
