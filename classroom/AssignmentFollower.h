// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classroom/Assignment.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace solvane {

// Follows the class's assignment for a student's program, on a thread of its
// own so that a slow or hung class folder never holds up the window: it looks
// at start and whenever asked, and tells when what it knows changes.
//
// The last assignment read is kept in a file of the student's own (beside
// the history), so that away from the school, where the class folder cannot
// be read or has no assignments folder, that one still counts until its due
// day. What the folder says replaces it as soon as the folder can be read.
class AssignmentFollower {
public:
    using Log = std::function<void(const std::string&)>;
    // Called on the follower's thread after what latest() gives has changed.
    using Changed = std::function<void()>;

    AssignmentFollower(std::filesystem::path classFolder, std::filesystem::path keptFile, Log log, Changed changed);
    // Stops the thread once its look under way is over.
    ~AssignmentFollower();
    AssignmentFollower(const AssignmentFollower&) = delete;
    AssignmentFollower& operator=(const AssignmentFollower&) = delete;

    // Asks for a look at the folder; returns at once.
    void lookAgain();
    // The newest assignment known, ended or not; nothing before the first
    // look or when there is none.
    [[nodiscard]] std::optional<Assignment> latest() const;
    // Blocks until a look asked for before this call is over, or the limit.
    [[nodiscard]] bool waitForLook(std::chrono::milliseconds limit);

private:
    void run();
    void publish(std::optional<Assignment> assignment);
    void keep(const std::optional<Assignment>& assignment);

    std::filesystem::path classFolder_;
    std::filesystem::path keptFile_;
    Log log_;
    Changed changed_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable looked_;
    std::uint64_t looksAsked_ = 1; // the first look, at start
    std::uint64_t looksDone_ = 0;
    bool stopping_ = false;
    std::optional<Assignment> latest_;
    std::thread worker_;
};

} // namespace solvane
