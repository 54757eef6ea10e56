#include "midi/AlsaSequencerInput.h"

#include "midi/AlsaLog.h"
#include "midi/MidiPortRules.h"

#include <alsa/asoundlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <new>
#include <string_view>
#include <utility>

namespace solvane {

namespace {

constexpr unsigned int readBySubscription = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
constexpr unsigned int writeBySubscription = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
constexpr unsigned int midiPortTypes = SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_SYNTH | SND_SEQ_PORT_TYPE_APPLICATION;
// Others may not send to the program's port on their own: a port open to
// subscribers would be listed as a system output, by this program too.
constexpr unsigned int ownPortCapabilities = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT;
constexpr unsigned int ownPortType = SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION;
constexpr std::uint8_t noteOnStatus = 0x90;
constexpr std::uint8_t channelMask = 0x0F;

std::string alsaError(std::string_view what, int status)
{
    return std::string(what) + ": " + snd_strerror(status);
}

struct ClientInfoFree {
    void operator()(snd_seq_client_info_t* info) const { snd_seq_client_info_free(info); }
};
struct PortInfoFree {
    void operator()(snd_seq_port_info_t* info) const { snd_seq_port_info_free(info); }
};
using ClientInfo = std::unique_ptr<snd_seq_client_info_t, ClientInfoFree>;
using PortInfo = std::unique_ptr<snd_seq_port_info_t, PortInfoFree>;

ClientInfo newClientInfo()
{
    snd_seq_client_info_t* info = nullptr;
    if (snd_seq_client_info_malloc(&info) < 0)
        throw std::bad_alloc();
    return ClientInfo(info);
}

PortInfo newPortInfo()
{
    snd_seq_port_info_t* info = nullptr;
    if (snd_seq_port_info_malloc(&info) < 0)
        throw std::bad_alloc();
    return PortInfo(info);
}

bool hasAll(unsigned int bits, unsigned int wanted)
{
    return (bits & wanted) == wanted;
}

AlsaPortFacts factsOf(snd_seq_client_info_t& client, const snd_seq_port_info_t& port, int ownClient)
{
    const unsigned int capability = snd_seq_port_info_get_capability(&port);
    AlsaPortFacts facts;
    facts.client = snd_seq_port_info_get_client(&port);
    facts.port = snd_seq_port_info_get_port(&port);
    facts.clientName = snd_seq_client_info_get_name(&client);
    facts.portName = snd_seq_port_info_get_name(&port);
    facts.readableBySubscription = hasAll(capability, readBySubscription);
    facts.writableBySubscription = hasAll(capability, writeBySubscription);
    facts.hidden = (capability & SND_SEQ_PORT_CAP_NO_EXPORT) != 0;
    facts.carriesMidi = (snd_seq_port_info_get_type(&port) & midiPortTypes) != 0;
    // The program's MIDI output is a client of its own in this process.
    facts.ofThisProgram = facts.client == ownClient || snd_seq_client_info_get_pid(&client) == ::getpid();
    return facts;
}

} // namespace

struct AlsaSequencerInput::Sequencer {
    Sequencer() = default;
    Sequencer(const Sequencer&) = delete;
    Sequencer& operator=(const Sequencer&) = delete;
    ~Sequencer()
    {
        if (handle != nullptr)
            snd_seq_close(handle); // also removes the port and its subscriptions
    }

