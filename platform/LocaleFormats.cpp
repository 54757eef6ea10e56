// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LocaleFormats.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <system_error>

#if defined(_WIN32)
#include "platform/WindowsText.h"
#include <windows.h>
#else
#include <langinfo.h>
#include <locale.h>
#endif

namespace solvane {

#if defined(_WIN32)

namespace {

// Longer than any date or time Windows formats.
constexpr std::size_t formattedSize = 256;

// "fr_FR.UTF-8" or "fr_FR@euro" is Windows' "fr-FR".
std::wstring windowsNameOf(std::string_view posixName)
{
    // Cuts the name at the encoding or modifier, whichever comes first: in "fr_FR.UTF-8" the dot
    // is at index 5, which leaves "fr_FR". Without either, the search gives npos and the whole
    // name is taken.
    const std::string_view language = posixName.substr(0, posixName.find_first_of(".@"));
    std::wstring name = windows::wideOf(language);
    for (wchar_t& c : name) {
        if (c == L'_')
            c = L'-';
    }
    return name;
}

SYSTEMTIME systemTimeOf(const LocalDateTime& time)
{
    // The fields not set below, day of the week and milliseconds, stay zero.
    SYSTEMTIME parts{};
    parts.wYear = static_cast<WORD>(time.year);
    parts.wMonth = static_cast<WORD>(time.month);
    parts.wDay = static_cast<WORD>(time.day);
    parts.wHour = static_cast<WORD>(time.hour);
    parts.wMinute = static_cast<WORD>(time.minute);
    parts.wSecond = static_cast<WORD>(time.second);
    return parts;
}

// Windows' texts end with a NUL, which the sizes count.
std::string textOf(const std::wstring& buffer, int size)
{
    // A size of 0 is a failed call and 1 is the NUL alone, so both give an empty text;
    // "31/12/2024" comes with size 11, of which 10 characters are converted.
    return size > 1 ? windows::utf8Of(std::wstring_view(buffer.data(), static_cast<std::size_t>(size - 1))) : "";
}

} // namespace

LocaleFormats::LocaleFormats(const char* localeName)
{
    std::wstring name(LOCALE_NAME_MAX_LENGTH, L'\0');
    // An empty name stands for the user's own locale, which Windows has to be asked for; the size
    // it returns counts the NUL, so "fr-FR" gives 6 and the name is cut to 5. A failed call leaves
    // the name empty.
    if (*localeName == '\0') {
        const int size = ::GetUserDefaultLocaleName(name.data(), static_cast<int>(name.size()));
        name.resize(size > 1 ? static_cast<std::size_t>(size - 1) : 0);
    } else {
        name = windowsNameOf(localeName);
    }
    // A name Windows does not know becomes the empty one here, so the calls that use
    // windowsLocale_ later need no check of their own.
    windowsLocale_ = !name.empty() && ::IsValidLocaleName(name.c_str()) ? name : std::wstring();
    std::wstring separator(LOCALE_NAME_MAX_LENGTH, L'\0');
    const int size =
        ::GetLocaleInfoEx(windowsLocale_.c_str(), LOCALE_SDECIMAL, separator.data(), static_cast<int>(separator.size()));
    // When the call fails, the separator keeps the "." of its declaration.
    if (size > 1)
        decimalSeparator_ = textOf(separator, size);
}

LocaleFormats LocaleFormats::user()
{
    return LocaleFormats("");
}

LocaleFormats LocaleFormats::named(const std::string& localeName)
{
    return LocaleFormats(localeName.c_str());
}

std::string LocaleFormats::shortDate(const LocalDateTime& time) const
{
    const SYSTEMTIME parts = systemTimeOf(time);
    std::wstring text(formattedSize, L'\0');
    const int size = ::GetDateFormatEx(windowsLocale_.c_str(), DATE_SHORTDATE, &parts, nullptr, text.data(),
                                       static_cast<int>(text.size()), nullptr);
    return textOf(text, size);
}

std::string LocaleFormats::longTime(const LocalDateTime& time) const
{
    const SYSTEMTIME parts = systemTimeOf(time);
    std::wstring text(formattedSize, L'\0');
    // With no flags and no picture the locale's own time format is used, seconds included.
    const int size =
        ::GetTimeFormatEx(windowsLocale_.c_str(), 0, &parts, nullptr, text.data(), static_cast<int>(text.size()));
    return textOf(text, size);
}

#else

namespace {

// A format whose text is still empty at this size makes nothing (an AM/PM
// field of a locale that has none).
static constexpr std::size_t largestFormatted = 4096;
// Doubled after each attempt that yields nothing: 64, 128 and so on up to 4096, seven attempts in
// all.
static constexpr std::size_t firstBufferSize = 64;

// Returns null when the system cannot make the locale. The deleter travels with the pointer, so
// copies of a LocaleFormats share one handle and the last to go frees it.
std::shared_ptr<void> openLocale(const char* name)
{
    const locale_t handle = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
    if (handle == static_cast<locale_t>(nullptr)) {
        return nullptr;
    }
    return {static_cast<void*>(handle), [](void* owned) { freelocale(static_cast<locale_t>(owned)); }};
}

std::tm toParts(const LocalDateTime& time)
{
    using namespace std::chrono;
    // strftime prints the weekday and the day of the year as it finds them and works out neither,
    // so both are derived from the date. For 1 March 2024, tm_year is 124, tm_mon 2, tm_wday 5 (a
    // Friday, Sunday being 0) and tm_yday 60, from 31 + 29 days counted from 0.
    const year_month_day date{year{time.year}, month{static_cast<unsigned>(time.month)},
                              day{static_cast<unsigned>(time.day)}};
    const sys_days days{date};
    std::tm parts{};
    parts.tm_year = time.year - 1900;
    parts.tm_mon = time.month - 1;
    parts.tm_mday = time.day;
    parts.tm_hour = time.hour;
    parts.tm_min = time.minute;
    parts.tm_sec = time.second;
    parts.tm_wday = static_cast<int>(weekday{days}.c_encoding());
    parts.tm_yday = static_cast<int>((days - sys_days{year{time.year} / January / 1}).count());
    // Negative means that it is not known whether summer time applies.
    parts.tm_isdst = -1;
    return parts;
}

std::string format(const std::string& pattern, const LocalDateTime& time, void* locale)
{
    // An empty pattern would make strftime_l return 0 at every size, so the loop is spared.
    if (pattern.empty()) {
        return {};
    }
    const std::tm parts = toParts(time);
    std::string text(firstBufferSize, '\0');
    while (text.size() <= largestFormatted) {
        // A return of 0 means either that the text did not fit or that it is empty, and the two
        // cannot be told apart; hence the retries with a limit. The length leaves out the NUL.
        const std::size_t length =
            strftime_l(text.data(), text.size(), pattern.c_str(), &parts, static_cast<locale_t>(locale));
        if (length > 0) {
            text.resize(length);
            return text;
        }
        text.resize(text.size() * 2);
    }
    return {};
}

} // namespace

LocaleFormats::LocaleFormats(const char* localeName)
    : locale_(openLocale(localeName))
{
    // An unknown name is no error: the formats are then those of the C locale.
    if (!locale_) {
        locale_ = openLocale("C");
    }
    if (!locale_) {
        // Only a lack of memory keeps the C locale from being made.
        throw std::system_error(errno, std::generic_category(), "newlocale(\"C\")");
    }
    const auto handle = static_cast<locale_t>(locale_.get());
    // The strings belong to the locale and are copied into the members, replacing their defaults.
    dateFormat_ = nl_langinfo_l(D_FMT, handle);
    timeFormat_ = nl_langinfo_l(T_FMT, handle);
    decimalSeparator_ = nl_langinfo_l(RADIXCHAR, handle);
}

LocaleFormats LocaleFormats::user()
{
    return LocaleFormats("");
}

LocaleFormats LocaleFormats::named(const std::string& localeName)
{
    return LocaleFormats(localeName.c_str());
}

std::string LocaleFormats::shortDate(const LocalDateTime& time) const
{
    return format(dateFormat_, time, locale_.get());
}

std::string LocaleFormats::longTime(const LocalDateTime& time) const
{
    return format(timeFormat_, time, locale_.get());
}

#endif

} // namespace solvane
