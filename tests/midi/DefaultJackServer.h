// SPDX-License-Identifier: GPL-3.0-or-later
// A private JACK server made the process's default for one test, as the
// MIDI input finds the user's, and the check that the input hears a source.
#pragma once

#include "JackTestSupport.h"

#include "midi/keyboard/MidiKeyboardInput.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace solvane::jacktesting {

class DefaultJackServer {
public:
    DefaultJackServer() = default;
    ~DefaultJackServer()
    {
        server_.reset();
        ::unsetenv("JACK_DEFAULT_SERVER");
        if (!folder_.empty())
            std::filesystem::remove_all(folder_);
    }
    DefaultJackServer(const DefaultJackServer&) = delete;
    DefaultJackServer& operator=(const DefaultJackServer&) = delete;

    // Makes the server (not started) in a folder of its own and names it the
    // default; returns why it cannot, or nothing.
    [[nodiscard]] std::string prepare(const std::string& name, int periodFrames, int playbackChannels = 0)
    {
        if (!PrivateJackServer::installed())
            return "no JACK server here (scripts/setup.sh installs jackd2)";
        char folderTemplate[] = "/tmp/solvane-jack-XXXXXX";
        if (::mkdtemp(folderTemplate) == nullptr)
            return "no temporary folder for the JACK server";
        folder_ = folderTemplate;
        server_ = std::make_unique<PrivateJackServer>(name, periodFrames, log(), playbackChannels);
        ::setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
        return {};
    }

    [[nodiscard]] PrivateJackServer& server() { return *server_; }
    [[nodiscard]] std::filesystem::path log() const { return folder_ / "jackd.log"; }

private:
    std::filesystem::path folder_;
    std::unique_ptr<PrivateJackServer> server_;
};

inline bool listensTo(const MidiKeyboardInput& input, const std::string& source)
{
    const std::vector<std::string> sources = input.listenedSources();
    return std::find(sources.begin(), sources.end(), source) != sources.end();
}

} // namespace solvane::jacktesting
