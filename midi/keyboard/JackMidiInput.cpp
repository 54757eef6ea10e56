// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/keyboard/JackMidiInput.h"

#include "midi/outputs/LibraryLogs.h"
#include "midi/MidiPortRules.h"
#include "platform/Processes.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <new>
#include <span>
#include <utility>

namespace solvane {

namespace {

// Presses waiting for the owner's thread, one byte each: far more than
// two hands play between two wake-ups.
constexpr std::size_t pressBufferBytes = 1024;

struct PortNamesFree {
    void operator()(const char** names) const { jack_free(static_cast<void*>(names)); }
};

std::string statusText(jack_status_t status)
{
    if ((status & JackServerFailed) != 0)
        return std::string(JackMidiInput::noServer);
    return "le serveur JACK refuse un client (état " + std::to_string(static_cast<unsigned>(status)) + ")";
}

std::vector<std::string> aliasesOf(const jack_port_t* port)
{
    const auto size = static_cast<std::size_t>(jack_port_name_size());
    std::string first(size, '\0');
    std::string second(size, '\0');
    char* const buffers[2] = {first.data(), second.data()};
    const int count = jack_port_get_aliases(port, buffers);
    std::vector<std::string> aliases;
    for (int i = 0; i < count && i < 2; ++i)
        aliases.emplace_back(buffers[i]);
    return aliases;
}

} // namespace

struct JackMidiInput::Client {
    explicit Client(std::function<void()> wakeOwner)
        : wake(std::move(wakeOwner))
    {
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    ~Client()
    {
        // Closing also deactivates: no callback runs once it has returned.
        // A client whose server has gone is not closed: JACK's library can
        // crash inside jack_client_close then, and its threads have ended
        // (see closable); what the library holds for it stays with it.
        if (handle != nullptr && !serverGone.load())
            jack_client_close(handle);
        if (presses != nullptr)
            jack_ringbuffer_free(presses);
    }

    // JACK's notification thread, known from its first callback; the
    // server's end comes through it too.
    void noteNotificationThread()
    {
        ThreadId unknown = 0;
        notificationThread.compare_exchange_strong(unknown, currentThreadId());
    }

    std::function<void()> wake;
    jack_client_t* handle = nullptr;
    jack_port_t* port = nullptr;
    jack_ringbuffer_t* presses = nullptr;
    MidiMessageFilter filter; // JACK's process thread only
    std::atomic<bool> portsChanged{true};
    std::atomic<bool> serverGone{false};
    std::atomic<bool> pressesLost{false};
    std::atomic<ThreadId> notificationThread{0};
};

JackMidiInput::JackMidiInput(bool alsaListened, std::function<void()> wake, ProblemReport report)
    : alsa_{alsaListened, {}, {}}
    , client_(std::make_unique<Client>(std::move(wake)))
    , report_(std::move(report))
{
}

JackMidiInput::~JackMidiInput()
{
    if (!closable())
        static_cast<void>(client_.release()); // JACK's threads may still call it
}

JackMidiInput::Opened JackMidiInput::open(const std::string& clientName, bool alsaListened, std::function<void()> wake,
                                          ProblemReport report)
{
    silenceJackLog();
    std::unique_ptr<JackMidiInput> input(new JackMidiInput(alsaListened, std::move(wake), std::move(report)));
    Client& client = *input->client_;
    jack_status_t status{};
    client.handle = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
    if (client.handle == nullptr)
        return {nullptr, statusText(status)};
    client.presses = jack_ringbuffer_create(pressBufferBytes);
    if (client.presses == nullptr)
        throw std::bad_alloc();
    client.port = jack_port_register(client.handle, "input", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (client.port == nullptr)
        return {nullptr, "le serveur JACK refuse un port d'entrée MIDI"};
    // A client that registers its port before it is active refuses the
    // connection until then; its activation reorders the graph.
    if (jack_set_process_callback(client.handle, &JackMidiInput::process, &client) != 0
        || jack_set_port_registration_callback(client.handle, &JackMidiInput::portRegistered, &client) != 0
        || jack_set_graph_order_callback(client.handle, &JackMidiInput::graphReordered, &client) != 0)
        return {nullptr, "le serveur JACK refuse les fonctions de rappel de l'entrée"};
    // Written as a signal handler is: the owner's thread does the rest.
    jack_on_info_shutdown(
        client.handle,
        [](jack_status_t, const char*, void* arg) {
            auto& stopped = *static_cast<Client*>(arg);
            stopped.noteNotificationThread();
            stopped.serverGone.store(true);
            stopped.wake();
        },
        &client);
    if (const int activated = jack_activate(client.handle); activated != 0)
        return {nullptr, "le serveur JACK refuse d'activer l'entrée (" + std::to_string(activated) + ")"};
    return {std::move(input), {}};
}

// JACK's real-time thread: no lock, no allocation, no wait.
int JackMidiInput::process(std::uint32_t frames, void* client)
{
    auto& input = *static_cast<Client*>(client);
    // A cycle after the server's end reaches a port that has gone.
    if (input.serverGone.load())
        return 0;
    void* const buffer = jack_port_get_buffer(input.port, frames);
    const std::uint32_t count = jack_midi_get_event_count(buffer);
    bool pressed = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event{};
        if (jack_midi_event_get(&event, buffer, i) != 0)
            continue;
        input.filter.read(std::span<const std::uint8_t>(event.buffer, event.size), [&](std::uint8_t note) {
            if (jack_ringbuffer_write(input.presses, reinterpret_cast<const char*>(&note), 1) == 1)
                pressed = true;
            else
                input.pressesLost.store(true);
        });
    }
    if (pressed)
        input.wake();
    return 0;
}

// JACK's notification thread, which may not call the server back: the
// connecting is done by the owner's thread.
void JackMidiInput::portRegistered(std::uint32_t, int, void* client)
{
    auto& input = *static_cast<Client*>(client);
    input.noteNotificationThread();
    input.portsChanged.store(true);
    input.wake();
}

int JackMidiInput::graphReordered(void* client)
{
    portRegistered(0, 0, client);
    return 0;
}

bool JackMidiInput::serverGone() const
{
    return client_->serverGone.load();
}

bool JackMidiInput::closable() const
{
    if (!client_->serverGone.load())
        return true;
    const ThreadId notificationThread = client_->notificationThread.load();
    return notificationThread != 0 && threadHasEnded(notificationThread);
}

void JackMidiInput::deliverPresses(const std::function<void(int note)>& notePressed)
{
    std::uint8_t note = 0;
    while (jack_ringbuffer_read(client_->presses, reinterpret_cast<char*>(&note), 1) == 1) {
        if (notePressed)
            notePressed(note);
    }
    if (client_->pressesLost.exchange(false) && report_)
        report_("des touches reçues par JACK ont été perdues, lues trop tard");
}

void JackMidiInput::alsaHeard(AlsaHearing hearing)
{
    alsa_ = std::move(hearing);
    client_->portsChanged.store(true);
}

bool JackMidiInput::followPortChanges()
{
    if (!client_->portsChanged.exchange(false) || client_->serverGone.load())
        return false;
    const std::unique_ptr<const char*, PortNamesFree> names(
        jack_get_ports(client_->handle, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput));
    const char* const ownPort = jack_port_name(client_->port);
    std::set<std::string> listened;
    for (const char** name = names.get(); name != nullptr && *name != nullptr; ++name) {
        const jack_port_t* const port = jack_port_by_name(client_->handle, *name);
        if (port == nullptr)
            continue; // gone since the listing
        JackPortFacts facts;
        facts.name = *name;
        facts.aliases = aliasesOf(port);
        facts.midiSource = (jack_port_flags(port) & JackPortIsOutput) != 0;
        facts.physical = (jack_port_flags(port) & JackPortIsPhysical) != 0;
        facts.ofThisInput = jack_port_is_mine(client_->handle, port) != 0;
        if (!isJackSourceToListen(facts, alsa_))
            continue;
        const int connected = jack_port_connected_to(client_->port, *name) != 0
            ? 0
            : jack_connect(client_->handle, *name, ownPort);
        // EEXIST: connected meanwhile by someone else.
        if (connected == 0 || connected == EEXIST) {
            listened.insert(facts.name);
        } else if (jack_port_by_name(client_->handle, *name) != nullptr && report_) { // else gone since the listing
            // Tried again at the next change of the graph.
            report_("la source JACK « " + facts.name + " » ne peut pas encore être écoutée (" + std::to_string(connected)
                    + ")");
        }
    }
    const bool changed = listened != sources_;
    sources_ = std::move(listened);
    return changed;
}

std::vector<std::string> JackMidiInput::sources() const
{
    return {sources_.begin(), sources_.end()};
}

} // namespace solvane
