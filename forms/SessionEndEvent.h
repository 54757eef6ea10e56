// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QEvent>

namespace solvane {

// The computer's session ends (a signal to end, the session manager): the
// series is to end as by the quit button. Held back like the student's input
// while an act runs, so that it never breaks into a judgement.
class SessionEndEvent final : public QEvent {
public:
    SessionEndEvent();

    [[nodiscard]] static QEvent::Type eventType();
    [[nodiscard]] SessionEndEvent* clone() const override { return new SessionEndEvent(*this); }

private:
    SessionEndEvent(const SessionEndEvent&) = default;
};

} // namespace solvane
