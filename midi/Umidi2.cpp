#include "midi/Umidi2.h"

#include "platform/Clock.h"

#include <array>
#include <fstream>
#include <iostream>
#include <string>

namespace solvane {

namespace {

// Packed short messages: status byte, then first and second data byte.
constexpr std::uint32_t noteOnBase = 0x5F0090;       // note on, channel 1, velocity 95
constexpr std::uint32_t noteOffBase = 0x80;          // note off, channel 1, velocity 0
constexpr std::uint32_t allNotesOffBeforeChannel1 = 0x7BAF; // + channel: controller 123 on channel 1..16
constexpr std::uint32_t dataByteShift = 8;
constexpr std::uint8_t firstChannel = 1;
constexpr std::uint8_t lastChannel = 16;

constexpr std::int32_t noDeviceResult = -1;
constexpr std::int64_t microsecondsPerMillisecond = 1000;

// Scales are played as two-digit note numbers: tonic plus at most 12 must stay below 100.
constexpr std::uint8_t lowestTonic = 10;
constexpr std::uint8_t highestTonic = 87;

struct ScaleTemplate {
    std::string_view key;
    std::string_view offsets; // two-digit semitone offsets above the tonic
};

constexpr std::array<ScaleTemplate, 17> scaleTemplates{{
    {"maj", "0002040507091112"},
    {"harm", "0002030507081112"},
    {"asc", "0002030507091112"},
    {"desc", "0002030507081012"},
    {"tons", "00020406081012"},
    {"penta", "000204070912"},
    {"mre", "0002030507091012"},
    {"msol", "0002040507091012"},
    {"mfa", "0002040607091112"},
    {"mmi", "0001030507081012"},
    {"majh", "0002040507081112"},
    {"acou", "0002040607091012"},
    {"lim2", "000103040607091012"},
    {"lim3", "00020304060708101112"},
    {"lim4", "000102050607081112"},
    {"lim5", "00010506071112"},
    {"chrom", "00010203040506070809101112"},
}};

constexpr std::string_view successFigure = "8687888990";
constexpr std::int32_t successNoteMs = 50;
constexpr std::string_view failureFigure = "3433323130";
constexpr std::int32_t failureNoteMs = 100;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::uint32_t noteOn(std::uint8_t note)
{
    return noteOnBase + (std::uint32_t{note} << dataByteShift);
}

std::uint32_t noteOff(std::uint8_t note)
{
    return noteOffBase + (std::uint32_t{note} << dataByteShift);
}

std::int64_t lengthUs(std::int32_t milliseconds)
{
    // A negative length cannot be waited; the note is cut at once.
    return milliseconds > 0 ? milliseconds * microsecondsPerMillisecond : 0;
}

std::string_view templateFor(std::string_view key)
{
    for (const ScaleTemplate& scale : scaleTemplates) {
        if (scale.key == key)
            return scale.offsets;
    }
    return {};
}

} // namespace

TMidi::TMidi(Clock& clock, MidiOutputs& outputs, NoDeviceNotice noDeviceNotice, std::string tracePath)
    : clock_(clock)
    , outputs_(outputs)
    , tracePath_(std::move(tracePath))
{
    FOpenResult = OpenDevice(noDeviceNotice);
}

TMidi::~TMidi()
{
    Shutdown();
}

std::int32_t TMidi::OpenDevice(const NoDeviceNotice& noDeviceNotice)
{
    if (outputs_.deviceCount() <= 0) {
        if (noDeviceNotice)
            noDeviceNotice(noDeviceMessage);
        return noDeviceResult;
    }
    MidiOutputs::Opened opened = outputs_.openMapper();
    FHandle = std::move(opened.port);
    // Silenced even when the open failed: the messages then go nowhere.
    for (std::uint8_t channel = firstChannel; channel <= lastChannel; ++channel)
        AllNotesOff(channel);
    return opened.result;
}

void TMidi::Shutdown()
{
    if (shutDown_)
        return;
    shutDown_ = true;
    for (std::uint8_t channel = firstChannel; channel <= lastChannel; ++channel)
        AllNotesOff(channel);
    if (FHandle) {
        FHandle->close();
        FHandle.reset();
    }
}

void TMidi::SendShort(std::uint32_t message)
{
    // A message the output refuses is dropped without a word, like every
    // other MIDI failure after start-up: the student simply hears nothing.
    if (FHandle)
        static_cast<void>(FHandle->send(message));

    if (tracePath_.empty())
        return;
    std::ofstream trace(tracePath_, std::ios::app);
    trace << clock_.elapsedMs() << ' ' << std::hex << message << '\n';
    trace.close();
    if (!trace) {
        std::cerr << "solvane: cannot write the MIDI trace file " << tracePath_ << "; tracing stops\n";
        tracePath_.clear();
    }
}

void TMidi::AllNotesOff(std::uint8_t channel)
{
    // Other values have no all-notes-off message: the packed formula would
    // make a different message.
    if (channel < firstChannel || channel > lastChannel)
        return;
    SendShort(allNotesOffBeforeChannel1 + channel);
}

void TMidi::PlayNote(std::uint8_t note, std::int32_t milliseconds)
{
    const std::int64_t startUs = clock_.elapsedUs();
    SendShort(noteOn(note));
    clock_.sleepUntilUs(startUs + lengthUs(milliseconds));
    SendShort(noteOff(note));
}

void TMidi::PlayMelody(std::string_view notes, std::int32_t milliseconds)
{
    const std::size_t pairs = notes.size() / 2;
    // Each note ends on a grid from the melody's start, so that the lateness
    // of one wait is not added to the notes after it.
    std::int64_t deadlineUs = clock_.elapsedUs();
    for (std::size_t i = 0; i < pairs; ++i) {
        const char tens = notes[2 * i];
        const char units = notes[2 * i + 1];
        if (!isDigit(tens) || !isDigit(units))
            continue;
        const auto note = static_cast<std::uint8_t>((tens - '0') * 10 + (units - '0'));
        SendShort(noteOn(note));
        deadlineUs += lengthUs(milliseconds);
        clock_.sleepUntilUs(deadlineUs);
        SendShort(noteOff(note));
    }
}

void TMidi::PlayScale(std::string_view key, std::uint8_t tonic, std::int32_t milliseconds)
{
    if (tonic < lowestTonic || tonic > highestTonic)
        return;
    const std::string_view offsets = templateFor(key);
    std::string notes;
    for (std::size_t i = 0; i + 1 < offsets.size(); i += 2) {
        const int offset = (offsets[i] - '0') * 10 + (offsets[i + 1] - '0');
        notes += std::to_string(tonic + offset);
    }
    PlayMelody(notes, milliseconds);
}

void TMidi::PlaySuccess()
{
    PlayMelody(successFigure, successNoteMs);
}

void TMidi::PlayFailure()
{
    PlayMelody(failureFigure, failureNoteMs);
}

} // namespace solvane
