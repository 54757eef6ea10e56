// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercise/SaidNames.h"

#include <array>

namespace solvane {

namespace {

struct Sign {
    std::string_view written;
    std::string_view said;
};

// The longest signs first, so that "bb" is not read as "b".
constexpr std::array<Sign, 4> signs{{
    {"bb", " double bémol"},
    {"b", " bémol"},
    {"#", " dièse"},
    {"x", " double dièse"},
}};

// "SOL" before "SI": both begin with S.
constexpr std::array<std::string_view, 7> letterNames{"SOL", "FA", "DO", "RE", "LA", "MI", "SI"};

// Part of a word: a letter or digit, or any byte of a letter beyond ASCII.
bool inWord(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || byte >= 0x80;
}

// The length of the written name that begins the text, its letters and its
// sign, when it stands alone as a word; 0 otherwise.
std::size_t writtenNameAt(std::string_view text)
{
    for (const std::string_view letters : letterNames) {
        if (!text.starts_with(letters))
            continue;
        const std::string_view rest = text.substr(letters.size());
        for (const Sign& sign : signs) {
            if (!rest.starts_with(sign.written))
                continue;
            const std::size_t length = letters.size() + sign.written.size();
            if (length < text.size() && (inWord(text[length]) || text[length] == '#'))
                return 0;
            return length;
        }
        return 0;
    }
    return 0;
}

} // namespace

std::string noteNameAsSaid(std::string_view writtenName)
{
    for (const Sign& sign : signs) {
        if (writtenName.size() > sign.written.size() && writtenName.ends_with(sign.written))
            return std::string(writtenName.substr(0, writtenName.size() - sign.written.size())) + std::string(sign.said);
    }
    return std::string(writtenName);
}

std::string sentenceAsSaid(std::string_view written)
{
    std::string said;
    said.reserve(written.size() + written.size() / 2);
    std::size_t index = 0;
    while (index < written.size()) {
        const bool wordStart = index == 0 || !inWord(written[index - 1]);
        const std::size_t length = wordStart ? writtenNameAt(written.substr(index)) : 0;
        if (length > 0) {
            said += noteNameAsSaid(written.substr(index, length));
            index += length;
        } else {
            said += written[index];
            ++index;
        }
    }
    return said;
}

} // namespace solvane
