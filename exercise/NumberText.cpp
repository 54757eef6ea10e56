// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercise/NumberText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace solvane {

namespace {

constexpr int significandBits = 40;
// Binary exponents (as frexp gives them, significand in [0.5, 1)) that the
// six-byte real's 8-bit exponent can hold: 2^-128 up to just below 2^127.
constexpr int lowestExponent = -127;
constexpr int highestExponent = 127;

constexpr int significantDigits = 15;
// Fixed-point notation holds decimal exponents (of the leading digit) from
// -5 (0.00001) up to 14 (15 digits before the separator).
constexpr int lowestFixedExponent = -5;
constexpr int highestFixedExponent = significantDigits - 1;

// The decimal digits of a finite non-zero magnitude, rounded to the
// significant digits, trailing zeros dropped, and the exponent of the first.
struct DecimalDigits {
    std::string digits;
    int exponent = 0;
};

DecimalDigits decimalDigits(long double magnitude)
{
    // "d.dddddddddddddde+NNNNN": room for 15 digits and any long double exponent.
    char buffer[40];
    const int length = std::snprintf(buffer, sizeof buffer, "%.*Le", significantDigits - 1, magnitude);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer)
        throw std::runtime_error("number text does not fit its buffer");
    DecimalDigits result;
    const char* cursor = buffer;
    // The C library writes the radix of the global locale, which the window
    // toolkit sets to the user's: keep the digits only.
    for (; *cursor != 'e'; ++cursor) {
        if (*cursor >= '0' && *cursor <= '9')
            result.digits.push_back(*cursor);
    }
    result.exponent = static_cast<int>(std::strtol(cursor + 1, nullptr, 10));
    while (result.digits.size() > 1 && result.digits.back() == '0')
        result.digits.pop_back();
    return result;
}

std::string fixedText(const DecimalDigits& number, std::string_view separator)
{
    const auto& digits = number.digits;
    if (number.exponent < 0)
        return "0" + std::string(separator) + std::string(static_cast<std::size_t>(-number.exponent - 1), '0')
               + digits;
    const auto integerDigits = static_cast<std::size_t>(number.exponent) + 1;
    if (digits.size() <= integerDigits)
        return digits + std::string(integerDigits - digits.size(), '0');
    return digits.substr(0, integerDigits) + std::string(separator) + digits.substr(integerDigits);
}

std::string scientificText(const DecimalDigits& number, std::string_view separator)
{
    std::string text = number.digits.substr(0, 1);
    if (number.digits.size() > 1)
        text += std::string(separator) + number.digits.substr(1);
    return text + "E" + std::to_string(number.exponent);
}

} // namespace

long double toSixByteReal(long double value)
{
    if (!std::isfinite(value))
        throw std::overflow_error("a six-byte real holds no infinity or NaN");
    if (value == 0)
        return 0;
    int exponent = 0;
    const long double fraction = std::frexp(value, &exponent);
    if (exponent < lowestExponent)
        return 0; // below the smallest six-byte real: stored as zero
    // Exact: the long double significand has room for all 40 bits and more.
    const long double scaled = std::ldexp(fraction, significandBits);
    const long double rounded = std::ldexp(std::round(scaled), exponent - significandBits);
    int roundedExponent = 0;
    static_cast<void>(std::frexp(rounded, &roundedExponent));
    if (roundedExponent > highestExponent)
        throw std::overflow_error("value too large for a six-byte real");
    return rounded;
}

std::string generalNumberText(long double value, std::string_view decimalSeparator)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    if (value == 0)
        return "0";
    const DecimalDigits number = decimalDigits(std::fabs(value));
    const bool fixed = number.exponent >= lowestFixedExponent && number.exponent <= highestFixedExponent;
    const std::string text = fixed ? fixedText(number, decimalSeparator) : scientificText(number, decimalSeparator);
    return value < 0 ? "-" + text : text;
}

std::string firstCharacters(std::string_view text, std::size_t length)
{
    // Counts UTF-8 characters, so that a multi-byte separator is never split.
    constexpr unsigned char continuationMask = 0xC0;
    constexpr unsigned char continuationBits = 0x80;
    std::size_t characters = 0;
    for (std::size_t byte = 0; byte < text.size(); ++byte) {
        const bool startsCharacter = (static_cast<unsigned char>(text[byte]) & continuationMask) != continuationBits;
        if (startsCharacter) {
            if (characters == length)
                return std::string(text.substr(0, byte));
            ++characters;
        }
    }
    return std::string(text);
}

std::string markText(long double mark, std::string_view decimalSeparator)
{
    return firstCharacters(generalNumberText(mark, decimalSeparator), markTextLength);
}

} // namespace solvane
