#include "midi/JackLog.h"

#if defined(__linux__)
#include <jack/jack.h>

#include <mutex>
#endif

namespace solvane {

#if defined(__linux__)
namespace {

// What JACK would print (no server, a client name taken) comes back anyway
// through the status of the call that failed, which the caller reports.
void ignoreJackMessage(const char*)
{
}

} // namespace

void silenceJackLog()
{
    static std::once_flag once;
    std::call_once(once, [] {
        jack_set_error_function(&ignoreJackMessage);
        jack_set_info_function(&ignoreJackMessage);
    });
}
#else
void silenceJackLog()
{
}
#endif

} // namespace solvane
