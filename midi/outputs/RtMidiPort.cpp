// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/outputs/RtMidiPort.h"

#include "midi/MidiPortRules.h"
#include "midi/ShortMessage.h"
#include "midi/outputs/LibraryLogs.h"

#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <array>


namespace solvane {

namespace {

#if defined(__linux__)
// ALSA explicitly: RtMidi's JACK backend reports no ports when there is no
// server and then crashes on port calls.
constexpr RtMidi::Api midiApi = RtMidi::LINUX_ALSA;
#else
constexpr RtMidi::Api midiApi = RtMidi::UNSPECIFIED;
#endif

constexpr std::string_view clientName = "Solvane";
constexpr std::string_view portNameOfOurs = "Solvane output";


void onRtMidiError(RtMidiError::Type type, const std::string& errorText, void* userData)
{
    // Warnings leave the call's work done (a port name not found, say); the
    // results of the calls show what matters.
    if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING)
        return;
    auto* failure = static_cast<RtMidiPort::Failure*>(userData);
    failure->happened = true;
    failure->text = errorText;
}

// RtMidi prints to stderr and throws when its ALSA client cannot be made
// (no /dev/snd/seq), before an error callback can be set: the device is
// looked for first.
std::string midiSystemProblem()
{
    silenceAlsaLog();
    if (alsaSequencerMissing())
        return std::string(noAlsaSequencer);
    std::vector<RtMidi::Api> apis;
    RtMidi::getCompiledApi(apis);
    if (midiApi != RtMidi::UNSPECIFIED && std::find(apis.begin(), apis.end(), midiApi) == apis.end())
        return "RtMidi a été compilé sans " + RtMidi::getApiDisplayName(midiApi);
    return {};
}

std::unique_ptr<RtMidiOut> makeClient(RtMidiPort::Failure& failure)
{
    auto out = std::make_unique<RtMidiOut>(midiApi, std::string(clientName));
    out->setErrorCallback(&onRtMidiError, &failure);
    return out;
}

// Bytes of a channel message; system messages are not sent by this program.
std::size_t messageLength(std::uint8_t status)
{
    if (status < noteOffStatus || status >= firstSystemStatus)
        return 0;
    return hasOneDataByte(status) ? 2 : 3;
}

} // namespace

#if !defined(__linux__)
OutputListing RtMidiPort::soundingOutputs()
{
    OutputListing listing;
    listing.error = midiSystemProblem();
    if (!listing.error.empty())
        return listing;
    try {
        Failure failure;
        const auto out = makeClient(failure);
        const unsigned count = out->getPortCount();
        for (unsigned i = 0; i < count; ++i) {
            std::string name = out->getPortName(i);
            if (!name.empty() && !namesMidiThrough(name))
                listing.names.push_back(std::move(name));
        }
        if (failure.happened)
            listing.error = failure.text;
    } catch (const RtMidiError& error) {
        listing.error = error.getMessage();
    }
    return listing;
}
#endif

OpenedPort RtMidiPort::open(const std::string& portName)
{
    OpenedPort opened;
    opened.error = midiSystemProblem();
    if (!opened.error.empty())
        return opened;
    try {
        std::unique_ptr<RtMidiPort> port(new RtMidiPort());
        port->out_ = makeClient(*port->failure_);
        // Port numbers move when outputs come and go: find the name again.
        const unsigned count = port->out_->getPortCount();
        for (unsigned i = 0; i < count && !port->out_->isPortOpen(); ++i) {
            if (port->out_->getPortName(i) == portName)
                port->out_->openPort(i, std::string(portNameOfOurs));
        }
        if (port->out_->isPortOpen()) {
            opened.port = std::move(port);
            opened.systemOutput = portName;
        } else {
            opened.error = port->failure_->happened ? "RtMidi : " + port->failure_->text : "elle n'est plus là";
        }
    } catch (const RtMidiError& error) {
        opened.error = "RtMidi : " + error.getMessage();
    }
    return opened;
}

RtMidiPort::RtMidiPort()
    : failure_(std::make_unique<Failure>())
{
}

RtMidiPort::~RtMidiPort()
{
    if (!out_)
        return;
    try {
        out_->closePort();
    } catch (const RtMidiError&) {
        // A close the system refuses is not reported: the port is gone either way.
    }
}

bool RtMidiPort::send(ShortMessage message)
{
    if (!out_ || !out_->isPortOpen())
        return false;
    const std::array<unsigned char, 3> bytes{statusOf(message), firstDataOf(message), secondDataOf(message)};
    const std::size_t length = messageLength(bytes[0]);
    if (length == 0)
        return false;
    failure_->happened = false;
    try {
        out_->sendMessage(bytes.data(), length);
    } catch (const RtMidiError& error) {
        failure_->happened = true;
        failure_->text = error.getMessage();
    }
    return !failure_->happened;
}

} // namespace solvane
