// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classroom/ClassReport.h"

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace solvane {

// Keeps the teacher's table up to date with its class folder. On a thread of
// its own it looks at the folder every few seconds (names, sizes and times
// only: network shares send no change notifications) and reads it again when
// the look differs from the one the table was read after, or at once when
// asked. The window never waits for the folder: each new report reaches the
// window's thread once read.
class ClassFolderFollower final : public QObject {
    Q_OBJECT

public:
    using Read = std::function<ClassReport(const std::filesystem::path& folder)>;
    using Shown = std::function<void(ClassReport report)>;

    // `read` runs on the follower's thread, `shown` on the window's.
    ClassFolderFollower(Read read, Shown shown, std::chrono::milliseconds lookEvery, QObject* parent = nullptr);
    // Stops the reading under way at its end and waits for the thread.
    ~ClassFolderFollower() override;
    ClassFolderFollower(const ClassFolderFollower&) = delete;
    ClassFolderFollower& operator=(const ClassFolderFollower&) = delete;

    // The report the window shows: its folder is followed from how it was seen then.
    void shownReport(const ClassReport& report);
    // Reads the folder again now, changed or not.
    void readAgain();

private:
    void work();

    Read read_;
    Shown shown_;
    std::chrono::milliseconds lookEvery_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<std::filesystem::path> folder_;
    ClassFolderStamp readAfter_;
    bool readAsked_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

// How often the teacher's window looks at its class folder.
inline constexpr std::chrono::seconds classFolderLookInterval{3};

} // namespace solvane
