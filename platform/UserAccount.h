// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace solvane {

// How the user of this session is called: the full name that the password
// database keeps for the account when it has one, otherwise the login name;
// empty when neither is known.
[[nodiscard]] std::string accountDisplayName();

// The full name held in a password entry's comment field ("Anne Martin,Salle
// 12,,"): its first comma-separated part, with "&" standing for the login
// capitalised, as the finger and mail programs read it; the login when that
// part is blank.
[[nodiscard]] std::string displayNameFromEntry(std::string_view comment, std::string_view login);

} // namespace solvane
