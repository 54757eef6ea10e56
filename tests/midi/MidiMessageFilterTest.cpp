// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/keyboard/MidiMessageFilter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

namespace solvane {
namespace {

using Event = std::vector<std::uint8_t>;

// One stream of bytes from a source and the note numbers that the filter must report for it, in
// order. An empty list of presses means that the callback must not run at all.
struct FilterCase {
    std::string_view name;
    std::vector<Event> events; // in the order a source sends them
    std::vector<int> presses;

    // GoogleTest finds this friend through the parameter's type and prints the row's name when a
    // check fails, instead of a dump of its members.
    friend void PrintTo(const FilterCase& row, std::ostream* out) { *out << row.name; }
};

class MidiMessageFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(MidiMessageFilterTest, OnlyNoteOnsWithAVelocityArePresses)
{
    // One filter reads the whole row, because a status may carry over to the next event: {0x90,
    // 60, 100} and then {62, 100} must give 60 and 62. A new filter for each row keeps that state
    // out of the next one.
    MidiMessageFilter filter;
    std::vector<int> presses;
    // One event may give several presses or none: {0x90, 60, 100, 62, 90, 64, 0} reports 60 and
    // 62, but not 64, whose velocity is 0.
    for (const Event& event : GetParam().events)
        filter.read(event, [&](int note) { presses.push_back(note); });
    EXPECT_EQ(presses, GetParam().presses);
}

// Several rows turn on what ends running status: after a note on, 0xF8 leaves it in force, so {64,
// 100} is a press, while 0xF0, 0xF2 and 0xF6 end it, so {62, 100} is dropped. The names become
// test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Messages, MidiMessageFilterTest,
    ::testing::Values(
        FilterCase{"NoteOnChannel1", {{0x90, 60, 100}}, {60}},
        FilterCase{"NoteOnChannel10", {{0x99, 36, 100}}, {36}},
        FilterCase{"NoteOnChannel16SoftestVelocity", {{0x9F, 64, 1}}, {64}},
        FilterCase{"NoteOnVelocity0IsARelease", {{0x90, 60, 0}}, {}},
        FilterCase{"NoteOff", {{0x80, 60, 64}}, {}},
        FilterCase{"Clock", {{0xF8}}, {}},
        FilterCase{"ActiveSensing", {{0xFE}}, {}},
        FilterCase{"StartStopContinueReset", {{0xFA}, {0xFC}, {0xFB}, {0xFF}}, {}},
        FilterCase{"ClockInsideANoteOn", {{0x90, 60, 0xF8, 100}}, {60}},
        FilterCase{"SustainPedal", {{0xB0, 64, 127}}, {}},
        FilterCase{"ControllerWhoseBytesLookLikeANote", {{0xB0, 60, 100}}, {}},
        FilterCase{"PolyphonicPressure", {{0xA0, 60, 100}}, {}},
        FilterCase{"ProgramChangeThenNoteOn", {{0xC0, 60}, {0x90, 62, 100}}, {62}},
        FilterCase{"ProgramChangeRunningStatus", {{0xC0, 60, 61, 62}}, {}},
        FilterCase{"ChannelPressure", {{0xD0, 100}}, {}},
        FilterCase{"PitchBend", {{0xE0, 0x00, 0x40}}, {}},
        FilterCase{"SystemExclusiveWithNoteLikeData", {{0xF0, 0x43, 0x10, 60, 100, 0xF7}}, {}},
        FilterCase{"DataAfterSystemExclusiveBelongsToNoMessage", {{0x90, 60, 100}, {0xF0, 0x7E, 0xF7}, {62, 100}}, {60}},
        FilterCase{"SongPositionEndsRunningStatus", {{0x90, 60, 100}, {0xF2, 0x10, 0x20}, {62, 100}}, {60}},
        FilterCase{"TuneRequestEndsRunningStatus", {{0x90, 60, 100}, {0xF6}, {62, 100}}, {60}},
        FilterCase{"RunningStatusInOneEvent", {{0x90, 60, 100, 62, 90, 64, 0}}, {60, 62}},
        FilterCase{"RunningStatusAcrossEvents", {{0x90, 60, 100}, {62, 100}}, {60, 62}},
        FilterCase{"RunningStatusSurvivesTheClock", {{0x90, 60, 100}, {0xF8}, {64, 100}}, {60, 64}},
        FilterCase{"RunningNoteOffStaysANoteOff", {{0x80, 60, 64, 62, 100}}, {}},
        FilterCase{"DataWithoutStatus", {{60, 100}}, {}},
        FilterCase{"CutNoteOnThenAnotherMessage", {{0x90, 60}, {0x80, 60, 0}}, {}},
        FilterCase{"DigitalPianoStream",
                   {{0xFE}, {0xF8}, {0x90, 60, 80}, {0xF8}, {0x90, 60, 0}, {0xFE}, {0xB0, 64, 127}, {0x90, 62, 69},
                    {0xF8}, {0x80, 62, 0}, {0xB0, 64, 0}},
                   {60, 62}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace solvane
