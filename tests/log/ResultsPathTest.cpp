// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ResultsPath.h"

#include "LogTestSupport.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

namespace solvane {
namespace {

// Checks that the results folder and file hang from HOME, and from the home folder in the password
// entry when HOME is unset or empty. HOME is changed through a scoped object, which puts the old
// value back after each case.
TEST(ResultsPath, LiesInTheHomeFolder)
{
    const test::ScopedEnvironment home("HOME", "/home/eleve");

    EXPECT_EQ(resultsFolder().native(), "/home/eleve/Ardenza");
    EXPECT_EQ(resultsFile().native(), "/home/eleve/Ardenza/R\xC3\xA9sultats.txt");
}

TEST(ResultsPath, WithoutHomeUsesThePasswordEntry)
{
    const passwd* entry = ::getpwuid(::getuid());
    if (entry == nullptr || entry->pw_dir == nullptr) {
        GTEST_SKIP() << "this user has no password entry";
    }
    const std::string expected = std::string(entry->pw_dir) + "/Ardenza";
    // The cast gives both entries one type; a bare nullptr next to "" would not compile here.
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        SCOPED_TRACE(value == nullptr ? "HOME unset" : "HOME empty");
        const test::ScopedEnvironment home("HOME", value);
        EXPECT_EQ(resultsFolder(), std::filesystem::path(expected));
        EXPECT_EQ(resultsFile(), std::filesystem::path(expected) / "R\xC3\xA9sultats.txt");
    }
}

} // namespace
} // namespace solvane
