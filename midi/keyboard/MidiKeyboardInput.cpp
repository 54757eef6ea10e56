// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/keyboard/MidiKeyboardInput.h"

#if defined(__linux__)
#include "midi/keyboard/AlsaPortFollower.h"
#include "midi/keyboard/JackMidiInput.h"
#include "midi/MidiPortRules.h"
#include "midi/outputs/LibraryLogs.h"
#include "midi/outputs/AlsaPorts.h"
#include "platform/Configuration.h"
#include "platform/Processes.h"
#include "platform/WaitSet.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#elif defined(_WIN32)
#include "midi/keyboard/MidiMessageFilter.h"

#include <rtmidi/RtMidi.h>

#include <memory>
#include <mutex>
#include <span>
#include <utility>
#endif

namespace solvane {
namespace {

#if defined(__linux__)

using SteadyClock = std::chrono::steady_clock;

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

static_assert(alsa_events::note == SND_SEQ_EVENT_NOTE && alsa_events::noteOn == SND_SEQ_EVENT_NOTEON
              && alsa_events::clientChange == SND_SEQ_EVENT_CLIENT_CHANGE
              && alsa_events::clientExit == SND_SEQ_EVENT_CLIENT_EXIT
              && alsa_events::portStart == SND_SEQ_EVENT_PORT_START
              && alsa_events::portExit == SND_SEQ_EVENT_PORT_EXIT
              && alsa_events::portChange == SND_SEQ_EVENT_PORT_CHANGE);

// Others may not send to the program's port on their own: a port open to
// subscribers would be listed as a system output, by this program too.
constexpr unsigned int ownPortCapabilities = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT;
constexpr unsigned int ownPortType = SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION;

std::string alsaError(std::string_view what, int status)
{
    return std::string(what) + " : " + snd_strerror(status);
}

AlsaEvent eventOf(const snd_seq_event_t& event)
{
    AlsaEvent read;
    read.type = event.type;
    read.sender = {event.source.client, event.source.port};
    switch (event.type) {
    case SND_SEQ_EVENT_NOTE:
    case SND_SEQ_EVENT_NOTEON:
        read.note = event.data.note.note;
        read.velocity = event.data.note.velocity;
        break;
    case SND_SEQ_EVENT_CLIENT_CHANGE:
    case SND_SEQ_EVENT_CLIENT_EXIT:
    case SND_SEQ_EVENT_PORT_START:
    case SND_SEQ_EVENT_PORT_EXIT:
    case SND_SEQ_EVENT_PORT_CHANGE:
        read.subject = {event.data.addr.client, event.data.addr.port};
        break;
    default:
        break;
    }
    return read;
}

// A client of the ALSA sequencer that listens to every source of notes, and
// follows the sequencer's announcements to listen to new sources and to see
// system outputs come and go; what it decides is AlsaPortFollower's. Used by
// the input's thread.
class AlsaClient final : public AlsaSequencerCalls {
public:
    // Opens a client named clientName and listens to the sources already
    // there; nullptr, and why in `error`, when there is none.
    static std::unique_ptr<AlsaClient> open(const std::string& clientName, std::optional<std::string> configuredOutput,
                                            ProblemReport report, std::string& error)
    {
        silenceAlsaLog();
        std::unique_ptr<AlsaClient> alsa(new AlsaClient(std::move(configuredOutput), std::move(report)));
        const int opened = alsaSequencerMissing()
            ? -ENOENT
            : snd_seq_open(&alsa->handle_, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK);
        if (opened < 0) {
            alsa->handle_ = nullptr; // nothing to close
            error = opened == -ENOENT ? std::string(noAlsaSequencer)
                                      : alsaError("le séquenceur ALSA ne peut être ouvert", opened);
            return nullptr;
        }
        if (const int named = snd_seq_set_client_name(alsa->handle_, clientName.c_str()); named < 0) {
            error = alsaError("le séquenceur ALSA refuse le nom du client d'entrée", named);
            return nullptr;
        }
        // Clock and active sensing would otherwise fill the client's input while
        // the thread waits on something else, and an overrun loses everything queued.
        for (const int used : AlsaPortFollower::filteredInEvents) {
            if (const int filtered = snd_seq_set_client_event_filter(alsa->handle_, used); filtered < 0) {
                error = alsaError("le séquenceur ALSA refuse le filtre d'événements de l'entrée", filtered);
                return nullptr;
            }
        }
        alsa->client_ = snd_seq_client_id(alsa->handle_);
        alsa->port_ = snd_seq_create_simple_port(alsa->handle_, clientName.c_str(), ownPortCapabilities, ownPortType);
        if (alsa->port_ < 0) {
            error = alsaError("le séquenceur ALSA refuse un port d'entrée", alsa->port_);
            return nullptr;
        }
        // Following the announcements first, then looking at what is there,
        // lets no port slip between the two.
        const int announced =
            snd_seq_connect_from(alsa->handle_, alsa->port_, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
        if (announced < 0) {
            error = alsaError("les annonces du séquenceur ALSA ne peuvent être suivies", announced);
            return nullptr;
        }
        alsa->follower.start();
        return alsa;
    }

    ~AlsaClient() override
    {
        if (handle_ != nullptr)
            snd_seq_close(handle_); // also removes the port and its subscriptions
    }
    AlsaClient(const AlsaClient&) = delete;
    AlsaClient& operator=(const AlsaClient&) = delete;

    std::vector<AlsaPortFacts> ports() override { return alsaPortsOf(*handle_, client_); }
    std::optional<AlsaPortFacts> port(AlsaAddress address) override { return alsaPortOf(*handle_, address, client_); }
    int listenTo(AlsaAddress source) override { return snd_seq_connect_from(handle_, port_, source.client, source.port); }
    bool listensTo(AlsaAddress source) override
    {
        snd_seq_port_subscribe_t* subscription = nullptr;
        snd_seq_port_subscribe_alloca(&subscription);
        const snd_seq_addr_t sender{static_cast<unsigned char>(source.client), static_cast<unsigned char>(source.port)};
        const snd_seq_addr_t destination{static_cast<unsigned char>(client_), static_cast<unsigned char>(port_)};
        snd_seq_port_subscribe_set_sender(subscription, &sender);
        snd_seq_port_subscribe_set_dest(subscription, &destination);
        return snd_seq_get_port_subscription(handle_, subscription) == 0;
    }
    int stopListening(AlsaAddress source) override
    {
        return snd_seq_disconnect_from(handle_, port_, source.client, source.port);
    }

    // File descriptors that become readable when events wait.
    [[nodiscard]] std::vector<int> descriptors() const
    {
        const int count = snd_seq_poll_descriptors_count(handle_, POLLIN);
        std::vector<pollfd> polled(static_cast<std::size_t>(std::max(count, 0)));
        const int filled =
            snd_seq_poll_descriptors(handle_, polled.data(), static_cast<unsigned int>(polled.size()), POLLIN);
        std::vector<int> descriptors;
        for (int i = 0; i < filled; ++i)
            descriptors.push_back(polled[static_cast<std::size_t>(i)].fd);
        return descriptors;
    }

    // Handles every waiting event (see AlsaPortFollower::handle); true when
    // the sources listened to changed.
    bool readEvents(const MidiInputHandlers& handlers)
    {
        bool sourcesChanged = false;
        for (;;) {
            snd_seq_event_t* event = nullptr;
            const int status = snd_seq_event_input(handle_, &event);
            if (status == -EAGAIN)
                break;
            // The sequencer cleared the client's input: announcements may be lost.
            if (status == -ENOSPC) {
                sourcesChanged = follower.overran(handlers) || sourcesChanged;
                continue;
            }
            if (status < 0) {
                if (handlers.problem)
                    handlers.problem(alsaError("la lecture du séquenceur ALSA a échoué", status));
                break;
            }
            sourcesChanged = follower.handle(eventOf(*event), handlers) || sourcesChanged;
        }
        return sourcesChanged;
    }

    AlsaPortFollower follower;

private:
    AlsaClient(std::optional<std::string> configuredOutput, ProblemReport report)
        : follower(*this, std::move(configuredOutput), std::move(report))
    {
    }

    snd_seq_t* handle_ = nullptr;
    int client_ = -1;
    int port_ = -1;
};

class Listener final : public MidiKeyboardInput {
public:
    Listener(MidiInputHandlers handlers, std::string clientName)
        : handlers_(std::move(handlers))
        , clientName_(std::move(clientName))
    {
        std::string alsaProblem;
        alsa_ = AlsaClient::open(clientName_, configuredValue(configuredOutputSetting), handlers_.problem, alsaProblem);
        if (!alsa_)
            note(alsaProblem);
        // Watching before the first try: a server that starts in between is seen.
        watchForJackServers();
        // Without a server's socket there is nothing to reach, and trying
        // would still open JACK's metadata database.
        if (!jackServerSocketPresent())
            note(std::string(JackMidiInput::noServer));
        else if (!openJack())
            note(jackError_);
        sources_ = gatherSources();
        thread_ = std::thread([this] {
            nameThisThread(threadName);
            run();
        });
    }

