// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/ClassFolderFollower.h"

#include <QMetaObject>

#include <memory>

namespace solvane {

// A worker thread sleeps on one mutex and condition until the interval passes, a read is asked for
// or the object is going away. It copies the folder and last stamp under the lock, then looks and
// reads with the lock released, so calls from the window don't wait on the disk. Reports return as
// queued calls, which run on this object's thread. The destructor raises the stop flag, wakes the
// worker and joins it.
ClassFolderFollower::ClassFolderFollower(Read read, Shown shown, std::chrono::milliseconds lookEvery, QObject* parent)
    : QObject(parent), read_(std::move(read)), shown_(std::move(shown)), lookEvery_(lookEvery),
      worker_([this] { work(); })
{
}

ClassFolderFollower::~ClassFolderFollower()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void ClassFolderFollower::shownReport(const ClassReport& report)
{
    {
        const std::lock_guard lock(mutex_);
        folder_ = report.folder;
        readAfter_ = report.stamp;
    }
    wake_.notify_all();
}

void ClassFolderFollower::readAgain()
{
    {
        const std::lock_guard lock(mutex_);
        readAsked_ = true;
    }
    wake_.notify_all();
}

void ClassFolderFollower::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait_for(lock, lookEvery_, [this] { return stopping_ || readAsked_; });
        if (stopping_)
            return;
        if (!folder_)
            continue;
        const std::filesystem::path folder = *folder_;
        // Clearing the request before the read lets a readAgain() that comes during it count as a
        // new one.
        const bool asked = std::exchange(readAsked_, false);
        const ClassFolderStamp known = readAfter_;
        lock.unlock();
        if (asked || stampClassFolder(folder) != known) {
            auto report = std::make_shared<ClassReport>(read_(folder));
            lock.lock();
            // The same look is not read twice while the window takes the report.
            if (folder_ == folder)
                readAfter_ = report->stamp;
            if (stopping_)
                return;
            QMetaObject::invokeMethod(this, [this, report] { shown_(std::move(*report)); }, Qt::QueuedConnection);
        } else {
            lock.lock();
        }
    }
}

} // namespace solvane
