// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FormsFixture.h"
#include "PlacedKeys.h"

#include "forms/NameGrid.h"

#include <QApplication>
#include <QKeyEvent>

#include <cstdint>
#include <memory>

namespace solvane::testing {

// The program with its main window active, driven from the computer keyboard:
// key events go to the focused control, as the window system sends them.
class KeyboardFixture : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        activate(window());
    }

    static void activate(QWidget& window)
    {
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window)) << "the window did not become active";
    }

    static QWidget* focused() { return QApplication::focusWidget(); }
    NameGrid* nameGrid() { return child<NameGrid>(QStringLiteral("nameGrid")); }

    static QKeyEvent* keyEvent(QEvent::Type type, Qt::Key key, std::uint32_t scanCode, bool autoRepeat = false,
                               const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                               std::uint64_t timestamp = 0)
    {
        auto* event = new QKeyEvent(type, key, modifiers, scanCode, 0, 0, text, autoRepeat);
        event->setTimestamp(timestamp);
        return event;
    }

    // Sends a key event to the focused control; a time stamp of 0 is none,
    // as for synthetic events.
    static void sendKey(QEvent::Type type, Qt::Key key, std::uint32_t scanCode, bool autoRepeat = false,
                        const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                        std::uint64_t timestamp = 0)
    {
        QWidget* target = focused();
        if (target == nullptr)
            throw std::logic_error("no control has the keyboard focus");
        std::unique_ptr<QKeyEvent> event(keyEvent(type, key, scanCode, autoRepeat, text, modifiers, timestamp));
        QApplication::sendEvent(target, event.get());
    }

    // Presses and releases a key, then lets everything pending be handled.
    // The release goes nowhere when the press closed the last active window.
    static void typeKey(Qt::Key key, std::uint32_t scanCode, const QString& text = {},
                        Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        sendKey(QEvent::KeyPress, key, scanCode, false, text, modifiers);
        if (focused() != nullptr)
            sendKey(QEvent::KeyRelease, key, scanCode, false, text, modifiers);
        settle();
    }

public:
    // How the window system sends the repeats of a key held down.
    enum class Repeats {
        Marked,           // presses marked as repeats (Windows, Wayland, X when Qt pairs them)
        UnmarkedPresses,  // presses only, unmarked (X with detectable auto-repeat)
        UnmarkedPairs,    // a release and a press at the same server time, unmarked (X
                          // when the press reaches the toolkit after its release was handled)
    };

protected:

    // Holds a key down: its press, then repeats as the window system sends
    // them while the key stays down, then its release. Time stamps are X's
    // milliseconds, a repeat every 40 ms after half a second.
    void holdKey(Qt::Key key, std::uint32_t scanCode, int repeats, Repeats style = Repeats::Marked,
                 const QString& text = {})
    {
        constexpr std::uint64_t repeatDelayMs = 500;
        constexpr std::uint64_t repeatIntervalMs = 40;
        keyTimeMs_ += repeatDelayMs;
        sendKey(QEvent::KeyPress, key, scanCode, false, text, Qt::NoModifier, keyTimeMs_);
        for (int repeat = 0; repeat < repeats; ++repeat) {
            keyTimeMs_ += repeat == 0 ? repeatDelayMs : repeatIntervalMs;
            if (style == Repeats::UnmarkedPairs) {
                sendKey(QEvent::KeyRelease, key, scanCode, false, text, Qt::NoModifier, keyTimeMs_);
                settle(); // the release is handled before its press arrives
            }
            sendKey(QEvent::KeyPress, key, scanCode, style == Repeats::Marked, text, Qt::NoModifier, keyTimeMs_);
        }
        keyTimeMs_ += repeatIntervalMs;
        sendKey(QEvent::KeyRelease, key, scanCode, false, text, Qt::NoModifier, keyTimeMs_);
        settle();
    }

    static void typeReturn() { typeKey(Qt::Key_Return, keyCode::returnKey); }
    static void typeSpace() { typeKey(Qt::Key_Space, keyCode::space, QStringLiteral(" ")); }
    static void typeTab() { typeKey(Qt::Key_Tab, keyCode::tab); }

    // The computer key of a picture's key, as a QWERTY keyboard sends it.
    static Qt::Key qwertyKeyOf(int note)
    {
        for (const PlacedKey& key : placedKeys)
            if (key.note == note)
                return static_cast<Qt::Key>(key.label[0]);
        throw std::out_of_range("no computer key for note " + std::to_string(note));
    }
    static void typePictureKey(int note) { typeKey(qwertyKeyOf(note), scanCodeOf(note)); }

    // Plays the whole keyboard phase right on the computer keyboard.
    void playAllKeysOnComputer()
    {
        for (int degree = 2; degree <= 8; ++degree)
            typePictureKey(expectedKey(state().tonicNote, state().scaleKind, degree));
    }

    // Moves the grid's highlight to a name and chooses it with Return: first to
    // the top-left corner, where the highlight stops, then across and down.
    static void chooseNameWithKeys(int index)
    {
        for (int step = 0; step < 4; ++step)
            typeKey(Qt::Key_Up, keyCode::up);
        for (int step = 0; step < 6; ++step)
            typeKey(Qt::Key_Left, keyCode::left);
        const int row = (35 - index) / 7;
        const int column = index - 29 + 7 * row;
        for (int step = 0; step < row; ++step)
            typeKey(Qt::Key_Down, keyCode::down);
        for (int step = 0; step < column; ++step)
            typeKey(Qt::Key_Right, keyCode::right);
        typeReturn();
    }

private:
    // The window system's clock for the keys held down, in milliseconds.
    std::uint64_t keyTimeMs_ = 1'000'000;
};

} // namespace solvane::testing
