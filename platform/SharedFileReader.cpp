// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SharedFileReader.h"

#include <cerrno>

#if defined(_WIN32)
#include "platform/WindowsFiles.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace solvane {

#if defined(_WIN32)

// Opens one file, judges it once, then serves reads at given offsets, with one implementation for
// Windows and one for other systems. The constructor keeps its failure in openError_, which
// readAt() returns before touching the descriptor or the caller's bytes. Size, change time and
// owner are a snapshot from the opening: they stay 0 after a failure, and readAt() does not limit
// itself to that size.
SharedFileReader::SharedFileReader(const std::filesystem::path& file)
{
    openError_ = windows::open(file, windows::Opening::existing, {.followLinks = false}, descriptor_);
    if (openError_ != 0) {
        descriptor_ = -1;
        if (openError_ == EISDIR)
            openError_ = EINVAL; // a folder is no regular file
        return;
    }
    windows::Facts facts;
    openError_ = windows::facts(descriptor_, facts);
    // Tested before `regular`, so that a link gives ELOOP whatever that flag says. After either
    // refusal the descriptor stays open until the destructor.
    if (openError_ == 0 && facts.link) {
        openError_ = ELOOP;
    } else if (openError_ == 0 && !facts.regular) {
        openError_ = EINVAL;
    } else if (openError_ == 0) {
        size_ = facts.size;
        modified_ = facts.modifiedNs;
        owner_ = 0; // Windows' owners are security identifiers, not numbers
    }
}

SharedFileReader::~SharedFileReader()
{
    if (descriptor_ >= 0)
        static_cast<void>(windows::close(descriptor_)); // read only: closing has nothing to report
}

int SharedFileReader::readAt(std::uint64_t offset, std::size_t count, std::string& bytes) const
{
    if (openError_ != 0)
        return openError_;
    bytes.resize(count);
    std::size_t done = 0;
    while (done < count) {
        std::size_t got = 0;
        if (const int error = windows::readAt(descriptor_, offset + done, bytes.data() + done, count - done, got);
            error != 0) {
            bytes.clear();
            return error;
        }
        if (got == 0)
            break;
        done += got;
    }
    bytes.resize(done);
    return 0;
}

#else

namespace {

constexpr std::int64_t nanosecondsPerSecond = 1'000'000'000;

} // namespace

// O_NONBLOCK lets the opening of a FIFO without a writer return, so that the type check can refuse
// it. That check asks the descriptor, not the name, so the facts belong to the file that is read
// even if the name changes hands.
SharedFileReader::SharedFileReader(const std::filesystem::path& file)
    : descriptor_(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC))
{
    if (descriptor_ < 0) {
        openError_ = errno == EMLINK ? ELOOP : errno; // the BSDs' word for a link
        return;
    }
    struct stat status {};
    if (::fstat(descriptor_, &status) != 0) {
        openError_ = errno;
    } else if (!S_ISREG(status.st_mode)) {
        openError_ = EINVAL;
    } else {
        size_ = static_cast<std::uint64_t>(status.st_size < 0 ? 0 : status.st_size);
        // Widened before multiplying: 2 s and 5 ns give 2,000,000,005.
        modified_ = static_cast<std::int64_t>(status.st_mtim.tv_sec) * nanosecondsPerSecond + status.st_mtim.tv_nsec;
        owner_ = status.st_uid;
    }
}

SharedFileReader::~SharedFileReader()
{
    if (descriptor_ >= 0)
        ::close(descriptor_); // read only: closing has nothing to report
}

int SharedFileReader::readAt(std::uint64_t offset, std::size_t count, std::string& bytes) const
{
    if (openError_ != 0)
        return openError_;
    bytes.resize(count);
    std::size_t done = 0;
    while (done < count) {
        // A short read is continued: with count 10 and 4 bytes left, the first call gets 4, the
        // second asks for 6 and gets 0, and `bytes` is cut to 4.
        const ssize_t got = ::pread(descriptor_, bytes.data() + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            bytes.clear();
            return errno;
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return 0;
}

#endif

} // namespace solvane
