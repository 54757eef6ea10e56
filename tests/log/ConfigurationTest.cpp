// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Configuration.h"

#include "LogTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace solvane {
namespace {

TEST(Configuration, ReadsTheKeyOfItsSectionOnly)
{
    struct Case {
        const char* name;
        const char* text;
        std::optional<std::string> expected;
    };
    // A missing key gives nullopt while a key with nothing after "=" gives an empty string, a
    // difference that configuredValue builds on. The value is split off at the first "=", so
    // "/a=b" stays whole. An unclosed header opens no section, which leaves the key below it
    // outside "classe".
    const Case cases[] = {
        {"plain", "[classe]\ndossier=/srv/classe\n", "/srv/classe"},
        {"blanks and CR LF", "  [ classe ]  \r\n  dossier =  /srv/classe  \r\n", "/srv/classe"},
        {"other section", "[son]\ndossier=/srv/classe\n", std::nullopt},
        {"key before any section", "dossier=/srv/classe\n[classe]\n", std::nullopt},
        {"section closed by the next", "[classe]\n[son]\ndossier=/x\n", std::nullopt},
        {"comments", "[classe]\n# dossier=/a\n; dossier=/b\ndossier=/c\n", "/c"},
        {"first of two", "[classe]\ndossier=/a\ndossier=/b\n", "/a"},
        {"empty value", "[classe]\ndossier=\n", ""},
        {"equals sign in the value", "[classe]\ndossier=/a=b\n", "/a=b"},
        {"key that only starts alike", "[classe]\ndossiers=/a\n", std::nullopt},
        {"no final newline", "[classe]\ndossier=/a", "/a"},
        {"unclosed section header", "[classe\ndossier=/a\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(settingInText(c.text, "classe", "dossier"), c.expected);
    }
}

class ConfigurationFilesTest : public ::testing::Test {
protected:
    void write(const std::filesystem::path& folder, const std::string& text)
    {
        std::filesystem::create_directories(folder / "solvane");
        // Opening the stream empties an older file, and the temporary closes at the end of the
        // statement, so the text is on disk before the next lookup.
        std::ofstream(folder / "solvane" / "solvane.conf") << text;
    }

    // Members are built in the order declared: the folder first, then the paths under it, then the
    // variables that take those paths. Moving a variable above its path would read an unbuilt
    // member.
    test::TemporaryFolder root;
    std::filesystem::path user = root.path() / "user";
    std::filesystem::path machine = root.path() / "machine";
    std::filesystem::path second = root.path() / "second";
    test::ScopedEnvironment configHome{"XDG_CONFIG_HOME", user.c_str()};
    // The relative entry sits between two absolute ones to show that it is passed over without
    // ending the list.
    test::ScopedEnvironment configDirs{"XDG_CONFIG_DIRS", (machine.native() + ":relative:" + second.native()).c_str()};
    // Keeps a value from the surrounding environment out of the lookups.
    test::ScopedEnvironment variable{"SOLVANE_ESSAI", nullptr};
    SettingName name{"classe", "dossier", "SOLVANE_ESSAI"};
};

TEST_F(ConfigurationFilesTest, ListsTheUserFileFirstThenTheMachinesAbsoluteFolders)
{
    const std::vector<std::filesystem::path> expected = {user / "solvane" / "solvane.conf",
                                                         machine / "solvane" / "solvane.conf",
                                                         second / "solvane" / "solvane.conf"};
    EXPECT_EQ(configurationFiles(), expected);
}

// Sources are added from the weakest to the strongest and the earlier ones stay in place, so each
// new answer shows that one source wins over those before it.
TEST_F(ConfigurationFilesTest, EnvironmentThenUserThenMachine)
{
    EXPECT_EQ(configuredValue(name), std::nullopt);

    write(second, "[classe]\ndossier=/from/second\n");
    EXPECT_EQ(configuredValue(name), "/from/second");

    write(machine, "[classe]\ndossier=/from/machine\n");
    EXPECT_EQ(configuredValue(name), "/from/machine");

    write(user, "[son]\nsortie=piano\n");
    EXPECT_EQ(configuredValue(name), "/from/machine") << "a user file without the key decides nothing";

    write(user, "[classe]\ndossier=/from/user\n");
    EXPECT_EQ(configuredValue(name), "/from/user");

    {
        // The block ends this setting before the next one is made, so the empty value is tried on
        // its own.
        const test::ScopedEnvironment empty("SOLVANE_ESSAI", "");
        EXPECT_EQ(configuredValue(name), "/from/user") << "an empty variable is unset";
    }
    const test::ScopedEnvironment set("SOLVANE_ESSAI", "/from/environment");
    EXPECT_EQ(configuredValue(name), "/from/environment");
}

TEST_F(ConfigurationFilesTest, AnEmptyUserValueSwitchesOffTheMachines)
{
    write(machine, "[classe]\ndossier=/from/machine\n");
    write(user, "[classe]\ndossier=\n");
    // An empty value in the user's file ends the search and counts as no value. This differs from
    // a user file without the key, and from an empty variable, both of which let the search go on.
    EXPECT_EQ(configuredValue(name), std::nullopt);
}

TEST_F(ConfigurationFilesTest, DefaultsFollowTheBaseDirectoryRules)
{
    const test::ScopedEnvironment home("HOME", "/home/eleve");
    // Covers the fixture's absolute path for this test. A relative value counts as unset, so the
    // user's file is looked for under .config in HOME, and without XDG_CONFIG_DIRS the machine's
    // folder is /etc/xdg.
    const test::ScopedEnvironment relativeHome("XDG_CONFIG_HOME", "relative");
    const test::ScopedEnvironment noDirs("XDG_CONFIG_DIRS", nullptr);
    const std::vector<std::filesystem::path> expected = {"/home/eleve/.config/solvane/solvane.conf",
                                                         "/etc/xdg/solvane/solvane.conf"};
    EXPECT_EQ(configurationFiles(), expected);
}

} // namespace
} // namespace solvane