    ~Listener() override
    {
        stopping_.store(true);
        waits_.waker()();
        thread_.join();
        const auto giveUpAt = SteadyClock::now() + closingAtEndLimit;
        while (closingJack_ && !closingJack_->closable() && SteadyClock::now() < giveUpAt)
            std::this_thread::sleep_for(firstClosingCheck);
        // The client in use is closed before the retired ones go.
        jack_.reset();
    }

    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    std::vector<std::string> listenedSources() const override
    {
        const std::lock_guard lock(mutex_);
        return sources_;
    }

private:
    void watchForJackServers()
    {
        if (const std::optional<std::string> refused = waits_.watchFolder(jackServerFolder))
            note("un serveur JACK démarré plus tard ne sera pas remarqué : " + *refused);
    }

    // True when the server took the input; else jackError_ says why.
    bool openJack()
    {
        // The counter goes with the client, which JACK may keep calling after
        // this input has gone (see JackMidiInput).
        JackMidiInput::Opened opened =
            JackMidiInput::open(clientName_, alsa_ != nullptr, waits_.waker(), handlers_.problem);
        jack_ = std::move(opened.input);
        jackError_ = std::move(opened.error);
        if (!jack_)
            return false;
        if (alsa_)
            jack_->alsaHeard(alsa_->follower.hearing());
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
        note("le serveur JACK s'est arrêté ; un serveur JACK qui redémarre sera écouté");
    }

