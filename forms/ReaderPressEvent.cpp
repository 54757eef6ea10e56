// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/ReaderPressEvent.h"

#include <utility>

namespace solvane {

// The callable is taken by value and moved into the event, which keeps it until press() runs it.
ReaderPressEvent::ReaderPressEvent(std::function<void()> press)
    : QEvent(eventType())
    , press_(std::move(press))
{
}

QEvent::Type ReaderPressEvent::eventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

} // namespace solvane
