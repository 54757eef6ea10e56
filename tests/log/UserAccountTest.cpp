// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/UserAccount.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <string>

namespace solvane {
namespace {

// Checks how a display name is drawn from the comment field and login of a password entry: the
// table covers the text rules with fixed entries, and the last test ties accountDisplayName to the
// entry of the running account.
struct EntryCase {
    const char* name;
    const char* comment;
    const char* login;
    const char* expected;
};

void PrintTo(const EntryCase& c, std::ostream* out)
{
    *out << c.name;
}

class DisplayNameFromEntry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(DisplayNameFromEntry, ReadsTheFullName)
{
    const EntryCase& c = GetParam();
    EXPECT_EQ(displayNameFromEntry(c.comment, c.login), c.expected);
}

// The name ends at the first comma, and an & stands for the login with a capital, so "& Dupont"
// with claire gives "Claire Dupont". When nothing but blanks is left, as in "  ,Salle 4", the
// login serves, unchanged.
INSTANTIATE_TEST_SUITE_P(
    Entries, DisplayNameFromEntry,
    ::testing::Values(EntryCase{"FullNameAlone", "Anne Martin", "amartin", "Anne Martin"},
                      EntryCase{"OfficeAndPhonesAfterCommas", "Anne Martin,Salle 12,0102,", "amartin", "Anne Martin"},
                      EntryCase{"AccentsKept", "H\xC3\xA9l\xC3\xA8ne No\xC3\xABl,,,", "hnoel",
                                "H\xC3\xA9l\xC3\xA8ne No\xC3\xABl"},
                      EntryCase{"AmpersandIsTheLoginCapitalised", "& Dupont", "claire", "Claire Dupont"},
                      EntryCase{"EmptyCommentGivesTheLogin", "", "eleve3", "eleve3"},
                      EntryCase{"OnlyCommasGivesTheLogin", ",,,", "eleve3", "eleve3"},
                      EntryCase{"BlankFullNameGivesTheLogin", "  ,Salle 4", "eleve3", "eleve3"}),
    [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

TEST(AccountDisplayName, IsThisAccountsEntry)
{
    const passwd* entry = ::getpwuid(::getuid());
    if (entry == nullptr)
        GTEST_SKIP() << "this account has no password entry";
    // A null comment field is passed as empty text, which gives the login.
    EXPECT_EQ(accountDisplayName(), displayNameFromEntry(entry->pw_gecos != nullptr ? entry->pw_gecos : "", entry->pw_name));
    EXPECT_FALSE(accountDisplayName().empty());
}

} // namespace
} // namespace solvane
