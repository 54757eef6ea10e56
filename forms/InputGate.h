// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>

#include <deque>
#include <memory>

namespace solvane {

// Lets a running handler bring the screen up to date without letting the user's
// input in: input that arrives meanwhile is held back and handed on, in order,
// once the handler has returned. This is what keeps judgements from nesting.
class InputGate : public QObject {
    Q_OBJECT
public:
    explicit InputGate(QObject* parent = nullptr);
    ~InputGate() override;

    // Marks a handler as running for the scope's life.
    class HandlerScope {
    public:
        explicit HandlerScope(InputGate& gate);
        ~HandlerScope();
        HandlerScope(const HandlerScope&) = delete;
        HandlerScope& operator=(const HandlerScope&) = delete;

    private:
        InputGate& gate_;
    };

    // Repaints and runs pending events other than user input, which is held back.
    void processPendingMessages();

    // How many handlers are running, one inside the other (1 at most when input is held back).
    [[nodiscard]] int handlerDepth() const { return handlerDepth_; }
    [[nodiscard]] std::size_t heldBackCount() const { return heldBack_.size(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct HeldEvent {
        QPointer<QObject> target;
        std::unique_ptr<QEvent> event;
    };

    void scheduleRelease();
    void releaseHeldBack();

    int handlerDepth_ = 0;
    int holding_ = 0;
    bool releasing_ = false;
    // Input was left in the window system's queue since the last release.
    bool windowSystemInputMayWait_ = false;
    std::deque<HeldEvent> heldBack_;
};

} // namespace solvane