    snd_seq_t* handle = nullptr;
    int client = -1;
    int port = -1;
};

AlsaSequencerInput::Opened AlsaSequencerInput::open(const std::string& clientName)
{
    silenceAlsaLog();
    auto sequencer = std::make_unique<Sequencer>();
    const int opened = alsaSequencerMissing()
        ? -ENOENT
        : snd_seq_open(&sequencer->handle, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK);
    if (opened < 0) {
        sequencer->handle = nullptr; // nothing to close
        return {nullptr, alsaError(opened == -ENOENT ? "there is no ALSA sequencer on this machine"
                                                     : "the ALSA sequencer cannot be opened",
                                   opened)};
    }
    if (const int named = snd_seq_set_client_name(sequencer->handle, clientName.c_str()); named < 0)
        return {nullptr, alsaError("the ALSA sequencer refused the client's name", named)};
    sequencer->client = snd_seq_client_id(sequencer->handle);
    sequencer->port = snd_seq_create_simple_port(sequencer->handle, clientName.c_str(), ownPortCapabilities, ownPortType);
    if (sequencer->port < 0)
        return {nullptr, alsaError("the ALSA sequencer refused an input port", sequencer->port)};
    // Following the announcements first, then looking at what is there, lets
    // no port slip between the two.
    const int announced = snd_seq_connect_from(sequencer->handle, sequencer->port, SND_SEQ_CLIENT_SYSTEM,
                                               SND_SEQ_PORT_SYSTEM_ANNOUNCE);
    if (announced < 0)
        return {nullptr, alsaError("the ALSA sequencer's announcements cannot be followed", announced)};
    std::unique_ptr<AlsaSequencerInput> input(new AlsaSequencerInput(std::move(sequencer)));
    input->listenToAll();
    return {std::move(input), {}};
}

AlsaSequencerInput::AlsaSequencerInput(std::unique_ptr<Sequencer> sequencer)
    : sequencer_(std::move(sequencer))
{
}

AlsaSequencerInput::~AlsaSequencerInput() = default;

std::vector<int> AlsaSequencerInput::descriptors() const
{
    const int count = snd_seq_poll_descriptors_count(sequencer_->handle, POLLIN);
    std::vector<pollfd> polled(static_cast<std::size_t>(std::max(count, 0)));
    const int filled = snd_seq_poll_descriptors(sequencer_->handle, polled.data(), static_cast<unsigned int>(polled.size()),
                                                POLLIN);
    std::vector<int> descriptors;
    for (int i = 0; i < filled; ++i)
        descriptors.push_back(polled[static_cast<std::size_t>(i)].fd);
    return descriptors;
}

void AlsaSequencerInput::listenToAll()
{
    const ClientInfo client = newClientInfo();
    const PortInfo port = newPortInfo();
    snd_seq_client_info_set_client(client.get(), -1);
    while (snd_seq_query_next_client(sequencer_->handle, client.get()) >= 0) {
        snd_seq_port_info_set_client(port.get(), snd_seq_client_info_get_client(client.get()));
        snd_seq_port_info_set_port(port.get(), -1);
        while (snd_seq_query_next_port(sequencer_->handle, port.get()) >= 0)
            consider(snd_seq_port_info_get_client(port.get()), snd_seq_port_info_get_port(port.get()), nullptr);
    }
}

bool AlsaSequencerInput::consider(int clientNumber, int portNumber, const MidiInputHandlers* handlers)
{
    const Address address{clientNumber, portNumber};
    const ClientInfo client = newClientInfo();
    const PortInfo port = newPortInfo();
    // A port that is gone again before it is asked about is no port.
    if (snd_seq_get_any_client_info(sequencer_->handle, clientNumber, client.get()) < 0
        || snd_seq_get_any_port_info(sequencer_->handle, clientNumber, portNumber, port.get()) < 0)
        return handlers != nullptr && forget(address, *handlers);
    const AlsaPortFacts facts = factsOf(*client, *port, sequencer_->client);
    const std::string name = alsaPortName(facts);

    const bool output = isAlsaSystemOutput(facts);
    if (output != outputs_.contains(address)) {
        if (output)
            outputs_.emplace(address, name);
        else
            outputs_.erase(address);
        if (handlers != nullptr && handlers->outputChanged)
            handlers->outputChanged({output ? MidiOutputChange::Kind::Appeared : MidiOutputChange::Kind::Gone, name});
    }

    const bool source = isAlsaSourceToListen(facts);
    if (source == sources_.contains(address))
        return false;
    if (!source) {
        sources_.erase(address);
        return true;
    }
    const int connected = snd_seq_connect_from(sequencer_->handle, sequencer_->port, clientNumber, portNumber);
    // EBUSY: the subscription exists already, from an announcement that
    // crossed the first look.
    if (connected < 0 && connected != -EBUSY) {
        problems_.push_back(alsaError("the ALSA source " + name + " cannot be listened to", connected));
        return false;
    }
    sources_.emplace(address, name);
    return true;
}

bool AlsaSequencerInput::forget(const Address& address, const MidiInputHandlers& handlers)
{
    if (const auto output = outputs_.find(address); output != outputs_.end()) {
        const std::string name = output->second;
        outputs_.erase(output);
        if (handlers.outputChanged)
            handlers.outputChanged({MidiOutputChange::Kind::Gone, name});
    }
    return sources_.erase(address) > 0;
}

bool AlsaSequencerInput::forgetClient(int client, const MidiInputHandlers& handlers)
{
    std::vector<Address> addresses;
    for (const auto& [address, name] : outputs_) {
        if (address.first == client)
            addresses.push_back(address);
    }
    for (const auto& [address, name] : sources_) {
        if (address.first == client)
            addresses.push_back(address);
    }
    bool changed = false;
    for (const Address& address : addresses)
        changed = forget(address, handlers) || changed;
    return changed;
}

bool AlsaSequencerInput::readEvents(const MidiInputHandlers& handlers)
{
    bool sourcesChanged = false;
    for (;;) {
        snd_seq_event_t* event = nullptr;
        const int status = snd_seq_event_input(sequencer_->handle, &event);
        if (status == -EAGAIN)
            break;
        if (status == -ENOSPC) {
            problems_.emplace_back("the ALSA sequencer dropped events: the program read them too late");
            continue;
        }
        if (status < 0) {
            problems_.push_back(alsaError("reading the ALSA sequencer failed", status));
            break;
        }
        switch (event->type) {
        case SND_SEQ_EVENT_NOTEON: {
            const std::array<std::uint8_t, 3> bytes{
                static_cast<std::uint8_t>(noteOnStatus | (event->data.note.channel & channelMask)),
                event->data.note.note, event->data.note.velocity};
            filter_.read(bytes, [&](int note) {
                if (handlers.notePressed)
                    handlers.notePressed(note);
            });
            break;
        }
        case SND_SEQ_EVENT_PORT_START:
        case SND_SEQ_EVENT_PORT_CHANGE: // its capabilities may have changed: look at it afresh
            sourcesChanged = consider(event->data.addr.client, event->data.addr.port, &handlers) || sourcesChanged;
            break;
        case SND_SEQ_EVENT_PORT_EXIT:
            sourcesChanged = forget({event->data.addr.client, event->data.addr.port}, handlers) || sourcesChanged;
            break;
        case SND_SEQ_EVENT_CLIENT_EXIT:
            sourcesChanged = forgetClient(event->data.addr.client, handlers) || sourcesChanged;
            break;
        default:
            break; // note-offs, controllers, clock, subscriptions...: nothing to do
        }
    }
    return sourcesChanged;
}

std::vector<std::string> AlsaSequencerInput::sources() const
{
    std::vector<std::string> names;
    for (const auto& [address, name] : sources_)
        names.push_back(name);
    return names;
}

std::vector<std::string> AlsaSequencerInput::takeProblems()
{
    return std::exchange(problems_, {});
}

} // namespace solvane
