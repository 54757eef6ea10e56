// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QEvent>

#include <functional>

namespace solvane {

// A press that a screen reader asks for (a button, a menu item), posted to
// the control it presses. It is the student's input like a click: held back
// while an act runs, and handed on in order with the clicks; a control hidden
// or disabled meanwhile does not take it.
class ReaderPressEvent final : public QEvent {
public:
    explicit ReaderPressEvent(std::function<void()> press);

    [[nodiscard]] static QEvent::Type eventType();
    void press() const { press_(); }
    [[nodiscard]] ReaderPressEvent* clone() const override { return new ReaderPressEvent(*this); }

private:
    ReaderPressEvent(const ReaderPressEvent&) = default;

    std::function<void()> press_;
};

} // namespace solvane
