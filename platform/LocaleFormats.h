// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Clock.h"

#include <memory>
#include <string>

namespace solvane {

// The user's short date and long time formats and decimal separator, read from
// the locale (LC_TIME, LC_NUMERIC) when made; on Windows, the regional settings'
// own, which Windows formats.
class LocaleFormats {
public:
    // The user's locale as the environment gives it.
    static LocaleFormats user();
    // A named locale ("C", "fr_FR.UTF-8"); falls back to "C" when unknown (on
    // Windows, to the invariant locale; "fr_FR" is taken as "fr-FR").
    static LocaleFormats named(const std::string& localeName);

    [[nodiscard]] std::string shortDate(const LocalDateTime& time) const;
    [[nodiscard]] std::string longTime(const LocalDateTime& time) const;
    [[nodiscard]] const std::string& decimalSeparator() const { return decimalSeparator_; }

private:
    explicit LocaleFormats(const char* localeName);

#if defined(_WIN32)
    std::wstring windowsLocale_; // empty: the invariant locale
    std::string decimalSeparator_ = ".";
#else
    std::string dateFormat_ = "%m/%d/%y";
    std::string timeFormat_ = "%H:%M:%S";
    std::string decimalSeparator_ = ".";
    // The locale itself (a locale_t), kept for the names of months, days and
    // AM/PM that a format may ask for.
    std::shared_ptr<void> locale_;
#endif
};

} // namespace solvane
