// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>

#include <deque>
#include <memory>
#include <vector>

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
    // Answers the accessibility bus's calls that wait, and nothing else: no
    // repaint, no input, no other event. For the waits of a sound, during
    // which a screen reader would otherwise give the program up for hung.
    void answerAccessibilityBus();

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

    // The objects that the accessibility bus's calls are posted to, as seen
    // when the first calls came.
    std::vector<QPointer<QObject>> busObjects_;
    int handlerDepth_ = 0;
    int holding_ = 0;
    bool releasing_ = false;
    // Input was left in the window system's queue since the last release.
    bool windowSystemInputMayWait_ = false;
    std::deque<HeldEvent> heldBack_;
};

} // namespace solvane
