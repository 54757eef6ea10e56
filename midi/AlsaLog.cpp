#include "midi/AlsaLog.h"

#if defined(__linux__)
#include <alsa/asoundlib.h>

#include <filesystem>
#include <mutex>
#endif

namespace solvane {

#if defined(__linux__)
namespace {

// The failures ALSA would print (no card, no sequencer) surface anyway as an
// output that does not open, which the caller handles.
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...)
{
}

} // namespace

void silenceAlsaLog()
{
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&ignoreAlsaError); });
}

bool alsaSequencerMissing()
{
    // The sequencer's device, and the one whose opening has the kernel load it.
    constexpr const char* sequencerDevice = "/dev/snd/seq";
    constexpr const char* loadOnDemandDevice = "/dev/aloadSEQ";
    std::error_code unknown;
    // A device that cannot be looked at is left for the opening to report.
    return !std::filesystem::exists(sequencerDevice, unknown) && !unknown
        && !std::filesystem::exists(loadOnDemandDevice, unknown) && !unknown;
}
#else
void silenceAlsaLog()
{
}

bool alsaSequencerMissing()
{
    return false;
}
#endif

} // namespace solvane
