// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QEvent>

namespace solvane {

// A key pressed on a MIDI keyboard, handed from the MIDI input's thread to
// the window's. It is the student's input like a click: held back while an
// act runs, and handed on in order with the clicks.
class PlayedNoteEvent final : public QEvent {
public:
    explicit PlayedNoteEvent(int note);

    [[nodiscard]] static QEvent::Type eventType();
    [[nodiscard]] int note() const { return note_; }
    [[nodiscard]] PlayedNoteEvent* clone() const override { return new PlayedNoteEvent(*this); }

private:
    PlayedNoteEvent(const PlayedNoteEvent&) = default;

    int note_;
};

} // namespace solvane
