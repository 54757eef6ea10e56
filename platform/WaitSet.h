// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#if defined(__linux__)

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace solvane {

// One thread's wait for whichever comes first: a wake-up from another
// thread, files made in one watched folder, descriptors (a library's) that
// become readable, or a time. Nothing is polled: with nothing to wait for,
// the thread sleeps. Linux's, as the MIDI systems it serves are.
class WaitSet {
public:
    // Throws std::system_error when the wake-up cannot be made.
    WaitSet();
    ~WaitSet();
    WaitSet(const WaitSet&) = delete;
    WaitSet& operator=(const WaitSet&) = delete;

    // Wakes the waiting thread. Safe to call from any thread, a real-time one
    // included, and for as long as a copy lives, even after the set has gone.
    [[nodiscard]] std::function<void()> waker() const;

    // Watches a folder for files made in it; the system's reason when it cannot.
    [[nodiscard]] std::optional<std::string> watchFolder(const std::string& folder);
    void stopWatchingFolder();
    [[nodiscard]] bool watchesFolder() const { return folderWatch_ >= 0; }

    struct Woken {
        // Files, not folders, made in the watched folder since the last wait.
        std::vector<std::string> newFiles;
        bool descriptorsReady = false;
        // Why the wait failed; empty when it did not.
        std::string failure;
    };
    // Without a timeout it waits for as long as it takes.
    Woken wait(std::span<const int> descriptors, std::optional<std::chrono::milliseconds> timeout);

private:
    class Wakeup;
    std::vector<std::string> readNewFiles() const;

    std::shared_ptr<Wakeup> wakeup_;
    int folderWatch_ = -1;
};

} // namespace solvane

#endif
