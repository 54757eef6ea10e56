#include "midi/MidiKeyboardInput.h"

#if defined(__linux__)
#include "midi/AlsaSequencerInput.h"
#include "midi/JackMidiInput.h"
#include "midi/MidiPortRules.h"
#include "platform/Configuration.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#endif

namespace solvane {

#if defined(__linux__)
namespace {

using SteadyClock = std::chrono::steady_clock;

// JACK 2 puts a server's socket ("jack_NAME_UID_0") in this folder.
constexpr const char* jackServerFolder = "/dev/shm";
// A server's socket appears before the server takes clients: try a few times,
// further and further apart (about 3 s in all), then wait for the next sign.
constexpr int jackAttempts = 7;
constexpr std::chrono::milliseconds firstJackRetry{25};
// A client whose server has gone is closed once JACK's notification thread
// has ended, which it does as soon as the server's process has: checked at
// first often, then further and further apart.
constexpr std::chrono::milliseconds firstClosingCheck{5};
constexpr std::chrono::milliseconds longestClosingCheck{1000};
// A server whose process lingers this long after telling its end is left:
// JACK is then not listened to again in this process.
constexpr std::chrono::seconds closingLimit{30};
// How long the input, when it goes, waits for a client whose server has just gone.
constexpr std::chrono::seconds closingAtEndLimit{2};
constexpr const char* threadName = "solvane-midi-in";

class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor = -1)
        : descriptor_(descriptor)
    {
    }
    ~FileDescriptor()
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        std::swap(descriptor_, other.descriptor_);
        return *this;
    }

    [[nodiscard]] int get() const { return descriptor_; }
    [[nodiscard]] bool valid() const { return descriptor_ >= 0; }

private:
    int descriptor_;
};

std::string systemError(std::string_view what, int error)
{
    return std::string(what) + ": " + std::strerror(error);
}

} // namespace

class MidiKeyboardInput::Listener {
public:
    Listener(MidiInputHandlers handlers, std::string clientName)
        : handlers_(std::move(handlers))
        , clientName_(std::move(clientName))
        , wakeup_(std::make_shared<FileDescriptor>(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)))
    {
        if (!wakeup_->valid())
            throw std::system_error(errno, std::generic_category(), "the MIDI input cannot make its wake-up counter");
        AlsaSequencerInput::Opened alsa = AlsaSequencerInput::open(clientName_, configuredValue(configuredOutputSetting));
        alsa_ = std::move(alsa.input);
        if (!alsa_)
            problems_.push_back(std::move(alsa.error));
        // Watching before the first try: a server that starts in between is seen.
        watchForJackServers();
        // Without a server's socket there is nothing to reach, and trying
        // would still open JACK's metadata database.
        if (!jackServerSocketPresent())
            problems_.emplace_back(JackMidiInput::noServer);
        else if (!openJack())
            problems_.push_back(jackError_);
        sources_ = gatherSources();
        thread_ = std::thread([this] { run(); });
        // A name only helps to tell the thread apart; failing to set it is harmless.
        static_cast<void>(::pthread_setname_np(thread_.native_handle(), threadName));
    }

    ~Listener()
    {
        stopping_.store(true);
        wake();
        thread_.join();
        const auto giveUpAt = SteadyClock::now() + closingAtEndLimit;
        while (closingJack_ && !closingJack_->closable() && SteadyClock::now() < giveUpAt)
            std::this_thread::sleep_for(firstClosingCheck);
    }

    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    std::vector<std::string> listenedSources() const
    {
        const std::lock_guard lock(mutex_);
        return sources_;
    }

    std::vector<std::string> problems() const
    {
        const std::lock_guard lock(mutex_);
        return problems_;
    }

