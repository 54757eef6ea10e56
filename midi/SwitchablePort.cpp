#include "midi/SwitchablePort.h"

#include "midi/ShortMessage.h"

#include <chrono>

namespace solvane {
namespace {

// Waits for a coming port and closes it.
void drop(ComingPort& port)
{
    if (port.valid())
        port.get().reset();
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
    port_ = coming_.get();
    // What the port refuses is dropped, as any refused message is.
    if (port_) {
        for (const std::uint32_t message : waiting_)
            static_cast<void>(port_->send(message));
    }
    waiting_.clear();
}

void SwitchablePort::use(ComingPort port)
{
    if (closed_) {
        drop(port);
        return;
    }
    settle();
    port_.reset();
    coming_ = std::move(port);
}

bool SwitchablePort::send(std::uint32_t packedMessage)
{
    if (closed_)
        return false;
    const bool note = startsSound(packedMessage);
    if (note && nextNote_.valid()) {
        // The port in use closes once the new one is there.
        nextNote_.wait();
        use(std::move(nextNote_));
    }
    if (coming_.valid()) {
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
    drop(waiting);
    if (closed_)
        drop(port);
    else
        waiting = std::move(port);
}

void SwitchablePort::cancelSwitchAtNextQuestion()
{
    drop(nextQuestion_);
}

void SwitchablePort::questionStarts()
{
    if (nextNote_.valid()) {
        nextNote_.wait();
        use(std::move(nextNote_));
    }
    if (nextQuestion_.valid())
        use(std::move(nextQuestion_));
}

void SwitchablePort::close()
{
    if (closed_)
        return;
    closed_ = true;
    settle();
    port_.reset();
    drop(nextQuestion_);
    drop(nextNote_);
}

} // namespace solvane
