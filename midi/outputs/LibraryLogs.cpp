// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/outputs/LibraryLogs.h"

#if defined(__linux__)
#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include <mutex>

namespace solvane {
namespace {

// What the libraries would print comes back anyway through the results of
// the calls that failed, which the callers report.
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...)
{
}

void ignoreJackMessage(const char*)
{
}

} // namespace

void silenceAlsaLog()
{
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&ignoreAlsaError); });
}

void silenceJackLog()
{
    static std::once_flag once;
    std::call_once(once, [] {
        jack_set_error_function(&ignoreJackMessage);
        jack_set_info_function(&ignoreJackMessage);
    });
}

} // namespace solvane
#else
namespace solvane {

void silenceAlsaLog()
{
}

void silenceJackLog()
{
}

} // namespace solvane
#endif
