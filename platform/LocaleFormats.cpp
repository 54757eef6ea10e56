#include "platform/LocaleFormats.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <langinfo.h>
#include <locale.h>
#include <system_error>

namespace solvane {

namespace {

// A format whose text is still empty at this size makes nothing (an AM/PM
// field of a locale that has none).
static constexpr std::size_t largestFormatted = 4096;
static constexpr std::size_t firstBufferSize = 64;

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
    parts.tm_isdst = -1;
    return parts;
}

std::string format(const std::string& pattern, const LocalDateTime& time, void* locale)
{
    if (pattern.empty()) {
        return {};
    }
    const std::tm parts = toParts(time);
    std::string text(firstBufferSize, '\0');
    while (text.size() <= largestFormatted) {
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
    if (!locale_) {
        locale_ = openLocale("C");
    }
    if (!locale_) {
        // Only a lack of memory keeps the C locale from being made.
        throw std::system_error(errno, std::generic_category(), "newlocale(\"C\")");
    }
    const auto handle = static_cast<locale_t>(locale_.get());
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

} // namespace solvane
