// SPDX-License-Identifier: GPL-3.0-or-later
// What the tests that open real audio outputs change for the whole process,
// put back so that the tests after them find it as it was.
#pragma once

#include <alsa/asoundlib.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace solvane {

// An environment variable set for a test's length, its former value (or its
// absence) put back afterwards.
class EnvironmentVariableSet {
public:
    EnvironmentVariableSet(std::string name, const std::string& value)
        : name_(std::move(name))
    {
        if (const char* former = std::getenv(name_.c_str()))
            former_ = former;
        ::setenv(name_.c_str(), value.c_str(), 1);
    }
    ~EnvironmentVariableSet()
    {
        if (former_)
            ::setenv(name_.c_str(), former_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    EnvironmentVariableSet(const EnvironmentVariableSet&) = delete;
    EnvironmentVariableSet& operator=(const EnvironmentVariableSet&) = delete;

private:
    std::string name_;
    std::optional<std::string> former_;
};

// ALSA reads its configuration once for the whole process, and its PulseAudio
// hook makes a sound server the default device only when one answers at that
// reading: a test that brings an audio output of its own (a sound server, a
// user's .asoundrc) has ALSA read it again, as a program started then would,
// instead of keeping what an earlier test found.
inline void readAlsaConfigurationAgain()
{
    snd_config_update_free_global();
}

} // namespace solvane
