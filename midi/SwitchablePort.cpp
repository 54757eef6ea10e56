// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/SwitchablePort.h"

#include "midi/ShortMessage.h"

#include <chrono>

namespace solvane {
namespace {

// Waits for a coming port and closes it.
void drop(ComingPort& port)
{
    // get() blocks until the port is made, and resetting the result destroys it. A future without
    // a state is skipped, as get() may not be called on it.
    if (port.valid())
        port.get().reset();
}

bool isReady(const ComingPort& port)
{
    // A wait of zero only polls. The future must be valid, so callers check that first.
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
    // Blocks if the port is still being made, and leaves coming_ invalid, so that later calls
    // return at once and messages go straight to port_.
    port_ = coming_.get();
    // What the port refuses is dropped, as any refused message is.
    if (port_) {
        for (const std::uint32_t message : waiting_)
            static_cast<void>(port_->send(message));
    }
    // Emptied even when no port could be made, or the old messages would reach the next port.
    waiting_.clear();
}

void SwitchablePort::use(ComingPort port)
{
    if (closed_) {
        drop(port);
        return;
    }
    // Messages that waited belong to the earlier port, so it must take them before it is replaced;
    // this can block until that port is made.
    settle();
    port_.reset();
    coming_ = std::move(port);
}

bool SwitchablePort::send(std::uint32_t packedMessage)
{
    if (closed_)
        return false;
    closeDiscardedThatAreReady();
    const bool note = startsSound(packedMessage);
    if (note && nextNote_.valid()) {
        // Still being made (the built-in synthesizer reads its SoundFont):
        // the note is lost rather than the caller held up.
        if (!isReady(nextNote_))
            return false;
        // The port in use closes once the new one is there.
        use(std::move(nextNote_));
    }
    if (coming_.valid()) {
        // The caller is told true although the port may still refuse the message later. A note
        // falls through to settle() and waits; after a switch just above, the port is ready and
        // nothing blocks.
        if (!note && coming_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            waiting_.push_back(packedMessage);
            return true;
        }
        settle();
    }
    return port_ != nullptr && port_->send(packedMessage);
}

void SwitchablePort::switchAtNextNote(ComingPort port)
{
    replaceSwitch(nextNote_, std::move(port));
}

void SwitchablePort::switchAtNextQuestion(ComingPort port)
{
    replaceSwitch(nextQuestion_, std::move(port));
}

void SwitchablePort::replaceSwitch(ComingPort& waiting, ComingPort port)
{
    discard(waiting);
    if (closed_)
        drop(port);
    else
        waiting = std::move(port);
}

void SwitchablePort::cancelSwitchAtNextQuestion()
{
    discard(nextQuestion_);
}

void SwitchablePort::discard(ComingPort& port)
{
    if (!port.valid())
        return;
    // A port still being made is set aside, since destroying it here would mean waiting for it; a
    // later send() or questionStarts() closes it.
    if (isReady(port))
        drop(port);
    else
        discarded_.push_back(std::move(port));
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
    // If both switches are ready, this port is taken and then replaced just below, so the
    // question's port wins. One that is not ready keeps waiting for a note, unless a question
    // switch discards it.
    if (nextNote_.valid() && isReady(nextNote_))
        use(std::move(nextNote_));
    if (nextQuestion_.valid()) {
        discard(nextNote_);
        use(std::move(nextQuestion_));
    }
}

void SwitchablePort::close()
{
    if (closed_)
        return;
    // Set before the waits below, so close() runs once. settle() still hands over the queued
    // messages before the port is destroyed, and each port still being made is waited for.
    closed_ = true;
    settle();
    port_.reset();
    drop(nextQuestion_);
    drop(nextNote_);
    for (ComingPort& port : discarded_)
        drop(port);
    discarded_.clear();
}

} // namespace solvane
