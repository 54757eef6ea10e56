// SPDX-License-Identifier: GPL-3.0-or-later
// The MIDI input through a private JACK server (dummy driver):
//  - a note-on played by a JACK source port to the input's press handler,
//    counted from the call that hands the note to the source (which waits
//    for the source's next period) and from the period in which the source
//    wrote it into its port;
//  - a source port registered again after an unplug, to the moment the input
//    listens to it again;
//  - idle wake-ups a second of the input's threads, with no MIDI system at
//    all and with a JACK server running (whose period callback is the only
//    expected cause).
//
// Usage: midi_input_bench [notes] [period frames]   (default 200 notes, 64 frames)

#include "Summary.h"

#include "midi/keyboard/MidiKeyboardInput.h"
#include "tests/midi/DefaultJackServer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using solvane::MidiKeyboardInput;
using solvane::jacktesting::JackMidiSource;
using solvane::jacktesting::listensTo;
using solvane::jacktesting::PrivateJackServer;

constexpr int defaultNotes = 200;
constexpr int defaultPeriodFrames = 64;
constexpr int jackDefaultPeriodFrames = 1024; // the dummy driver's own default
constexpr int replugs = 20;
constexpr std::chrono::seconds idleWindow{5};
constexpr std::chrono::seconds settle{1};
constexpr std::chrono::seconds giveUp{20};
// Not a multiple of any period, so that notes fall at every phase of it.
constexpr std::chrono::microseconds noteSpacing{7'300};

double microsecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::micro>(to - from).count();
}

void report(const char* what, const std::vector<double>& values, const char* unit)
{
    const bench::Summary summary = bench::summarise(values);
    std::printf("%-44s %4zu  median %8.1f %s  best %8.1f  90%% %8.1f  worst %8.1f\n", what, values.size(), summary.median,
                unit, summary.best, summary.ninetieth, summary.worst);
}

// What the input hands over, with the time it was handed.
class Arrivals {
public:
    solvane::MidiInputHandlers handlers()
    {
        return {[this](int) {
                    const std::lock_guard lock(mutex_);
                    times_.push_back(Clock::now());
                    changed_.notify_all();
                },
                {},
                [this] {
                    const std::lock_guard lock(mutex_);
                    sourceChanges_.push_back(Clock::now());
                    changed_.notify_all();
                },
                {}};
    }

    std::optional<Clock::time_point> waitForPress(std::size_t index)
    {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, giveUp, [&] { return times_.size() > index; }))
            return std::nullopt;
        return times_[index];
    }

    template <typename Condition>
    std::optional<Clock::time_point> waitForSources(Condition condition)
    {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, giveUp, condition) || sourceChanges_.empty())
            return std::nullopt;
        return sourceChanges_.back();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Clock::time_point> times_;
    std::vector<Clock::time_point> sourceChanges_;
};

// Context switches of each thread of this process but the calling one, by
// thread id, with the thread's name.
struct ThreadSwitches {
    std::string name;
    long long switches = 0;
};

std::map<std::string, ThreadSwitches> switchesOfOtherThreads()
{
    const std::string self = std::to_string(::gettid());
    std::map<std::string, ThreadSwitches> threads;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        const std::string tid = task.path().filename().string();
        if (tid == self)
            continue;
        ThreadSwitches thread;
        std::ifstream(task.path() / "comm") >> thread.name;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:"))
                thread.switches += std::atoll(line.substr(line.find(':') + 1).c_str());
        }
        threads[tid] = thread;
    }
    return threads;
}

void reportIdle(const char* what)
{
    std::this_thread::sleep_for(settle);
    const auto before = switchesOfOtherThreads();
    const auto start = Clock::now();
    std::this_thread::sleep_for(idleWindow);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const auto after = switchesOfOtherThreads();
    long long total = 0;
    std::string byThread;
    for (const auto& [tid, thread] : after) {
        const auto earlier = before.find(tid);
        const long long made = thread.switches - (earlier == before.end() ? 0 : earlier->second.switches);
        total += made;
        byThread += "  " + thread.name + " " + std::to_string(static_cast<long long>(made / seconds + 0.5)) + "/s";
    }
    std::printf("%-44s %8.1f wake-ups/s over %.0f s (%zu threads:%s)\n", what, total / seconds, seconds, after.size(),
                byThread.c_str());
}

