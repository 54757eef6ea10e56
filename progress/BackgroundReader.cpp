// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/BackgroundReader.h"

#include "toolkit/FileNames.h"

#include <memory>

namespace solvane {

// Reads queued files on one worker thread and passes the results back to this object's thread by
// queued calls. read() counts and queues files, work() takes them in order, and reportProgress()
// and handBack() emit the signals. The mutex guards the queue and stopping_; the two counters have
// no lock, so read() must be called on the object's own thread. worker_ is the last member, so its
// thread starts once the others exist.
BackgroundReader::BackgroundReader(ReadFile readFile, QObject* parent)
    : QObject(parent), readFile_(std::move(readFile)), worker_([this] { work(); })
{
}

BackgroundReader::~BackgroundReader()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    // Atomic, as the progress callback tests it without the lock; the callback then returns false
    // to stop the file under way.
    stopNow_ = true;
    wake_.notify_all();
    worker_.join();
}

void BackgroundReader::read(const std::vector<FileToRead>& files)
{
    if (files.empty())
        return;
    // Only an idle reader starts a new count. Two files added when one of three is back make the
    // progress 1/5.
    if (!busy()) {
        asked_ = 0;
        handedBack_ = 0;
    }
    asked_ += files.size();
    {
        const std::lock_guard lock(mutex_);
        queue_.insert(queue_.end(), files.begin(), files.end());
    }
    wake_.notify_one();
    emit progressed(textOf(files.front().path.filename()),
                    static_cast<double>(handedBack_) / static_cast<double>(asked_));
}

void BackgroundReader::work()
{
    for (;;) {
        FileToRead file;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_)
                return;
            file = std::move(queue_.front());
            queue_.pop_front();
        }
        const QString name = textOf(file.path.filename());
        StudentFile read = readFile_(file, [this, name](double done) {
            if (stopNow_)
                return false;
            QMetaObject::invokeMethod(this, [this, name, done] { reportProgress(name, done); }, Qt::QueuedConnection);
            return true;
        });
        if (stopNow_)
            return; // what a stopped reading gives is incomplete
        // The shared pointer lets the queued closure be copied without copying the file.
        auto shared = std::make_shared<StudentFile>(std::move(read));
        QMetaObject::invokeMethod(this, [this, shared] { handBack(std::move(*shared)); }, Qt::QueuedConnection);
    }
}

void BackgroundReader::reportProgress(const QString& fileName, double doneInFile)
{
    if (asked_ == 0)
        return;
    emit progressed(fileName, (static_cast<double>(handedBack_) + doneInFile) / static_cast<double>(asked_));
}

void BackgroundReader::handBack(StudentFile file)
{
    // Counted before the signal, so busy() is already up to date in the slots of fileRead.
    ++handedBack_;
    emit fileRead(file);
    if (!busy())
        emit finished();
}

} // namespace solvane