private:
    // Any thread, JACK's real-time thread included.
    static void wake(const FileDescriptor& wakeup)
    {
        // Fails only when the counter is full, and a full counter wakes the thread as well.
        static_cast<void>(::eventfd_write(wakeup.get(), 1));
    }

    void wake() { wake(*wakeup_); }

    void watchForJackServers()
    {
        jackWatch_ = FileDescriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        if (jackWatch_.valid() && ::inotify_add_watch(jackWatch_.get(), jackServerFolder, IN_CREATE) >= 0)
            return;
        problems_.push_back(systemError("a JACK server that starts later will not be noticed", errno));
        jackWatch_ = FileDescriptor();
    }

    static bool jackServerSocketPresent()
    {
        std::error_code error;
        std::filesystem::directory_iterator entry(jackServerFolder, error);
        for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
            // An entry gone meanwhile is no directory: its name decides.
            std::error_code gone;
            if (!entry->is_directory(gone) && mayBeJackServerSocket(entry->path().filename().string()))
                return true;
        }
        // A folder that cannot be read is left for the opening to report.
        return static_cast<bool>(error);
    }

    // True when the server took the input; else jackError_ says why.
    bool openJack()
    {
        // The counter goes with the client, which JACK may keep calling after
        // this input has gone (see JackMidiInput).
        JackMidiInput::Opened opened =
            JackMidiInput::open(clientName_, alsa_ != nullptr, [wakeup = wakeup_] { wake(*wakeup); });
        jack_ = std::move(opened.input);
        jackError_ = std::move(opened.error);
        if (!jack_)
            return false;
        if (alsa_)
            jack_->alsaSourcesHeard(alsa_->heardSources());
        jack_->followPortChanges();
        return true;
    }

    // The client of a server that has gone is closed once it can be (see
    // JackMidiInput); no other is opened before, as JACK's library shares
    // its state between the clients of a process.
    void retireJack()
    {
        closingJack_ = std::move(jack_);
        closingSince_ = SteadyClock::now();
        closingCheck_ = firstClosingCheck;
        nextClosingCheck_ = closingSince_;
        note("the JACK server stopped; a JACK server that starts again is listened to");
    }

    void closeRetiredJack()
    {
        if (closingJack_->closable()) {
            closingJack_.reset();
            nextClosingCheck_.reset();
            // A server may have started meanwhile.
            if (jackWatch_.valid() && jackServerSocketPresent())
                scheduleJackAttempts();
            return;
        }
        if (SteadyClock::now() - closingSince_ < closingLimit) {
            nextClosingCheck_ = SteadyClock::now() + closingCheck_;
            closingCheck_ = std::min(closingCheck_ * 2, longestClosingCheck);
            return;
        }
        // Left open to the end of the process, the client keeps JACK's library
        // from serving another one safely.
        closingJack_.reset();
        nextClosingCheck_.reset();
        jackWatch_ = FileDescriptor();
        const std::string problem = "the JACK server stopped but JACK's library kept its client; "
                                    "JACK is listened to again once the program restarts";
        std::cerr << "solvane: " << problem << '\n';
        note(problem);
    }

    void scheduleJackAttempts()
    {
        nextJackAttempt_ = SteadyClock::now();
        jackRetry_ = firstJackRetry;
        jackAttemptsLeft_ = jackAttempts;
    }

    void attemptJack()
    {
        if (openJack()) {
            nextJackAttempt_.reset();
            return;
        }
        if (--jackAttemptsLeft_ > 0) {
            nextJackAttempt_ = SteadyClock::now() + jackRetry_;
            jackRetry_ *= 2;
            return;
        }
        nextJackAttempt_.reset();
        note("a JACK server seemed to start but could not be reached: " + jackError_);
    }

    // Reads every waiting notice of the folder; true when one may be about a new server.
    bool jackFileAppeared()
    {
        bool appeared = false;
        alignas(inotify_event) char notices[4096];
        for (;;) {
            const ssize_t length = ::read(jackWatch_.get(), notices, sizeof notices);
            if (length <= 0)
                break; // EAGAIN: all read
            for (ssize_t offset = 0; offset < length;) {
                inotify_event notice{};
                std::memcpy(&notice, notices + offset, sizeof notice);
                const char* const name = notices + offset + sizeof notice;
                // Failed attempts make JACK's metadata folder: only a socket can mean a server.
                appeared = appeared
                    || (notice.len > 0 && (notice.mask & IN_ISDIR) == 0 && mayBeJackServerSocket(name));
                offset += static_cast<ssize_t>(sizeof notice + notice.len);
            }
        }
        return appeared;
    }

    int waitTimeoutMs() const
    {
        std::optional<SteadyClock::time_point> next = nextJackAttempt_;
        if (nextClosingCheck_ && (!next || *nextClosingCheck_ < *next))
            next = nextClosingCheck_;
        if (!next)
            return -1;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - SteadyClock::now());
        return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }

    void run()
    {
        std::vector<pollfd> waits;
        for (;;) {
            waits.assign(1, pollfd{wakeup_->get(), POLLIN, 0});
            const std::size_t watchIndex = waits.size();
            if (jackWatch_.valid())
                waits.push_back({jackWatch_.get(), POLLIN, 0});
            const std::size_t firstAlsaIndex = waits.size();
            if (alsa_) {
                for (const int descriptor : alsa_->descriptors())
                    waits.push_back({descriptor, POLLIN, 0});
            }
            if (::poll(waits.data(), waits.size(), waitTimeoutMs()) < 0 && errno != EINTR) {
                note(systemError("the MIDI input stopped: waiting for the MIDI systems failed", errno));
                return;
            }
            if (stopping_.load())
                return;
            eventfd_t wakeups = 0;
            static_cast<void>(::eventfd_read(wakeup_->get(), &wakeups)); // EAGAIN: woken by something else

            bool sourcesChanged = false;
            if (jack_) {
                jack_->deliverPresses(handlers_.notePressed);
                takeProblems(jack_->takeProblems());
                if (jack_->serverGone()) {
                    retireJack();
                    sourcesChanged = true;
                } else {
                    sourcesChanged = jack_->followPortChanges();
                }
            }
            if (nextClosingCheck_ && SteadyClock::now() >= *nextClosingCheck_)
                closeRetiredJack();
            if (watchIndex < firstAlsaIndex && (waits[watchIndex].revents & POLLIN) != 0 && jackFileAppeared() && !jack_
                && !closingJack_)
                scheduleJackAttempts();
            if (nextJackAttempt_ && SteadyClock::now() >= *nextJackAttempt_) {
                attemptJack();
                sourcesChanged = sourcesChanged || jack_ != nullptr;
            }
            if (alsa_) {
                bool alsaReady = false;
                for (std::size_t i = firstAlsaIndex; i < waits.size(); ++i)
                    alsaReady = alsaReady || waits[i].revents != 0;
                if (alsaReady && alsa_->readEvents(handlers_)) {
                    sourcesChanged = true;
                    // JACK's bridges of what ALSA hears now are left out, the others listened to.
                    if (jack_) {
                        jack_->alsaSourcesHeard(alsa_->heardSources());
                        jack_->followPortChanges();
                    }
                }
                takeProblems(alsa_->takeProblems());
            }
            if (sourcesChanged)
                publishSources();
        }
    }

    std::vector<std::string> gatherSources() const
    {
        std::vector<std::string> sources;
        if (alsa_)
            sources = alsa_->sources();
        if (jack_) {
            for (std::string& source : jack_->sources())
                sources.push_back(std::move(source));
        }
        return sources;
    }

    void publishSources()
    {
        std::vector<std::string> sources = gatherSources();
        {
            const std::lock_guard lock(mutex_);
            if (sources == sources_)
                return;
            sources_ = std::move(sources);
        }
        if (handlers_.sourcesChanged)
            handlers_.sourcesChanged();
    }

    void note(std::string problem)
    {
        const std::lock_guard lock(mutex_);
        problems_.push_back(std::move(problem));
    }

    void takeProblems(std::vector<std::string> problems)
    {
        for (std::string& problem : problems)
            note(std::move(problem));
    }

    const MidiInputHandlers handlers_;
    const std::string clientName_;
    // Shared with the JACK clients' callbacks.
    std::shared_ptr<const FileDescriptor> wakeup_;
    FileDescriptor jackWatch_;
    // Used by the thread below once it runs.
    std::unique_ptr<AlsaSequencerInput> alsa_;
    std::unique_ptr<JackMidiInput> jack_;
    std::unique_ptr<JackMidiInput> closingJack_; // its server has gone
    SteadyClock::time_point closingSince_;
    std::chrono::milliseconds closingCheck_{firstClosingCheck};
    std::optional<SteadyClock::time_point> nextClosingCheck_;
    std::string jackError_;
    std::optional<SteadyClock::time_point> nextJackAttempt_;
    std::chrono::milliseconds jackRetry_{firstJackRetry};
    int jackAttemptsLeft_ = 0;
    std::atomic<bool> stopping_{false};

    mutable std::mutex mutex_;
    std::vector<std::string> sources_;  // guarded by mutex_
    std::vector<std::string> problems_; // guarded by mutex_

    std::thread thread_;
};
#else
// The MIDI systems that this input knows are Linux's.
class MidiKeyboardInput::Listener {
public:
    Listener(MidiInputHandlers, std::string) { }
    std::vector<std::string> listenedSources() const { return {}; }
    std::vector<std::string> problems() const { return {"MIDI input is not built for this system"}; }
};
#endif

MidiKeyboardInput::MidiKeyboardInput(MidiInputHandlers handlers, std::string clientName)
    : listener_(std::make_unique<Listener>(std::move(handlers), std::move(clientName)))
{
}

MidiKeyboardInput::~MidiKeyboardInput() = default;

std::vector<std::string> MidiKeyboardInput::listenedSources() const
{
    return listener_->listenedSources();
}

std::vector<std::string> MidiKeyboardInput::problems() const
{
    return listener_->problems();
}

} // namespace solvane
