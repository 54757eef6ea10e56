#include "midi/AlsaLog.h"

#if defined(__linux__)
#include <alsa/asoundlib.h>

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
#else
void silenceAlsaLog()
{
}
#endif

} // namespace solvane
