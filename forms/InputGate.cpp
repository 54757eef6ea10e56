// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/InputGate.h"

#include "forms/PlayedNoteEvent.h"
#include "forms/SessionEndEvent.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QWidget>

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
        return type == PlayedNoteEvent::eventType() || type == SessionEndEvent::eventType();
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

bool InputGate::eventFilter(QObject* watched, QEvent* event)
{
    if (holding_ > 0 && isUserInput(event->type())) {
        heldBack_.push_back({watched, std::unique_ptr<QEvent>(event->clone())});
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
