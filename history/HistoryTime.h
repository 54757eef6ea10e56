// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Clock.h"

#include <optional>
#include <string>
#include <string_view>

namespace solvane {

// ISO 8601 local time with milliseconds and no zone: "2024-03-14T10:15:42.123".
// Texts of this form sort in time order, which the history relies on.
[[nodiscard]] std::string isoLocalTime(const LocalDateTime& time);

// Reads that form back; nothing when the text is not exactly of it.
[[nodiscard]] std::optional<LocalDateTime> parseIsoLocalTime(std::string_view text);

} // namespace solvane
