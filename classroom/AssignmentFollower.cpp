// SPDX-License-Identifier: GPL-3.0-or-later
#include "classroom/AssignmentFollower.h"

#include "classroom/AssignmentFolder.h"
#include "platform/PrivateFiles.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace solvane {

namespace {

// Follows the class's assignment on a thread of its own, so that a slow shared folder never holds
// up callers of latest(). run() first publishes the copy kept on disk, then looks whenever
// looksAsked_ is ahead of looksDone_, and keeps and publishes what changed. The mutex guards
// latest_, both counters and stopping_; the looks, file writes and callback run outside it.
std::optional<Assignment> readKept(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return readAssignment(text.str()).assignment;
}

} // namespace

// The thread starts inside the initialiser list, so worker_ must be declared after every member
// run() uses.
AssignmentFollower::AssignmentFollower(std::filesystem::path classFolder, std::filesystem::path keptFile, Log log,
                                       Changed changed)
    : classFolder_(std::move(classFolder))
    , keptFile_(std::move(keptFile))
    , log_(std::move(log))
    , changed_(std::move(changed))
    , worker_([this] { run(); })
{
}

AssignmentFollower::~AssignmentFollower()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Waits for a look under way to finish; looks still asked for are dropped.
    worker_.join();
}

void AssignmentFollower::lookAgain()
{
    {
        const std::lock_guard lock(mutex_);
        // A count, not a flag: if a look for request 3 is running and request 4 arrives,
        // looksDone_ becomes 3 and another look follows.
        ++looksAsked_;
    }
    wake_.notify_all();
}

std::optional<Assignment> AssignmentFollower::latest() const
{
    const std::lock_guard lock(mutex_);
    return latest_;
}

bool AssignmentFollower::waitForLook(std::chrono::milliseconds limit)
{
    std::unique_lock lock(mutex_);
    // Fixed at the call, so later requests do not prolong the wait. True means that latest()
    // already reflects those looks; false, that the limit ran out.
    const std::uint64_t asked = looksAsked_;
    return looked_.wait_for(lock, limit, [&] { return looksDone_ >= asked; });
}

void AssignmentFollower::run()
{
    // What was kept shows at once; the folder may take long to answer.
    std::optional<Assignment> kept = readKept(keptFile_);
    if (kept)
        publish(kept);
    // Made once, outside the loop, because it remembers what was already logged.
    AssignmentWatch watch(classFolder_, log_);
    for (;;) {
        std::uint64_t asked = 0;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || looksAsked_ > looksDone_; });
            if (stopping_)
                return;
            asked = looksAsked_;
        }
        AssignmentLook look = watch.look();
        std::optional<Assignment> found = std::move(look.newest);
        // A folder that cannot be read, or has no assignments folder (a
        // share not mounted looks like that), leaves the kept one.
        if (look.answered && found != kept) {
            keep(found);
            kept = found;
            publish(std::move(found));
        }
        {
            const std::lock_guard lock(mutex_);
            looksDone_ = asked;
        }
        looked_.notify_all();
    }
}

void AssignmentFollower::publish(std::optional<Assignment> assignment)
{
    {
        const std::lock_guard lock(mutex_);
        if (latest_ == assignment)
            return;
        latest_ = std::move(assignment);
    }
    // Called on the worker thread with the mutex released, so it may call latest(). It must not
    // destroy the follower, whose destructor would then join its own thread.
    if (changed_)
        changed_();
}

// Written beside and renamed over, so that a program stopped part-way leaves
// the old one whole.
void AssignmentFollower::keep(const std::optional<Assignment>& assignment)
{
    std::error_code error;
    if (!assignment) {
        // A file that is already absent is not an error here.
        std::filesystem::remove(keptFile_, error);
        if (error)
            log_("devoir gardé " + keptFile_.string() + " : impossible de l'enlever (" + error.message() + ")");
        return;
    }
    // Beside the history, as private as it is.
    std::filesystem::path temporary = keptFile_;
    temporary += ".nouveau";
    error = makePrivateFolder(keptFile_.parent_path());
    if (!error)
        error = writePrivateFile(temporary, assignmentText(*assignment));
    if (error) {
        log_("devoir gardé " + keptFile_.string() + " : impossible de l'écrire (" + error.message() + ")");
        return;
    }
    std::filesystem::rename(temporary, keptFile_, error);
    if (error)
        log_("devoir gardé " + keptFile_.string() + " : impossible de l'écrire (" + error.message() + ")");
}

} // namespace solvane
