// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/MidiPlayer.h"

#include "midi/ScaleTemplates.h"
#include "midi/ShortMessage.h"
#include "platform/Clock.h"

#include <chrono>
#include <iostream>
#include <vector>

namespace solvane {

namespace {

constexpr std::int32_t noDeviceResult = -1;
constexpr std::int64_t microsecondsPerMillisecond = 1000;

// Scales are played as two-digit note numbers: tonic plus at most 12 must stay below 100.
constexpr std::uint8_t lowestTonic = 10;
constexpr std::uint8_t highestTonic = 87;

constexpr std::array<std::uint8_t, 5> successFigure{86, 87, 88, 89, 90};
constexpr std::int32_t successNoteMs = 50;
constexpr std::array<std::uint8_t, 5> failureFigure{34, 33, 32, 31, 30};
constexpr std::int32_t failureNoteMs = 100;

std::int64_t lengthUs(std::int32_t milliseconds)
{
    // A negative length cannot be waited; the note is cut at once.
    return milliseconds > 0 ? milliseconds * microsecondsPerMillisecond : 0;
}

// Waits for a coming port and closes it.
void drop(ComingPort& port)
{
    if (port.valid())
        static_cast<void>(port.get()); // the port closes with what it is handed in
}

bool isReady(const ComingPort& port)
{
    return port.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

} // namespace

SwitchablePort::~SwitchablePort()
{
    close();
}

void SwitchablePort::settle()
{
    if (!coming_.valid())
        return;
    OpenedPort opened = coming_.get();
    port_ = std::move(opened.port);
    systemOutput_ = port_ ? std::move(opened.systemOutput) : std::string();
    // What the port refuses is dropped, as any refused message is.
    if (port_) {
        for (const ShortMessage message : waiting_)
            static_cast<void>(port_->send(message));
    }
    waiting_.clear();
}

const std::string& SwitchablePort::systemOutputInUse()
{
    if (nextNote_.port.valid())
        return nextNote_.systemOutput;
    settle();
    return systemOutput_;
}

void SwitchablePort::use(ComingPort port)
{
    if (closed_) {
        drop(port);
        return;
    }
    settle();
    port_.reset();
    systemOutput_.clear();
    coming_ = std::move(port);
}

bool SwitchablePort::send(ShortMessage message)
{
    if (closed_)
        return false;
    closeDiscardedThatAreReady();
    const bool note = startsSound(message);
    if (note && nextNote_.port.valid()) {
        // Still being made (the built-in synthesizer reads its SoundFont):
        // the note is lost rather than the caller held up.
        if (!isReady(nextNote_.port))
            return false;
        // The port in use closes once the new one is there.
        take(nextNote_);
    }
    if (coming_.valid()) {
        if (!note && !isReady(coming_)) {
            waiting_.push_back(message);
            return true;
        }
        settle();
    }
    return port_ != nullptr && port_->send(message);
}

void SwitchablePort::take(Switch& next)
{
    use(std::move(next.port));
    next.systemOutput.clear();
}

void SwitchablePort::switchAtNextNote(ComingPort port, std::string systemOutput)
{
    replaceSwitch(nextNote_, {std::move(port), std::move(systemOutput)});
}

void SwitchablePort::switchAtNextQuestion(ComingPort port, std::string systemOutput)
{
    replaceSwitch(nextQuestion_, {std::move(port), std::move(systemOutput)});
}

void SwitchablePort::replaceSwitch(Switch& waiting, Switch next)
{
    discard(waiting);
    if (closed_)
        drop(next.port);
    else
        waiting = std::move(next);
}

void SwitchablePort::cancelSwitchAtNextQuestion()
{
    discard(nextQuestion_);
}

void SwitchablePort::discard(Switch& waiting)
{
    waiting.systemOutput.clear();
    if (!waiting.port.valid())
        return;
    if (isReady(waiting.port))
        drop(waiting.port);
    else
        discarded_.push_back(std::move(waiting.port));
}

void SwitchablePort::closeDiscardedThatAreReady()
{
    std::erase_if(discarded_, [](ComingPort& port) {
        if (!isReady(port))
            return false;
        drop(port);
        return true;
    });
}

void SwitchablePort::questionStarts()
{
    closeDiscardedThatAreReady();
    if (nextNote_.port.valid() && isReady(nextNote_.port))
        take(nextNote_);
    if (nextQuestion_.port.valid()) {
        discard(nextNote_);
        take(nextQuestion_);
    }
}

void SwitchablePort::close()
{
    if (closed_)
        return;
    closed_ = true;
    settle();
    port_.reset();
    drop(nextQuestion_.port);
    drop(nextNote_.port);
    for (ComingPort& port : discarded_)
        drop(port);
    discarded_.clear();
}

MidiPlayer::MidiPlayer(Clock& clock, MidiOutputs& outputs, NoDeviceNotice noDeviceNotice, const std::string& tracePath)
    : clock_(clock)
    , outputs_(outputs)
    , tracePath_(tracePath)
{
    if (!tracePath_.empty()) {
        traceFile_.open(tracePath_, std::ios::app);
        if (!traceFile_)
            std::cerr << "solvane : impossible d'ouvrir le fichier de trace MIDI « " << tracePath_ << " » ; aucune trace n'est tenue\n";
    }
    openResult_ = openDevice(noDeviceNotice);
}

MidiPlayer::~MidiPlayer()
{
    shutdown();
}

std::int32_t MidiPlayer::openDevice(const NoDeviceNotice& noDeviceNotice)
{
    if (outputs_.deviceCount() <= 0) {
        if (noDeviceNotice)
            noDeviceNotice(noDeviceMessage);
        return noDeviceResult;
    }
    MidiOutputs::FirstPort opened = outputs_.openFirst();
    port_.use(std::move(opened.port));
    // Silenced even when the open failed: the messages then go nowhere.
    for (std::uint8_t channel = firstChannel; channel <= lastChannel; ++channel)
        allNotesOff(channel);
    return opened.result;
}

void MidiPlayer::shutdown()
{
    if (shutDown_)
        return;
    shutDown_ = true;
    for (std::uint8_t channel = firstChannel; channel <= lastChannel; ++channel)
        allNotesOff(channel);
    port_.close();
}

void MidiPlayer::sendShort(ShortMessage message)
{
    // A message the output refuses is dropped without a word, like every
    // other MIDI failure after start-up: the student simply hears nothing.
    static_cast<void>(port_.send(message));
    trace(message);
}

void MidiPlayer::trace(ShortMessage message)
{
    if (!traceFile_.is_open())
        return;
    // Flushed line by line, so that the trace is whole should the program be killed.
    traceFile_ << clock_.elapsedMs() << ' ' << std::hex << message << std::dec << '\n' << std::flush;
    if (!traceFile_) {
        std::cerr << "solvane : impossible d'écrire le fichier de trace MIDI « " << tracePath_ << " » ; la trace s'arrête\n";
        traceFile_.close();
    }
}

void MidiPlayer::allNotesOff(std::uint8_t channel)
{
    // Other values have no all-notes-off message: the packed formula would
    // make a different message.
    if (channel < firstChannel || channel > lastChannel)
        return;
    sendShort(allNotesOffMessage(channel));
}

void MidiPlayer::playNote(std::uint8_t note, std::int32_t milliseconds)
{
    sendShort(noteOnMessage(note));
    clock_.sleepUntilUs(clock_.elapsedUs() + lengthUs(milliseconds));
    sendShort(noteOffMessage(note));
}

void MidiPlayer::playMelody(std::span<const std::uint8_t> notes, std::int32_t milliseconds)
{
    // Each note ends on a grid from the first note on, so that the lateness
    // of one wait is not added to the notes after it.
    std::int64_t deadlineUs = 0;
    bool first = true;
    for (const std::uint8_t note : notes) {
        sendShort(noteOnMessage(note));
        if (first) {
            deadlineUs = clock_.elapsedUs();
            first = false;
        }
        deadlineUs += lengthUs(milliseconds);
        clock_.sleepUntilUs(deadlineUs);
        sendShort(noteOffMessage(note));
    }
}

void MidiPlayer::playScale(std::string_view key, std::uint8_t tonic, std::int32_t milliseconds)
{
    if (tonic < lowestTonic || tonic > highestTonic)
        return;
    std::vector<std::uint8_t> notes;
    for (const std::uint8_t offset : scaleOffsets(key))
        notes.push_back(static_cast<std::uint8_t>(tonic + offset));
    playMelody(notes, milliseconds);
}

void MidiPlayer::playSuccess()
{
    playMelody(successFigure, successNoteMs);
}

void MidiPlayer::playFailure()
{
    playMelody(failureFigure, failureNoteMs);
}

} // namespace solvane
