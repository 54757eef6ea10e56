// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: a student's file of the class folder, any bytes, read as the
// teacher's window reads it. Read whole or cut in two at any place (as a file
// that grew between two readings), the tally is the same; the tally kept in
// the cache comes back alike; and a cache of any bytes is either refused or
// read back to itself.
//
// Input layout: the first byte chooses the cut (byte × rest size / 0xFF), the
// rest is the file.

#include "classroom/ClassTally.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

static constexpr unsigned largestCutByte = 0xFF;
static constexpr solvane::CalendarDay today{2026, 12, 17};

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "class file fuzz: %s\n", what);
    std::abort();
}

// Reads as the window does: each piece after what the last one left.
solvane::StudentTally readInPieces(std::string_view first, std::string_view second)
{
    solvane::StudentTally tally;
    std::string carried(first);
    carried.erase(0, tally.read(carried));
    if (tally.error.empty()) {
        carried += second;
        static_cast<void>(tally.read(carried));
    }
    return tally;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view file(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t cut = file.size() * data[0] / largestCutByte;

    solvane::StudentTally whole;
    static_cast<void>(whole.read(file));
    const std::string wholeText = whole.toText();
    if (readInPieces(file.substr(0, cut), file.substr(cut)).toText() != wholeText)
        fail("a file read in two pieces sums up otherwise than read whole");
    if (whole.error.empty() && whole.bytesRead > file.size())
        fail("more bytes read than the file has");

    const auto kept = solvane::StudentTally::fromText(wholeText);
    if (!kept || kept->toText() != wholeText)
        fail("the tally kept in the cache does not come back alike");
    static_cast<void>(solvane::summarise(*kept, today));

    if (const auto cache = solvane::StudentTally::fromText(file)) {
        const std::string again = cache->toText();
        const auto reread = solvane::StudentTally::fromText(again);
        if (!reread || reread->toText() != again)
            fail("a cache read back is not written back alike");
        static_cast<void>(solvane::summarise(*cache, today));
    }
    return 0;
}
