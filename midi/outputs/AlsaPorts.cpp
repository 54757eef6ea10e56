// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/outputs/AlsaPorts.h"

#include "midi/outputs/LibraryLogs.h"
#include "platform/Processes.h"

#include <cerrno>
#include <memory>
#include <new>

namespace solvane {

namespace {

// The facts below carry ALSA's capability and type bits unchanged, to be read with alsa_bits. A
// constant that differed from ALSA's would misjudge ports silently, so the build stops instead.
static_assert(alsa_bits::capRead == SND_SEQ_PORT_CAP_READ && alsa_bits::capWrite == SND_SEQ_PORT_CAP_WRITE
              && alsa_bits::capSubscribeRead == SND_SEQ_PORT_CAP_SUBS_READ
              && alsa_bits::capSubscribeWrite == SND_SEQ_PORT_CAP_SUBS_WRITE
              && alsa_bits::capNoExport == SND_SEQ_PORT_CAP_NO_EXPORT);
static_assert(alsa_bits::typeMidiGeneric == SND_SEQ_PORT_TYPE_MIDI_GENERIC && alsa_bits::typeSynth == SND_SEQ_PORT_TYPE_SYNTH
              && alsa_bits::typeDirectSample == SND_SEQ_PORT_TYPE_DIRECT_SAMPLE
              && alsa_bits::typeSample == SND_SEQ_PORT_TYPE_SAMPLE
              && alsa_bits::typeHardware == SND_SEQ_PORT_TYPE_HARDWARE
              && alsa_bits::typeSynthesizer == SND_SEQ_PORT_TYPE_SYNTHESIZER
              && alsa_bits::typeApplication == SND_SEQ_PORT_TYPE_APPLICATION);

// Lets a unique_ptr release what ALSA's own malloc function made, also when an exception leaves
// the listing halfway.
struct ClientInfoFree {
    void operator()(snd_seq_client_info_t* info) const { snd_seq_client_info_free(info); }
};
struct PortInfoFree {
    void operator()(snd_seq_port_info_t* info) const { snd_seq_port_info_free(info); }
};
using ClientInfo = std::unique_ptr<snd_seq_client_info_t, ClientInfoFree>;
using PortInfo = std::unique_ptr<snd_seq_port_info_t, PortInfoFree>;

// ALSA answers a failed allocation with a negative code and no object; it becomes bad_alloc, so
// callers can use the result without a null test.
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

// Joins what ALSA keeps apart: names, bits and writers come from the port, the card and process
// from its client. Both arguments must therefore describe the same client.
AlsaPortFacts factsOf(snd_seq_client_info_t& client, const snd_seq_port_info_t& port, int ownClient)
{
    AlsaPortFacts facts;
    facts.client = snd_seq_port_info_get_client(&port);
    facts.port = snd_seq_port_info_get_port(&port);
    facts.clientName = snd_seq_client_info_get_name(&client);
    facts.portName = snd_seq_port_info_get_name(&port);
    facts.capability = snd_seq_port_info_get_capability(&port);
    facts.type = snd_seq_port_info_get_type(&port);
    facts.card = snd_seq_client_info_get_card(&client);
    facts.writers = snd_seq_port_info_get_write_use(&port);
    // The program's MIDI output is a client of its own in this process.
    facts.ofThisProgram = facts.client == ownClient || snd_seq_client_info_get_pid(&client) == currentProcessId();
    return facts;
}

} // namespace

std::vector<AlsaPortFacts> alsaPortsOf(snd_seq_t& sequencer, int ownClient)
{
    std::vector<AlsaPortFacts> ports;
    const ClientInfo client = newClientInfo();
    const PortInfo port = newPortInfo();
    // The queries look for the next number above the one held in the info, so -1 makes client 0
    // the first candidate. With clients 0 and 14, the info goes from -1 to 0, then 14, and the
    // next query fails and ends the loop.
    snd_seq_client_info_set_client(client.get(), -1);
    while (snd_seq_query_next_client(&sequencer, client.get()) >= 0) {
        // The port query searches only the client named in the port info, so both fields are set
        // anew for each client; without the return to -1, the search would go on from the previous
        // client's last port.
        snd_seq_port_info_set_client(port.get(), snd_seq_client_info_get_client(client.get()));
        snd_seq_port_info_set_port(port.get(), -1);
        while (snd_seq_query_next_port(&sequencer, port.get()) >= 0)
            ports.push_back(factsOf(*client, *port, ownClient));
    }
    return ports;
}

// The client or the port may have gone since its address was learnt, and a failure of either query
// gives nothing rather than half-filled facts.
std::optional<AlsaPortFacts> alsaPortOf(snd_seq_t& sequencer, AlsaAddress address, int ownClient)
{
    const ClientInfo client = newClientInfo();
    const PortInfo port = newPortInfo();
    if (snd_seq_get_any_client_info(&sequencer, address.client, client.get()) < 0
        || snd_seq_get_any_port_info(&sequencer, address.client, address.port, port.get()) < 0)
        return std::nullopt;
    return factsOf(*client, *port, ownClient);
}

AlsaLookout::~AlsaLookout()
{
    // Null when ports() was not called or could not open the sequencer.
    if (sequencer_ != nullptr)
        snd_seq_close(sequencer_);
}

// An empty error means that the sequencer was asked, even if the list is empty. After a failure
// sequencer_ is null, so the next call tries again; after a success the same client serves each
// later call.
AlsaPortListing AlsaLookout::ports()
{
    if (sequencer_ == nullptr) {
        // Comes before the opening, whose failure ALSA would otherwise print itself; here it is
        // returned as the error.
        silenceAlsaLog();
        if (alsaSequencerMissing())
            return {{}, std::string(noAlsaSequencer)};
        if (const int opened = snd_seq_open(&sequencer_, "default", SND_SEQ_OPEN_OUTPUT, 0); opened < 0) {
            // Keeps the rule that a non-null handle is an open one, on which the test above and
            // the destructor rely.
            sequencer_ = nullptr;
            return {{}, std::string("le séquenceur ALSA ne peut être ouvert : ") + snd_strerror(opened)};
        }
        static_cast<void>(snd_seq_set_client_name(sequencer_, "Solvane")); // a name only helps to tell clients apart
    }
    // Passing this client's own number marks any port it had as the program's own.
    return {alsaPortsOf(*sequencer_, snd_seq_client_id(sequencer_)), {}};
}

} // namespace solvane
