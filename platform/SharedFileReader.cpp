#include "platform/SharedFileReader.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace solvane {

namespace {

constexpr std::int64_t nanosecondsPerSecond = 1'000'000'000;

} // namespace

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

} // namespace solvane