    void closeRetiredJack()
    {
        if (closingJack_->closable()) {
            retiredJack_.push_back(std::move(closingJack_));
            nextClosingCheck_.reset();
            // A server may have started meanwhile.
            if (waits_.watchesFolder() && jackServerSocketPresent())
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
        waits_.stopWatchingFolder();
        note("le serveur JACK s'est arrêté mais la bibliothèque de JACK a gardé son client ; "
             "JACK sera de nouveau écouté au prochain démarrage du programme");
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
        note("un serveur JACK semblait démarrer mais ne répond pas : " + jackError_);
    }

    std::optional<std::chrono::milliseconds> waitTimeout() const
    {
        std::optional<SteadyClock::time_point> next = nextJackAttempt_;
        if (nextClosingCheck_ && (!next || *nextClosingCheck_ < *next))
            next = nextClosingCheck_;
        if (!next)
            return std::nullopt;
        return std::chrono::ceil<std::chrono::milliseconds>(*next - SteadyClock::now());
    }

    void run()
    {
        for (;;) {
            const std::vector<int> alsaDescriptors = alsa_ ? alsa_->descriptors() : std::vector<int>{};
            const WaitSet::Woken woken = waits_.wait(alsaDescriptors, waitTimeout());
            if (!woken.failure.empty()) {
                note("l'entrée MIDI s'est arrêtée : l'attente des systèmes MIDI a échoué : " + woken.failure);
                return;
            }
            if (stopping_.load())
                return;

            bool sourcesChanged = false;
            if (jack_) {
                jack_->deliverPresses(handlers_.notePressed);
                if (jack_->serverGone()) {
                    retireJack();
                    sourcesChanged = true;
                } else {
                    sourcesChanged = jack_->followPortChanges();
                }
            }
            if (nextClosingCheck_ && SteadyClock::now() >= *nextClosingCheck_)
                closeRetiredJack();
            // Failed attempts make JACK's metadata folder: only a socket can mean a server.
            const bool serverMayHaveStarted =
                std::any_of(woken.newFiles.begin(), woken.newFiles.end(), &mayBeJackServerSocket);
            if (serverMayHaveStarted && !jack_ && !closingJack_)
                scheduleJackAttempts();
            if (nextJackAttempt_ && SteadyClock::now() >= *nextJackAttempt_) {
                attemptJack();
                sourcesChanged = sourcesChanged || jack_ != nullptr;
            }
            if (alsa_ && woken.descriptorsReady && alsa_->readEvents(handlers_)) {
                sourcesChanged = true;
                // JACK's bridges of what ALSA hears now are left out, the others listened to.
                if (jack_) {
                    jack_->alsaHeard(alsa_->follower.hearing());
                    jack_->followPortChanges();
                }
            }
            if (sourcesChanged)
                publishSources();
        }
    }

    std::vector<std::string> gatherSources() const
    {
        std::vector<std::string> sources;
        if (alsa_)
            sources = alsa_->follower.sources();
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

    void note(const std::string& problem) const
    {
        if (handlers_.problem)
            handlers_.problem(problem);
    }

    const MidiInputHandlers handlers_;
    const std::string clientName_;
    // Its waker is shared with the JACK clients' callbacks.
    WaitSet waits_;
    // Used by the thread below once it runs.
    std::unique_ptr<AlsaClient> alsa_;
    // Clients whose server has gone and whose notification thread has ended.
    // JACK's process thread of such a client does not end with its server
    // and may still run a cycle on it: what it reaches stays until the input
    // goes, after the client in use.
    std::vector<std::unique_ptr<JackMidiInput>> retiredJack_;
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
    std::vector<std::string> sources_; // guarded by mutex_

    std::thread thread_;
};
#elif defined(_WIN32)
// Windows' MIDI inputs through RtMidi's WinMM back end. Every input there when
// the program starts is listened to: WinMM announces no input that comes
// later, and nothing is polled. WinMM calls back on threads of its own, one
// for each input: a lock keeps the handlers to one at a time.
class Listener final : public MidiKeyboardInput {
public:
    Listener(MidiInputHandlers handlers, std::string clientName)
        : handlers_(std::move(handlers))
    {
        try {
            RtMidiIn probe(RtMidi::WINDOWS_MM, clientName);
            probe.setErrorCallback(&onError, this);
            const unsigned count = probe.getPortCount();
            for (unsigned number = 0; number < count; ++number)
                listenTo(number, clientName);
        } catch (const RtMidiError& error) {
            note(error.getMessage());
        }
    }

    // Closing an input stops its calls back.
    ~Listener() override
    {
        for (const std::unique_ptr<Source>& source : sources_)
            source->input->closePort();
    }

    std::vector<std::string> listenedSources() const override
    {
        const std::lock_guard lock(mutex_);
        return names_;
    }

private:
    struct Source {
        Listener* owner = nullptr;
        std::unique_ptr<RtMidiIn> input;
        MidiMessageFilter filter; // its input's calls back only
    };

    void listenTo(unsigned number, const std::string& clientName)
    {
        auto source = std::make_unique<Source>();
        source->owner = this;
        source->input = std::make_unique<RtMidiIn>(RtMidi::WINDOWS_MM, clientName);
        source->input->setErrorCallback(&onError, this);
        const std::string name = source->input->getPortName(number);
        source->input->setCallback(&onMessage, source.get());
        source->input->openPort(number, name);
        if (!source->input->isPortOpen())
            return; // said by onError
        const std::lock_guard lock(mutex_);
        names_.push_back(name);
        sources_.push_back(std::move(source));
    }

    static void onMessage(double, std::vector<unsigned char>* message, void* userData)
    {
        auto* source = static_cast<Source*>(userData);
        Listener& owner = *source->owner;
        const std::lock_guard lock(owner.handling_);
        source->filter.read(std::span<const std::uint8_t>(message->data(), message->size()), [&owner](std::uint8_t note) {
            if (owner.handlers_.notePressed)
                owner.handlers_.notePressed(note);
        });
    }

    // Warnings leave the call's work done; errors are problems.
    static void onError(RtMidiError::Type type, const std::string& text, void* userData)
    {
        if (type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING)
            static_cast<Listener*>(userData)->note(text);
    }

    // WinMM's threads report one at a time, as the handlers run.
    void note(const std::string& problem)
    {
        const std::lock_guard lock(handling_);
        if (handlers_.problem)
            handlers_.problem(problem);
    }

    const MidiInputHandlers handlers_;
    std::mutex handling_; // one handler at a time
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Source>> sources_; // made before any call back, guarded by mutex_
    std::vector<std::string> names_;               // guarded by mutex_
};
#else
// The MIDI systems that this input knows are Linux's and Windows'.
class Listener final : public MidiKeyboardInput {
public:
    Listener(const MidiInputHandlers& handlers, const std::string&)
    {
        if (handlers.problem)
            handlers.problem("l'entrée MIDI n'existe pas pour ce système");
    }
    std::vector<std::string> listenedSources() const override { return {}; }
};
#endif

} // namespace

std::unique_ptr<MidiKeyboardInput> MidiKeyboardInput::start(MidiInputHandlers handlers, std::string clientName)
{
    return std::make_unique<Listener>(std::move(handlers), std::move(clientName));
}

} // namespace solvane
