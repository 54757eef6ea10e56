// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "progress/ProgressSources.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace solvane {

// Reads the window's files on a thread of its own, one after the other, so
// that the window draws and answers while a long CSV file is read; each file
// read, and how far the reading has gone, reaches the window's thread as a
// signal.
class BackgroundReader final : public QObject {
    Q_OBJECT

public:
    using ReadFile = std::function<StudentFile(const FileToRead& file, const ReadingProgress& progress)>;

    explicit BackgroundReader(ReadFile readFile, QObject* parent = nullptr);
    // Stops the reading under way and waits for the thread.
    ~BackgroundReader() override;
    BackgroundReader(const BackgroundReader&) = delete;
    BackgroundReader& operator=(const BackgroundReader&) = delete;

    void read(const std::vector<FileToRead>& files);
    // Files asked for and not handed back yet.
    [[nodiscard]] bool busy() const { return asked_ > handedBack_; }

signals:
    // The file being read and how far all files asked for have gone, 0 to 1.
    void progressed(const QString& fileName, double done);
    void fileRead(const solvane::StudentFile& file);
    // Every file asked for is read.
    void finished();

private:
    void work();
    void reportProgress(const QString& fileName, double doneInFile);
    void handBack(StudentFile file);

    ReadFile readFile_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<FileToRead> queue_;
    bool stopping_ = false;
    std::atomic<bool> stopNow_{false};
    // Counted on the window's thread, for the whole batch since it was last idle.
    std::size_t asked_ = 0;
    std::size_t handedBack_ = 0;
    std::thread worker_;
};

} // namespace solvane
