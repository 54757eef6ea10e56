// SPDX-License-Identifier: GPL-3.0-or-later
// How exactly notes keep their lengths on the real clock: the gap between
// each note's on and off as the port receives them, against the length asked
// for; the delay from a playNote call to its note on; and the spacing of the
// notes of a played scale.
//
// Usage: midi_timing_bench [notes per length]   (default 50, about 50 s)

#include "StampingOutputs.h"
#include "Summary.h"

#include "midi/MidiPlayer.h"
#include "midi/ShortMessage.h"
#include "platform/Clock.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using bench::microseconds;
using bench::SteadyTime;
using bench::Stamp;
using bench::StampingOutputs;
using bench::Summary;
using bench::summarise;

// Plays single notes and then whole scales through a real player, and turns the times at which the
// port got each message into errors in microseconds. Both parts share the stamp list in the
// outputs object: it is emptied before a playing call and read right after it, so the figures rely
// on all messages of that call having arrived when it returns. Positive errors mean too long,
// negative ones too short.
constexpr int defaultNotesPerLength = 50;
constexpr std::array<std::int32_t, 4> lengthsMs{50, 100, 300, 500};
constexpr int scaleRuns = 3;
constexpr std::int32_t scaleNoteMs = 300;
constexpr std::uint8_t note = 60;
constexpr std::uint8_t tonic = 60;

void printRow(const char* what, std::size_t count, const Summary& summary)
{
    // The column widths match those of the heading line printed in main; change both together.
    std::printf("%-34s %6zu %10.1f %10.1f %10.1f %10.1f\n", what, count, summary.median, summary.best,
                summary.ninetieth, summary.worst);
}

std::vector<Stamp> stampsOf(const std::vector<Stamp>& stamps, std::uint8_t status)
{
    std::vector<Stamp> chosen;
    for (const Stamp& stamp : stamps) {
        // Compares the whole status, channel bits included, and keeps the order of arrival, so
        // neighbours in the result are successive notes.
        if (solvane::statusOf(stamp.message) == status)
            chosen.push_back(stamp);
    }
    return chosen;
}

} // namespace

int main(int argc, char** argv)
{
    int notesPerLength = defaultNotesPerLength;
    if (argc > 1) {
        notesPerLength = std::atoi(argv[1]);
        // atoi gives 0 for text that is not a number, so this test turns that away too.
        if (notesPerLength < 1) {
            std::fprintf(stderr, "usage: %s [notes per length, at least 1]\n", argv[0]);
            return EXIT_FAILURE;
        }
    }

    solvane::RealClock clock;
    StampingOutputs outputs;
    solvane::MidiPlayer midi(clock, outputs, [](std::string_view) {});

    std::printf("Error of real note lengths and delays, in microseconds (%d notes per length)\n\n", notesPerLength);
    std::printf("%-34s %6s %10s %10s %10s %10s\n", "measure", "count", "median", "best", "90%", "worst");

    // Gathered over all the lengths: 4 lengths of 50 notes give 200 delays by default.
    std::vector<double> callToNoteOn;
    for (std::int32_t lengthMs : lengthsMs) {
        std::vector<double> lengthErrors;
        for (int i = 0; i < notesPerLength; ++i) {
            // Without this, front() below would still be the first note's on.
            outputs.stamps.clear();
            const SteadyTime called = std::chrono::steady_clock::now();
            midi.playNote(note, lengthMs);
            const std::vector<Stamp>& stamps = outputs.stamps;
            callToNoteOn.push_back(microseconds(called, stamps.front().time));
            // A 100 ms note whose off comes 100250 us after its on counts as +250.
            lengthErrors.push_back(microseconds(stamps.front().time, stamps.back().time) - lengthMs * 1000.0);
        }
        const std::string label = "length " + std::to_string(lengthMs) + " ms: real - asked";
        printRow(label.c_str(), lengthErrors.size(), summarise(lengthErrors));
    }
    printRow("playNote call to note on", callToNoteOn.size(), summarise(callToNoteOn));

    std::vector<double> spacingErrors;
    std::vector<double> scaleLengthErrors;
    for (int run = 0; run < scaleRuns; ++run) {
        outputs.stamps.clear();
        midi.playScale("maj", tonic, scaleNoteMs);
        const std::vector<Stamp> ons = stampsOf(outputs.stamps, solvane::noteOnStatus);
        const std::vector<Stamp> offs = stampsOf(outputs.stamps, solvane::noteOffStatus);
        // Starts at 1 because each spacing needs an earlier note: 8 note-ons give 7 spacings.
        for (std::size_t i = 1; i < ons.size(); ++i)
            spacingErrors.push_back(microseconds(ons[i - 1].time, ons[i].time) - scaleNoteMs * 1000.0);
        // The asked length follows from the notes that sounded: 8 * 300 ms is 2400000 us, up to
        // the last note's off.
        const double asked = static_cast<double>(ons.size()) * scaleNoteMs * 1000.0;
        scaleLengthErrors.push_back(microseconds(ons.front().time, offs.back().time) - asked);
    }
    // The 300 ms and 2.4 s in these labels are fixed text and do not follow scaleNoteMs.
    printRow("scale 300 ms: note-on spacing", spacingErrors.size(), summarise(spacingErrors));
    printRow("scale 2.4 s: whole length", scaleLengthErrors.size(), summarise(scaleLengthErrors));

    midi.shutdown();
    return EXIT_SUCCESS;
}
