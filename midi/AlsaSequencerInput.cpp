/*
 * Opens a client of the ALSA sequencer with one input port and turns the events that reach it into
 * AlsaEvent values for AlsaPortFollower. open() sets the client up step by step and starts the
 * follower last. The follower acts on the sequencer through the Sequencer object, which holds the
 * connection, the client number and the port. The owner waits on descriptors(), then calls
 * readEvents(), which reads until nothing is left. Problems gather in the follower and in
 * problems_ until takeProblems() hands them over.
 */
#include "midi/AlsaSequencerInput.h"

#include "midi/AlsaLog.h"
#include "midi/AlsaPorts.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>

namespace solvane {

namespace {

// eventOf passes ALSA's type numbers on unchanged, so these constants must equal the library's; a
// difference stops the build here instead of having events misread.
static_assert(alsa_events::note == SND_SEQ_EVENT_NOTE && alsa_events::noteOn == SND_SEQ_EVENT_NOTEON
              && alsa_events::clientExit == SND_SEQ_EVENT_CLIENT_EXIT
              && alsa_events::portStart == SND_SEQ_EVENT_PORT_START
              && alsa_events::portExit == SND_SEQ_EVENT_PORT_EXIT
              && alsa_events::portChange == SND_SEQ_EVENT_PORT_CHANGE);

// Others may not send to the program's port on their own: a port open to
// subscribers would be listed as a system output, by this program too.
constexpr unsigned int ownPortCapabilities = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT;
constexpr unsigned int ownPortType = SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION;

// Takes the negative status as ALSA returns it; snd_strerror needs no change of sign.
std::string alsaError(std::string_view what, int status)
{
    return std::string(what) + ": " + snd_strerror(status);
}

// Copies what is needed out of the event, which lies in the library's own buffer and may be
// overwritten by the next read. event.data is a union: only the member that belongs to the type
// may be read, so other types keep just their type and sender.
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

} // namespace

// Owns the connection, and is the follower's way to the sequencer. open() fills its fields one
// after the other, so a failure half-way still closes what was opened when the object goes. Not
// copyable, as two copies would close the same handle.
class AlsaSequencerInput::Sequencer final : public AlsaSequencerCalls {
public:
    Sequencer() = default;
    Sequencer(const Sequencer&) = delete;
    Sequencer& operator=(const Sequencer&) = delete;
    ~Sequencer() override
    {
        if (handle != nullptr)
            snd_seq_close(handle); // also removes the port and its subscriptions
    }

    std::vector<AlsaPortFacts> ports() override { return alsaPortsOf(*handle, client); }
    std::optional<AlsaPortFacts> port(AlsaAddress address) override { return alsaPortOf(*handle, address, client); }
    int listenTo(AlsaAddress source) override { return snd_seq_connect_from(handle, port_, source.client, source.port); }
    // Asks the sequencer itself instead of keeping a list; any failure of the query counts as not
    // listening.
    bool listensTo(AlsaAddress source) override
    {
        snd_seq_port_subscribe_t* subscription = nullptr;
        // Allocated on this function's stack: it needs no free, and must not be kept after the
        // return.
        snd_seq_port_subscribe_alloca(&subscription);
        // ALSA's addresses hold each number in one byte, hence the casts.
        const snd_seq_addr_t sender{static_cast<unsigned char>(source.client), static_cast<unsigned char>(source.port)};
        const snd_seq_addr_t destination{static_cast<unsigned char>(client), static_cast<unsigned char>(port_)};
        snd_seq_port_subscribe_set_sender(subscription, &sender);
        snd_seq_port_subscribe_set_dest(subscription, &destination);
        return snd_seq_get_port_subscription(handle, subscription) == 0;
    }
    int stopListening(AlsaAddress source) override
    {
        return snd_seq_disconnect_from(handle, port_, source.client, source.port);
    }

