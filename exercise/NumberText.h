// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace solvane {

// Rounds a value to what a six-byte real holds: a 40-bit significand, ties
// away from zero.
[[nodiscard]] long double toSixByteReal(long double value);

// A real that rounds every value stored into it to six-byte precision.
class SixByteReal {
public:
    SixByteReal() = default;
    SixByteReal(long double value) : value_(toSixByteReal(value)) {} // NOLINT: stored like a plain real
    SixByteReal& operator=(long double value)
    {
        value_ = toSixByteReal(value);
        return *this;
    }
    [[nodiscard]] long double value() const { return value_; }

private:
    long double value_ = 0;
};

// The general number text: 15 significant digits, fixed-point, trailing zeros
// dropped, the given decimal separator.
[[nodiscard]] std::string generalNumberText(long double value, std::string_view decimalSeparator);

// The first `length` characters of a text (a cut, not a rounding).
[[nodiscard]] std::string firstCharacters(std::string_view text, std::size_t length);

// The mark as the panel and the results line show it: the first five
// characters of its general number text.
inline constexpr std::size_t markTextLength = 5;
[[nodiscard]] std::string markText(long double mark, std::string_view decimalSeparator);

} // namespace solvane
