// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/RecordingPort.h"

#include "platform/Clock.h"

namespace solvane {

// Opens, sends and closes become events stamped with the clock's time, in one RecordingLog that
// the outputs and the ports they open hold jointly. A flag set on the outputs therefore changes
// what an already opened port answers from its next send on, and a port destroyed after the
// outputs can still record its close. The log keeps the clock by reference, so the clock must
// outlive the outputs and every port.
RecordingPort::RecordingPort(std::shared_ptr<RecordingLog> log)
    : log_(std::move(log))
{
}

bool RecordingPort::send(ShortMessage message)
{
    const bool accepted = !log_->refuseAll && !log_->vanished;
    log_->events.push_back({RecordedEvent::Kind::Send, log_->clock.elapsedMs(), message, accepted});
    return accepted;
}

RecordingPort::~RecordingPort()
{
    log_->events.push_back({RecordedEvent::Kind::Close, log_->clock.elapsedMs()});
}

RecordingOutputs::RecordingOutputs(const Clock& clock, int deviceCount)
    : log_(std::make_shared<RecordingLog>(clock))
    , deviceCount_(deviceCount)
{
}

int RecordingOutputs::deviceCount()
{
    return deviceCount_;
}

MidiOutputs::FirstPort RecordingOutputs::openFirst()
{
    ++openCalls_;
    // A failed opening counts in openCalls but leaves no Open event, so the two can differ.
    if (openError_ != 0)
        return {{}, openError_};
    log_->events.push_back({RecordedEvent::Kind::Open, log_->clock.elapsedMs()});
    return {readyPort({std::make_unique<RecordingPort>(log_)}), 0};
}

void RecordingOutputs::setDeviceCount(int count)
{
    deviceCount_ = count;
}

void RecordingOutputs::setOpenError(std::int32_t code)
{
    openError_ = code;
}

void RecordingOutputs::setRefuseAll(bool refuse)
{
    log_->refuseAll = refuse;
}

void RecordingOutputs::vanish()
{
    log_->vanished = true;
}

const std::vector<RecordedEvent>& RecordingOutputs::events() const
{
    return log_->events;
}

std::vector<RecordedMessage> RecordingOutputs::messages() const
{
    std::vector<RecordedMessage> sent;
    for (const RecordedEvent& event : log_->events) {
        if (event.kind == RecordedEvent::Kind::Send)
            sent.push_back({event.timeMs, event.message});
    }
    return sent;
}

int RecordingOutputs::openCalls() const
{
    return openCalls_;
}

void RecordingOutputs::clearEvents()
{
    log_->events.clear();
}

} // namespace solvane
