// SPDX-License-Identifier: GPL-3.0-or-later
// A private JACK server and a MIDI source in it, for the tests and the
// benchmarks of the MIDI input. No test framework here: the benchmarks use
// them too.
#pragma once

#include "midi/outputs/LibraryLogs.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace solvane::jacktesting {

// A JACK server of its own, with the dummy driver (no sound hardware needed).
// Clients reach it by its name: JACK_DEFAULT_SERVER, or JackServerName.
class PrivateJackServer {
public:
    static constexpr const char* program = "/usr/bin/jackd";
    static constexpr const char* socketFolder = "/dev/shm";
    static constexpr int sampleRate = 48000;
    // A client late by more than this is put out of the graph for good; on a
    // loaded machine (sanitizers, parallel tests) half a second, the default,
    // is too little.
    static constexpr const char* clientTimeoutMs = "10000";

    // With playback channels, the server has the sound ports system:playback_1 and on.
    PrivateJackServer(std::string name, int periodFrames, std::filesystem::path logFile, int playbackChannels = 0)
        : name_(std::move(name))
        , periodFrames_(periodFrames)
        , playbackChannels_(playbackChannels)
        , logFile_(std::move(logFile))
    {
    }
    ~PrivateJackServer()
    {
        stop();
        removeLeftovers();
    }
    PrivateJackServer(const PrivateJackServer&) = delete;
    PrivateJackServer& operator=(const PrivateJackServer&) = delete;

    [[nodiscard]] static bool installed() { return ::access(program, X_OK) == 0; }

