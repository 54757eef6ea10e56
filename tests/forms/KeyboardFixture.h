#pragma once

#include "FormsFixture.h"
#include "PlacedKeys.h"

#include "forms/NameGrid.h"

#include <QApplication>
#include <QKeyEvent>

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
                               const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        return new QKeyEvent(type, key, modifiers, scanCode, 0, 0, text, autoRepeat);
    }

    static void sendKey(QEvent::Type type, Qt::Key key, std::uint32_t scanCode, bool autoRepeat = false,
                        const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = focused();
        if (target == nullptr)
            throw std::logic_error("no control has the keyboard focus");
        std::unique_ptr<QKeyEvent> event(keyEvent(type, key, scanCode, autoRepeat, text, modifiers));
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

    // Holds a key down: its press, then repeats as the window system sends
    // them while the key stays down, marked as repeats or not, then its release.
    static void holdKey(Qt::Key key, std::uint32_t scanCode, int repeats, bool repeatsMarked = true)
    {
        sendKey(QEvent::KeyPress, key, scanCode);
        for (int repeat = 0; repeat < repeats; ++repeat)
            sendKey(QEvent::KeyPress, key, scanCode, repeatsMarked);
        sendKey(QEvent::KeyRelease, key, scanCode);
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
};

} // namespace solvane::testing