std::string serverName(const char* what)
{
    return std::string("solvane-bench-") + what + "-" + std::to_string(::getpid());
}

bool startServer(PrivateJackServer& server)
{
    if (server.start())
        return true;
    std::fprintf(stderr, "the JACK server %s did not start\n", server.name().c_str());
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (!PrivateJackServer::installed()) {
        std::fprintf(stderr, "no JACK server (jackd2) here\n");
        return 1;
    }
    const int notes = argc > 1 ? std::max(1, std::atoi(argv[1])) : defaultNotes;
    const int periodFrames = argc > 2 ? std::max(16, std::atoi(argv[2])) : defaultPeriodFrames;
    const std::filesystem::path log = std::filesystem::temp_directory_path() / "midi_input_bench_jackd.log";

    // Idle, no MIDI system: no JACK server under the name the input looks for.
    ::setenv("JACK_DEFAULT_SERVER", serverName("absent").c_str(), 1);
    {
        const auto listening = MidiKeyboardInput::start({});
        const MidiKeyboardInput& input = *listening;
        reportIdle("idle, no MIDI system");
    }

    // Idle with a JACK server at its default period, nothing playing.
    {
        PrivateJackServer server(serverName("idle"), jackDefaultPeriodFrames, log);
        ::setenv("JACK_DEFAULT_SERVER", server.name().c_str(), 1);
        if (!startServer(server))
            return 1;
        const auto listening = MidiKeyboardInput::start({});
        const MidiKeyboardInput& input = *listening;
        std::printf("JACK period %d frames at %d Hz: %.1f periods/s\n", jackDefaultPeriodFrames,
                    PrivateJackServer::sampleRate, double(PrivateJackServer::sampleRate) / jackDefaultPeriodFrames);
        reportIdle("idle, JACK server running");
    }

    PrivateJackServer server(serverName("play"), periodFrames, log);
    ::setenv("JACK_DEFAULT_SERVER", server.name().c_str(), 1);
    if (!startServer(server))
        return 1;
    std::printf("JACK period %d frames at %d Hz (%.2f ms)\n", periodFrames, PrivateJackServer::sampleRate,
                1000.0 * periodFrames / PrivateJackServer::sampleRate);
    Arrivals arrivals;
    const auto listening = MidiKeyboardInput::start(arrivals.handlers());
    const MidiKeyboardInput& input = *listening;
    JackMidiSource piano(server.name(), "Piano", "out");
    if (!piano.ready()) {
        std::fprintf(stderr, "no source: %s\n", piano.problem().c_str());
        return 1;
    }
    if (!arrivals.waitForSources([&] { return listensTo(input, piano.fullPortName()); })) {
        std::fprintf(stderr, "the input did not listen to the source\n");
        return 1;
    }

    std::vector<double> fromCall;
    std::vector<double> fromPeriod;
    for (int i = 0; i < notes; ++i) {
        const int note = 60 + i % 12;
        const Clock::time_point called = Clock::now();
        piano.send({0x90, static_cast<std::uint8_t>(note), 90});
        const std::optional<Clock::time_point> pressed = arrivals.waitForPress(static_cast<std::size_t>(i));
        if (!pressed) {
            std::fprintf(stderr, "note %d was not heard\n", i);
            return 1;
        }
        fromCall.push_back(microsecondsBetween(called, *pressed));
        fromPeriod.push_back(microsecondsBetween(piano.lastWritten(), *pressed));
        piano.send({0x90, static_cast<std::uint8_t>(note), 0});
        std::this_thread::sleep_for(noteSpacing);
    }
    report("note-on: send call -> press handler", fromCall, "us");
    report("note-on: source's period -> press handler", fromPeriod, "us");

    std::vector<double> replugTimes;
    for (int i = 0; i < replugs; ++i) {
        if (!piano.unplug() || !arrivals.waitForSources([&] { return !listensTo(input, piano.fullPortName()); }))
            return 1;
        const Clock::time_point plugged = Clock::now();
        piano.plug();
        const std::optional<Clock::time_point> heard =
            arrivals.waitForSources([&] { return listensTo(input, piano.fullPortName()); });
        if (!heard)
            return 1;
        replugTimes.push_back(microsecondsBetween(plugged, *heard) / 1000.0);
    }
    report("source plugged in again -> listened to", replugTimes, "ms");
    return 0;
}
