// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace solvane {

// A local date and time of day as the user's clock shows it.
struct LocalDateTime {
    int year = 2000;
    int month = 1;   // 1..12
    int day = 1;     // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;

    [[nodiscard]] std::int64_t millisecondsOfDay() const
    {
        return ((hour * 60LL + minute) * 60LL + second) * 1000LL + millisecond;
    }
};

// The one source of time: the time of day, a millisecond counter and every wait
// come from here, so that tests can run whole questions in virtual time.
class Clock {
public:
    virtual ~Clock() = default;

    // Milliseconds since the clock was made; never goes back.
    [[nodiscard]] virtual std::int64_t elapsedMs() const = 0;
    // Microseconds since the clock was made, for fine timing only.
    [[nodiscard]] virtual std::int64_t elapsedUs() const = 0;
    [[nodiscard]] virtual LocalDateTime localNow() const = 0;
    // Blocks the calling thread for the given time.
    virtual void sleepFor(std::chrono::milliseconds duration) = 0;
    // Blocks until elapsedUs() reaches the deadline; lets a run of waits keep to
    // a grid instead of adding up each wait's lateness.
    virtual void sleepUntilUs(std::int64_t deadlineUs) = 0;
    // Blocks until about the deadline, maybe a scheduling tick late: for the
    // parts of a wait that another part ends precisely.
    virtual void dozeUntilUs(std::int64_t deadlineUs) = 0;
    // One turn of a busy wait on the clock (a wait that polls the time of day).
    virtual void spinOnce() = 0;
};

class RealClock final : public Clock {
public:
    RealClock();
    [[nodiscard]] std::int64_t elapsedMs() const override;
    [[nodiscard]] std::int64_t elapsedUs() const override;
    [[nodiscard]] LocalDateTime localNow() const override;
    void sleepFor(std::chrono::milliseconds duration) override;
    void sleepUntilUs(std::int64_t deadlineUs) override;
    void dozeUntilUs(std::int64_t deadlineUs) override;
    void spinOnce() override;

private:
    std::chrono::steady_clock::time_point start_;
};

// Time that moves only when the program waits (or the test moves it). Every
// wait returns at once with the clock moved on by the wait's length.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(LocalDateTime start = {});

    [[nodiscard]] std::int64_t elapsedMs() const override;
    [[nodiscard]] std::int64_t elapsedUs() const override;
    [[nodiscard]] LocalDateTime localNow() const override;
    void sleepFor(std::chrono::milliseconds duration) override;
    void sleepUntilUs(std::int64_t deadlineUs) override;
    void dozeUntilUs(std::int64_t deadlineUs) override;
    // A busy wait moves virtual time on by one millisecond a turn.
    void spinOnce() override;

    void advance(std::chrono::milliseconds duration);
    // Called after each wait with the new time, in milliseconds: the moment a
    // test can let "the user" act while the program is blocked.
    void setWaitHook(std::function<void(std::int64_t nowMs)> hook);

private:
    void moveTo(std::int64_t us);

    LocalDateTime start_;
    std::int64_t nowUs_ = 0;
    std::function<void(std::int64_t)> waitHook_;
};

// Another clock whose waits are cut into short slices, between which the
// waiting thread does something else: the window answers a screen reader while
// a note sounds. A wait ends when it would have ended: its last stretch,
// shorter than two slices, is waited whole by the other clock.
class SlicedWaitClock final : public Clock {
public:
    SlicedWaitClock(Clock& clock, std::chrono::microseconds slice, std::function<void()> betweenSlices);

    [[nodiscard]] std::int64_t elapsedMs() const override { return clock_.elapsedMs(); }
    [[nodiscard]] std::int64_t elapsedUs() const override { return clock_.elapsedUs(); }
    [[nodiscard]] LocalDateTime localNow() const override { return clock_.localNow(); }
    void sleepFor(std::chrono::milliseconds duration) override;
    void sleepUntilUs(std::int64_t deadlineUs) override;
    void dozeUntilUs(std::int64_t deadlineUs) override;
    void spinOnce() override { clock_.spinOnce(); }

private:
    // Waits slice by slice until less than two slices are left.
    void waitSlicesBefore(std::int64_t deadlineUs);

    Clock& clock_;
    std::int64_t sliceUs_;
    std::function<void()> betweenSlices_;
};

} // namespace solvane
