// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WaitSet.h"

#if defined(__linux__)

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace solvane {

// Puts a thread to sleep in one poll() over an eventfd, an optional inotify watch and the caller's
// descriptors, then reports what was ready. Each waker shares ownership of the eventfd, which
// keeps it open after the set has gone. Several wake-ups before a wait merge into one return. The
// folder watch has no lock, so waiting and changing the watch must not overlap between threads.
class WaitSet::Wakeup {
public:
    Wakeup()
        : counter_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    {
        if (counter_ < 0)
            throw std::system_error(errno, std::generic_category(), "the wake-up counter cannot be made");
    }
    ~Wakeup() { ::close(counter_); }
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;

    // Fails only when the counter is full, and a full counter wakes the thread as well.
    void wake() const { static_cast<void>(::eventfd_write(counter_, 1)); }
    // Reading sets the counter back to zero. Left above zero, it would make each later poll()
    // return at once.
    void reset() const
    {
        eventfd_t wakeups = 0;
        static_cast<void>(::eventfd_read(counter_, &wakeups)); // EAGAIN: woken by something else
    }
    [[nodiscard]] int descriptor() const { return counter_; }

private:
    int counter_;
};

WaitSet::WaitSet()
    : wakeup_(std::make_shared<Wakeup>())
{
}

WaitSet::~WaitSet()
{
    stopWatchingFolder();
}

std::function<void()> WaitSet::waker() const
{
    return [wakeup = wakeup_] { wakeup->wake(); };
}

std::optional<std::string> WaitSet::watchFolder(const std::string& folder)
{
    stopWatchingFolder();
    // Non-blocking, because readNewFiles() reads until nothing is left and would otherwise hang on
    // its last read.
    folderWatch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (folderWatch_ >= 0 && ::inotify_add_watch(folderWatch_, folder.c_str(), IN_CREATE) >= 0)
        return std::nullopt;
    // Kept before the clean-up, whose close() may change errno.
    const int error = errno;
    stopWatchingFolder();
    return std::string(std::strerror(error));
}

void WaitSet::stopWatchingFolder()
{
    if (folderWatch_ >= 0)
        ::close(folderWatch_);
    folderWatch_ = -1;
}

std::vector<std::string> WaitSet::readNewFiles() const
{
    std::vector<std::string> files;
    alignas(inotify_event) char notices[4096];
    for (;;) {
        const ssize_t length = ::read(folderWatch_, notices, sizeof notices);
        if (length <= 0)
            break; // EAGAIN: all read
        // One read can return several records, each a header followed by `len` bytes of NUL-padded
        // name. With a 16-byte header and a 16-byte name field, the next record starts 32 bytes
        // on.
        for (ssize_t offset = 0; offset < length;) {
            inotify_event notice{};
            std::memcpy(&notice, notices + offset, sizeof notice);
            if (notice.len > 0 && (notice.mask & IN_ISDIR) == 0)
                files.emplace_back(notices + offset + sizeof notice);
            offset += static_cast<ssize_t>(sizeof notice + notice.len);
        }
    }
    return files;
}

WaitSet::Woken WaitSet::wait(std::span<const int> descriptors, std::optional<std::chrono::milliseconds> timeout)
{
    // The order matters below: the wake-up is at index 0, the folder watch at 1 when there is one,
    // and the caller's descriptors follow.
    std::vector<pollfd> waits{{wakeup_->descriptor(), POLLIN, 0}};
    if (watchesFolder())
        waits.push_back({folderWatch_, POLLIN, 0});
    const std::size_t firstDescriptor = waits.size();
    for (const int descriptor : descriptors)
        waits.push_back({descriptor, POLLIN, 0});

    Woken woken;
    // poll() takes a negative time as "for ever", so a timeout already past becomes 0 and only a
    // missing one becomes -1.
    const int timeoutMs = timeout ? static_cast<int>(std::max<std::chrono::milliseconds::rep>(timeout->count(), 0)) : -1;
    if (::poll(waits.data(), waits.size(), timeoutMs) < 0) {
        // A signal ends the wait with an empty result and no failure, so callers must accept a
        // return that reports nothing.
        if (errno != EINTR)
            woken.failure = std::strerror(errno);
        return woken;
    }
    // Cleared before the caller acts on the result, so a wake-up that arrives during that work is
    // kept for the next wait.
    wakeup_->reset();
    if (watchesFolder() && (waits[1].revents & POLLIN) != 0)
        woken.newFiles = readNewFiles();
    // Errors and hang-ups count as ready too, since poll() reports them unasked.
    for (std::size_t i = firstDescriptor; i < waits.size(); ++i)
        woken.descriptorsReady = woken.descriptorsReady || waits[i].revents != 0;
    return woken;
}

} // namespace solvane

#endif
