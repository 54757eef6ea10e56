// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/HistoryTime.h"

#include <array>
#include <cstdio>

namespace solvane {

namespace {

// "YYYY-MM-DDTHH:MM:SS.mmm"
constexpr std::size_t isoLength = 23;

// One number of the text: where its digits start, how many there are, the member of LocalDateTime
// they fill, and the lowest and highest values accepted.
struct Field {
    std::size_t offset;
    std::size_t width;
    int LocalDateTime::*member;
    int lowest;
    int highest;
};

constexpr std::array<Field, 7> isoFields{{
    {0, 4, &LocalDateTime::year, 1, 9999},
    {5, 2, &LocalDateTime::month, 1, 12},
    {8, 2, &LocalDateTime::day, 1, 31},
    {11, 2, &LocalDateTime::hour, 0, 23},
    {14, 2, &LocalDateTime::minute, 0, 59},
    {17, 2, &LocalDateTime::second, 0, 60}, // a leap second is a second of the day
    {20, 3, &LocalDateTime::millisecond, 0, 999},
}};

constexpr std::array<std::pair<std::size_t, char>, 6> isoSeparators{{
    {4, '-'}, {7, '-'}, {10, 'T'}, {13, ':'}, {16, ':'}, {19, '.'},
}};

} // namespace

std::string isoLocalTime(const LocalDateTime& time)
{
    // One char more than the text, for the null that snprintf writes at the end.
    std::array<char, isoLength + 1> text{};
    std::snprintf(text.data(), text.size(), "%04d-%02d-%02dT%02d:%02d:%02d.%03d", time.year, time.month, time.day,
                  time.hour, time.minute, time.second, time.millisecond);
    return text.data();
}

std::optional<LocalDateTime> parseIsoLocalTime(std::string_view text)
{
    // The exact length comes first: the fixed offsets below then index the text without further
    // bounds checks.
    if (text.size() != isoLength)
        return std::nullopt;
    for (const auto& [offset, separator] : isoSeparators) {
        if (text[offset] != separator)
            return std::nullopt;
    }
    // Digits read by hand: a class folder's files hold millions of these.
    LocalDateTime time;
    for (const Field& field : isoFields) {
        int value = 0;
        for (std::size_t at = field.offset; at < field.offset + field.width; ++at) {
            const char digit = text[at];
            if (digit < '0' || digit > '9')
                return std::nullopt;
            // "042" gives 0, then 4, then 42. With at most four digits, the value cannot overflow
            // an int.
            value = value * 10 + (digit - '0');
        }
        // Each field is held to its own range alone: month "13" or hour "24" makes the whole text
        // refused.
        if (value < field.lowest || value > field.highest)
            return std::nullopt;
        time.*field.member = value;
    }
    return time;
}

} // namespace solvane