    snd_seq_t* handle = nullptr;
    int client = -1;
    int port_ = -1;
};

AlsaSequencerInput::Opened AlsaSequencerInput::open(const std::string& clientName,
                                                    std::optional<std::string> configuredOutput)
{
    silenceAlsaLog();
    auto sequencer = std::make_unique<Sequencer>();
    // A missing device takes the same -ENOENT path as an opening that finds none, so both give the
    // same message. Non-blocking mode is what lets readEvents stop with -EAGAIN once the input is
    // empty.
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
    // Clock and active sensing would otherwise fill the client's input while
    // the thread waits on something else, and an overrun loses everything queued.
    for (const int used : AlsaPortFollower::usedEvents) {
        // Each call adds one type to the filter; once it has any, types not added no longer reach
        // the client.
        if (const int filtered = snd_seq_set_client_event_filter(sequencer->handle, used); filtered < 0)
            return {nullptr, alsaError("the ALSA sequencer refused the client's event filter", filtered)};
    }
    // Needed before the follower starts, as ports(), port() and listensTo() all use it.
    sequencer->client = snd_seq_client_id(sequencer->handle);
    sequencer->port_ = snd_seq_create_simple_port(sequencer->handle, clientName.c_str(), ownPortCapabilities, ownPortType);
    if (sequencer->port_ < 0)
        return {nullptr, alsaError("the ALSA sequencer refused an input port", sequencer->port_)};
    // Following the announcements first, then looking at what is there, lets
    // no port slip between the two.
    const int announced = snd_seq_connect_from(sequencer->handle, sequencer->port_, SND_SEQ_CLIENT_SYSTEM,
                                               SND_SEQ_PORT_SYSTEM_ANNOUNCE);
    if (announced < 0)
        return {nullptr, alsaError("the ALSA sequencer's announcements cannot be followed", announced)};
    // The constructor is private, out of std::make_unique's reach.
    std::unique_ptr<AlsaSequencerInput> input(new AlsaSequencerInput(std::move(sequencer), std::move(configuredOutput)));
    input->follower_.start();
    return {std::move(input), {}};
}

// follower_ keeps to the member sequencer_, since the parameter is empty once moved from.
// sequencer_ must stay declared before follower_: it is then made first and destroyed last.
AlsaSequencerInput::AlsaSequencerInput(std::unique_ptr<Sequencer> sequencer, std::optional<std::string> configuredOutput)
    : sequencer_(std::move(sequencer))
    , follower_(*sequencer_, std::move(configuredOutput))
{
}

// Defined here, where Sequencer is a complete type, as unique_ptr needs to delete it.
AlsaSequencerInput::~AlsaSequencerInput() = default;

std::vector<int> AlsaSequencerInput::descriptors() const
{
    const int count = snd_seq_poll_descriptors_count(sequencer_->handle, POLLIN);
    // A negative count is an error code; it becomes an empty list, and the caller has nothing to
    // wait on.
    std::vector<pollfd> polled(static_cast<std::size_t>(std::max(count, 0)));
    const int filled = snd_seq_poll_descriptors(sequencer_->handle, polled.data(), static_cast<unsigned int>(polled.size()),
                                                POLLIN);
    std::vector<int> descriptors;
    for (int i = 0; i < filled; ++i)
        descriptors.push_back(polled[static_cast<std::size_t>(i)].fd);
    return descriptors;
}

// Reads until the input is empty or fails. An overrun does not end the loop: the follower is told,
// and reading goes on with what comes after.
bool AlsaSequencerInput::readEvents(const MidiInputHandlers& handlers)
{
    bool sourcesChanged = false;
    for (;;) {
        snd_seq_event_t* event = nullptr;
        const int status = snd_seq_event_input(sequencer_->handle, &event);
        if (status == -EAGAIN)
            break;
        // The sequencer cleared the client's input: announcements may be lost.
        if (status == -ENOSPC) {
            // The call stands left of the || so that it runs even when a change was already seen;
            // the other way round, later events would be skipped.
            sourcesChanged = follower_.overran(handlers) || sourcesChanged;
            continue;
        }
        if (status < 0) {
            problems_.push_back(alsaError("reading the ALSA sequencer failed", status));
            break;
        }
        sourcesChanged = follower_.handle(eventOf(*event), handlers) || sourcesChanged;
    }
    return sourcesChanged;
}

std::vector<std::string> AlsaSequencerInput::sources() const
{
    return follower_.sources();
}

std::vector<AlsaPortFacts> AlsaSequencerInput::heardSources() const
{
    return follower_.heardSources();
}

// The follower's problems come first, then the reading failures kept here. Both are handed over
// once.
std::vector<std::string> AlsaSequencerInput::takeProblems()
{
    std::vector<std::string> problems = follower_.takeProblems();
    problems.insert(problems.end(), problems_.begin(), problems_.end());
    problems_.clear();
    return problems;
}

} // namespace solvane
