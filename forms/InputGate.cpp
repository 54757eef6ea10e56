// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/InputGate.h"

#include "forms/PlayedNoteEvent.h"
#include "forms/ReaderPressEvent.h"
#include "forms/SessionEndEvent.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

#include <algorithm>

namespace solvane {

namespace {

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::ShortcutOverride:
        return true;
    default:
        return type == PlayedNoteEvent::eventType() || type == SessionEndEvent::eventType()
               || type == ReaderPressEvent::eventType();
    }
}

// A widget that has been hidden or disabled since the input arrived no longer
// takes it, as the window system would not have delivered it there. The end
// of the session is no input of the window's: it always comes.
bool canStillReceive(QObject* target, const QEvent& event)
{
    const auto* widget = qobject_cast<QWidget*>(target);
    return widget == nullptr || event.type() == SessionEndEvent::eventType()
           || (widget->isVisible() && widget->isEnabled());
}

bool insideModalBox(QObject* target)
{
    const auto* widget = qobject_cast<QWidget*>(target);
    const QWidget* box = QApplication::activeModalWidget();
    return widget != nullptr && box != nullptr && widget->window() == box;
}

} // namespace

InputGate::InputGate(QObject* parent)
    : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

InputGate::~InputGate()
{
    if (auto* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

InputGate::HandlerScope::HandlerScope(InputGate& gate)
    : gate_(gate)
{
    ++gate_.handlerDepth_;
}

InputGate::HandlerScope::~HandlerScope()
{
    if (--gate_.handlerDepth_ == 0)
        gate_.scheduleRelease();
}

void InputGate::processPendingMessages()
{
    // Input coming from the window system waits in its own queue; input
    // delivered as posted events is caught by the filter below.
    ++holding_;
    windowSystemInputMayWait_ = true;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    --holding_;
}

void InputGate::answerAccessibilityBus()
{
    for (const QPointer<QObject>& busObject : busObjects_)
        if (busObject)
            QCoreApplication::sendPostedEvents(busObject, QEvent::MetaCall);
}

bool InputGate::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Qt's bridge to the accessibility bus is a D-Bus object that takes its
    // calls itself; they come to it as posted calls.
    if (type == QEvent::MetaCall && watched->inherits("QDBusVirtualObject")
        && std::find(busObjects_.begin(), busObjects_.end(), watched) == busObjects_.end())
        busObjects_.emplace_back(watched);
    // A screen reader's press may come while an act runs without pending
    // messages being processed (the bus is answered during a sound): it
    // waits for the act's end all the same, unless it presses in the message
    // box that the act waits on.
    const bool readerPress = type == ReaderPressEvent::eventType();
    const bool pressWaits = readerPress && handlerDepth_ > 0 && !insideModalBox(watched);
    if (isUserInput(type) && (holding_ > 0 || pressWaits)) {
        heldBack_.push_back({watched, std::unique_ptr<QEvent>(event->clone())});
        return true;
    }
    if (readerPress) {
        static_cast<const ReaderPressEvent*>(event)->press();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void InputGate::scheduleRelease()
{
    if (!heldBack_.empty())
        QMetaObject::invokeMethod(this, &InputGate::releaseHeldBack, Qt::QueuedConnection);
    // The window system's queue keeps the input it was told to leave, but
    // the wake-up that came with it has been spent: without another, a key
    // pressed while a note sounded would wait for the next event of any kind
    // (the X11 platform with GLib's event loop does).
    if (windowSystemInputMayWait_) {
        windowSystemInputMayWait_ = false;
        if (QAbstractEventDispatcher* dispatcher = QCoreApplication::eventDispatcher())
            dispatcher->wakeUp();
    }
}

void InputGate::releaseHeldBack()
{
    // Runs from the event loop; inside a handler it waits for the handler's end.
    if (handlerDepth_ > 0 || holding_ > 0 || releasing_)
        return;
    releasing_ = true;
    while (!heldBack_.empty() && handlerDepth_ == 0) {
        HeldEvent held = std::move(heldBack_.front());
        heldBack_.pop_front();
        if (held.target && canStillReceive(held.target, *held.event))
            QCoreApplication::sendEvent(held.target, held.event.get());
    }
    releasing_ = false;
}

} // namespace solvane
