// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/PlayedNoteEvent.h"

namespace solvane {

PlayedNoteEvent::PlayedNoteEvent(int note)
    : QEvent(eventType())
    , note_(note)
{
}

QEvent::Type PlayedNoteEvent::eventType()
{
    // The static registers the type once, even if two threads call first together, so all these
    // events share it.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

} // namespace solvane