    // Starts the server and waits until it takes clients; false after the
    // timeout (the log file says why).
    [[nodiscard]] bool start(std::chrono::seconds timeout = std::chrono::seconds(20))
    {
        silenceJackLog();
        const std::string period = std::to_string(periodFrames_);
        const std::string rate = std::to_string(sampleRate);
        const std::string waitUs = std::to_string(1'000'000LL * periodFrames_ / sampleRate);
        const std::string playback = std::to_string(playbackChannels_);
        pid_ = ::fork();
        if (pid_ < 0)
            return false;
        if (pid_ == 0) {
            // A test that dies leaves no server behind.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int log = ::open(logFile_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (log >= 0) {
                ::dup2(log, STDOUT_FILENO);
                ::dup2(log, STDERR_FILENO);
            }
            ::execl(program, program, "--no-realtime", "-t", clientTimeoutMs, "-n", name_.c_str(), "-d", "dummy", "-r",
                    rate.c_str(), "-p", period.c_str(), "-w", waitUs.c_str(), "-C", "0", "-P", playback.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const auto giveUpAt = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < giveUpAt) {
            jack_status_t status{};
            jack_client_t* const probe = jack_client_open("probe", openOptions, &status, name_.c_str());
            if (probe != nullptr) {
                jack_client_close(probe);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    void stop()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    // JACK 2 keeps a file per client of a server in this folder; the server
    // removes it when the client closes, which a client of a server that has
    // gone never does (see JackMidiInput).
    void removeLeftovers() const
    {
        const std::string marker = "_" + name_ + "_";
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(socketFolder, error)) {
            const std::string file = entry.path().filename().string();
            if (file.starts_with("jack_sem.") && file.find(marker) != std::string::npos)
                std::filesystem::remove(entry.path(), error);
        }
    }

    [[nodiscard]] const std::string& name() const { return name_; }
    [[nodiscard]] int periodFrames() const { return periodFrames_; }

    static constexpr auto openOptions = static_cast<jack_options_t>(JackNoStartServer | JackServerName);

private:
    std::string name_;
    int periodFrames_;
    int playbackChannels_;
    std::filesystem::path logFile_;
    pid_t pid_ = -1;
};

// A JACK client with one MIDI output port that plays what it is given, as a
// keyboard would. Its port can be unregistered and registered again, as a
// keyboard is unplugged and plugged in.
class JackMidiSource {
public:
    enum class Start { Active, Inactive };

    // Inactive: the port is there, the client runs only once activate() is called.
    JackMidiSource(const std::string& serverName, const std::string& clientName, std::string portName,
                   Start start = Start::Active)
        : portName_(std::move(portName))
    {
        silenceJackLog();
        jack_status_t status{};
        client_ = jack_client_open(clientName.c_str(), PrivateJackServer::openOptions, &status, serverName.c_str());
        if (client_ == nullptr) {
            problem_ = "the JACK server refused the client (status " + std::to_string(static_cast<int>(status)) + ")";
            return;
        }
        queue_ = jack_ringbuffer_create(queueBytes);
        if (queue_ == nullptr || !plug())
            problem_ = "the JACK server refused the port";
        else if (jack_set_process_callback(client_, &JackMidiSource::process, this) != 0)
            problem_ = "the JACK server refused the process callback";
        else if (start == Start::Active && !activate())
            problem_ = "the JACK server refused to run the client";
        if (!problem_.empty())
            close();
    }

    bool activate() { return jack_activate(client_) == 0; }
    ~JackMidiSource() { close(); }
    JackMidiSource(const JackMidiSource&) = delete;
    JackMidiSource& operator=(const JackMidiSource&) = delete;

    [[nodiscard]] bool ready() const { return client_ != nullptr && port_ != nullptr; }
    // Why it is not ready.
    [[nodiscard]] const std::string& problem() const { return problem_; }

    // "client:port", as the server names it.
    [[nodiscard]] std::string fullPortName() const { return std::string(jack_get_client_name(client_)) + ":" + portName_; }

    // Plays one event in the next period in which the port is connected (one
    // message, or any bytes).
    bool send(const std::vector<std::uint8_t>& bytes)
    {
        if (bytes.empty() || bytes.size() > maxEventBytes)
            return false;
        const auto size = static_cast<char>(bytes.size());
        if (jack_ringbuffer_write_space(queue_) < bytes.size() + 1)
            return false;
        jack_ringbuffer_write(queue_, &size, 1);
        jack_ringbuffer_write(queue_, reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return true;
    }

    // When the process thread last wrote an event into the port.
    [[nodiscard]] std::chrono::steady_clock::time_point lastWritten() const
    {
        return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(lastWritten_.load()));
    }

    // While the port is being unregistered the process thread leaves it
    // alone, and a reader would find in it whatever the last period left: so
    // the queue is played out and a period leaves the port empty first.
    bool unplug(std::chrono::seconds timeout = std::chrono::seconds(20))
    {
        const auto giveUpAt = std::chrono::steady_clock::now() + timeout;
        while (jack_ringbuffer_read_space(queue_) > 0 && std::chrono::steady_clock::now() < giveUpAt)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::uint64_t emptyBefore = emptyPeriods_.load();
        while (emptyPeriods_.load() == emptyBefore && std::chrono::steady_clock::now() < giveUpAt)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (emptyPeriods_.load() == emptyBefore)
            return false;
        const std::lock_guard lock(portMutex_);
        if (port_ != nullptr)
            jack_port_unregister(client_, port_);
        port_ = nullptr;
        return true;
    }

    bool plug()
    {
        const std::lock_guard lock(portMutex_);
        if (port_ == nullptr)
            port_ = jack_port_register(client_, portName_.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        return port_ != nullptr;
    }

private:
    static constexpr std::size_t queueBytes = 64 * 1024;
    static constexpr std::size_t maxEventBytes = 127;

    // JACK's process thread: never waits for the port, which plug and unplug
    // hold while they change it.
    static int process(jack_nframes_t frames, void* self)
    {
        auto& source = *static_cast<JackMidiSource*>(self);
        const std::unique_lock lock(source.portMutex_, std::try_to_lock);
        if (!lock.owns_lock() || source.port_ == nullptr)
            return 0;
        void* const buffer = jack_port_get_buffer(source.port_, frames);
        jack_midi_clear_buffer(buffer);
        // A connection takes effect some periods after the call that made
        // it: until this period has it, notes wait, as no one would hear them.
        const bool heard = jack_port_connected(source.port_) > 0;
        bool wrote = false;
        char size = 0;
        while (heard && jack_ringbuffer_peek(source.queue_, &size, 1) == 1
               && jack_ringbuffer_read_space(source.queue_) >= 1 + static_cast<std::size_t>(size)) {
            unsigned char event[maxEventBytes];
            jack_ringbuffer_read_advance(source.queue_, 1);
            jack_ringbuffer_read(source.queue_, reinterpret_cast<char*>(event), static_cast<std::size_t>(size));
            jack_midi_event_write(buffer, 0, event, static_cast<std::size_t>(size));
            source.lastWritten_.store(std::chrono::steady_clock::now().time_since_epoch().count());
            wrote = true;
        }
        if (!wrote)
            source.emptyPeriods_.fetch_add(1);
        return 0;
    }

    void close()
    {
        if (client_ != nullptr)
            jack_client_close(client_);
        client_ = nullptr;
        port_ = nullptr;
        if (queue_ != nullptr)
            jack_ringbuffer_free(queue_);
        queue_ = nullptr;
    }

    std::string portName_;
    std::string problem_;
    jack_client_t* client_ = nullptr;
    jack_ringbuffer_t* queue_ = nullptr;
    std::mutex portMutex_;
    jack_port_t* port_ = nullptr; // guarded by portMutex_
    std::atomic<std::chrono::steady_clock::rep> lastWritten_{0};
    std::atomic<std::uint64_t> emptyPeriods_{0};
};

} // namespace solvane::jacktesting
