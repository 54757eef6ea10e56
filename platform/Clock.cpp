// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Clock.h"

#include <ctime>
#include <thread>
#include <utility>

#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace solvane {

namespace {

LocalDateTime toLocal(std::time_t seconds, int millisecond)
{
    std::tm parts{};
#if defined(_WIN32)
    localtime_s(&parts, &seconds);
#else
    localtime_r(&seconds, &parts);
#endif
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
            parts.tm_hour, parts.tm_min, parts.tm_sec, millisecond};
}

} // namespace

RealClock::RealClock()
    : start_(std::chrono::steady_clock::now())
{
#if defined(__linux__)
    // Note lengths are waits of this thread: ask the kernel not to stretch
    // them by its default 50 microseconds of timer slack.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
}

std::int64_t RealClock::elapsedMs() const
{
    return elapsedUs() / 1000;
}

std::int64_t RealClock::elapsedUs() const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now() - start_)
        .count();
}

LocalDateTime RealClock::localNow() const
{
    const auto now = std::chrono::system_clock::now();
    const auto sinceEpoch = now.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch - seconds);
    return toLocal(static_cast<std::time_t>(seconds.count()), static_cast<int>(millis.count()));
}

void RealClock::sleepFor(std::chrono::milliseconds duration)
{
    sleepUntilUs(elapsedUs() + duration.count() * 1000);
}

void RealClock::sleepUntilUs(std::int64_t deadlineUs)
{
    // The kernel may wake a sleeper late by a scheduling tick; the last stretch
    // is waited out awake, so that note lengths keep to a fraction of a millisecond.
    constexpr std::chrono::microseconds awakeStretch{1500};
    const auto deadline = start_ + std::chrono::microseconds(deadlineUs);
    if (deadline - std::chrono::steady_clock::now() > awakeStretch)
        std::this_thread::sleep_until(deadline - awakeStretch);
    while (std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
}

void RealClock::dozeUntilUs(std::int64_t deadlineUs)
{
    std::this_thread::sleep_until(start_ + std::chrono::microseconds(deadlineUs));
}

void RealClock::spinOnce()
{
    std::this_thread::yield();
}

VirtualClock::VirtualClock(LocalDateTime start)
    : start_(start)
{
}

std::int64_t VirtualClock::elapsedMs() const
{
    return nowUs_ / 1000;
}

std::int64_t VirtualClock::elapsedUs() const
{
    return nowUs_;
}

LocalDateTime VirtualClock::localNow() const
{
    constexpr std::int64_t msPerDay = 24LL * 3600 * 1000;
    const std::int64_t startMs = start_.millisecondsOfDay();
    const std::int64_t totalMs = startMs + elapsedMs();
    const std::int64_t ofDay = totalMs % msPerDay;
    // Whole days are added through the C calendar so months and years roll over.
    std::tm date{};
    date.tm_year = start_.year - 1900;
    date.tm_mon = start_.month - 1;
    date.tm_mday = start_.day + static_cast<int>(totalMs / msPerDay);
    date.tm_hour = 12;
    date.tm_isdst = -1;
    std::mktime(&date);
    return {date.tm_year + 1900, date.tm_mon + 1, date.tm_mday,
            static_cast<int>(ofDay / 3600000), static_cast<int>(ofDay / 60000 % 60),
            static_cast<int>(ofDay / 1000 % 60), static_cast<int>(ofDay % 1000)};
}

void VirtualClock::sleepFor(std::chrono::milliseconds duration)
{
    moveTo(nowUs_ + duration.count() * 1000);
}

void VirtualClock::sleepUntilUs(std::int64_t deadlineUs)
{
    moveTo(deadlineUs > nowUs_ ? deadlineUs : nowUs_);
}

// A doze is a part of a wait: the hook comes once, at the wait's end, as it
// would had the wait not been cut.
void VirtualClock::dozeUntilUs(std::int64_t deadlineUs)
{
    nowUs_ = deadlineUs > nowUs_ ? deadlineUs : nowUs_;
}

void VirtualClock::spinOnce()
{
    moveTo(nowUs_ + 1000);
}

void VirtualClock::advance(std::chrono::milliseconds duration)
{
    nowUs_ += duration.count() * 1000;
}

void VirtualClock::setWaitHook(std::function<void(std::int64_t)> hook)
{
    waitHook_ = std::move(hook);
}

void VirtualClock::moveTo(std::int64_t us)
{
    nowUs_ = us;
    if (waitHook_)
        waitHook_(elapsedMs());
}

SlicedWaitClock::SlicedWaitClock(Clock& clock, std::chrono::microseconds slice, std::function<void()> betweenSlices)
    : clock_(clock)
    , sliceUs_(slice.count())
    , betweenSlices_(std::move(betweenSlices))
{
}

void SlicedWaitClock::sleepFor(std::chrono::milliseconds duration)
{
    sleepUntilUs(elapsedUs() + duration.count() * 1000);
}

void SlicedWaitClock::sleepUntilUs(std::int64_t deadlineUs)
{
    waitSlicesBefore(deadlineUs);
    clock_.sleepUntilUs(deadlineUs);
}

void SlicedWaitClock::dozeUntilUs(std::int64_t deadlineUs)
{
    waitSlicesBefore(deadlineUs);
    clock_.dozeUntilUs(deadlineUs);
}

// Nothing runs in the wait's last slice: what runs between slices has a
// whole slice to end in before the wait must.
void SlicedWaitClock::waitSlicesBefore(std::int64_t deadlineUs)
{
    for (std::int64_t nowUs = elapsedUs(); deadlineUs - nowUs >= 2 * sliceUs_; nowUs = elapsedUs()) {
        clock_.dozeUntilUs(nowUs + sliceUs_);
        betweenSlices_();
    }
}

} // namespace solvane
