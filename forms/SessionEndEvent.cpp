// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/SessionEndEvent.h"

namespace solvane {

SessionEndEvent::SessionEndEvent()
    : QEvent(eventType())
{
}

QEvent::Type SessionEndEvent::eventType()
{
    // Registered on the first call and then kept, so an event's type() can be compared with it.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

} // namespace solvane
