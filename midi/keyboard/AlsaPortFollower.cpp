// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/keyboard/AlsaPortFollower.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <set>
#include <utility>

namespace solvane {

namespace {

// Keeps three maps keyed by ALSA address in step with the sequencer: the sources subscribed to,
// the outputs by name, and the program's own bridged ports. start() fills them from a full
// listing, handle() then updates them event by event, and overran() checks them all again after a
// loss. A port that exists goes through consider(), one that has gone through forget(). The
// booleans passed back speak of sources and own ports; a change of outputs is told through
// outputChanged instead.
constexpr int highestNote = 127;

// Takes the sequencer's negative errno and negates it for strerror, so -EBUSY is looked up as
// EBUSY.
std::string errorText(int status)
{
    return std::strerror(-status);
}

} // namespace

AlsaPortFollower::AlsaPortFollower(AlsaSequencerCalls& sequencer, std::optional<std::string> configuredOutput,
                                   ProblemReport report)
    : sequencer_(sequencer)
    , configuredOutput_(std::move(configuredOutput))
    , report_(std::move(report))
{
}

void AlsaPortFollower::start()
{
    // Outputs learnt here raise no second notice if a portStart for them arrives later: their
    // address is already in outputs_.
    for (const AlsaPortFacts& port : sequencer_.ports())
        consider(port, nullptr);
}

bool AlsaPortFollower::handle(const AlsaEvent& event, const MidiInputHandlers& handlers)
{
    switch (event.type) {
    // A note on with velocity 0 is MIDI's other way of writing a note off, so it is no press. A
    // note of 128 is out of range and ignored too.
    case alsa_events::note:
    case alsa_events::noteOn:
        // Only what comes through a subscription is a key: any program may
        // send to the program's port directly.
        if (sources_.contains(event.sender) && event.velocity > 0 && event.note >= 0 && event.note <= highestNote
            && handlers.notePressed)
            handlers.notePressed(event.note);
        return false;
    case alsa_events::portStart:
    case alsa_events::portChange: // its capabilities may have changed: look at it afresh
        if (const std::optional<AlsaPortFacts> port = sequencer_.port(event.subject))
            return consider(*port, &handlers);
        // Gone again before it was asked about.
        return forget(event.subject, &handlers);
    case alsa_events::portExit:
        return forget(event.subject, &handlers);
    case alsa_events::clientExit: // no port of it is left
        // With an empty listing nothing counts as present, so every known port of that client is
        // forgotten.
        return lookAgain({}, [&](AlsaAddress address) { return address.client == event.subject.client; }, handlers);
    case alsa_events::clientChange: // renamed: its ports' names change with it
        return lookAgain(sequencer_.ports(),
                         [&](AlsaAddress address) { return address.client == event.subject.client; }, handlers);
    default:
        return false;
    }
}

bool AlsaPortFollower::overran(const MidiInputHandlers& handlers)
{
    tell("le séquenceur ALSA a perdu des événements, lus trop tard ; tous ses ports ont été examinés de nouveau");
    const std::vector<AlsaPortFacts> ports = sequencer_.ports();
    // Copied before lookAgain() alters outputs_, to tell outputs that kept their name from those
    // it has just announced.
    const std::map<AlsaAddress, std::string> outputsBefore = outputs_;
    bool changed = lookAgain(ports, [](AlsaAddress) { return true; }, handlers);

    // A device plugged back in at the same address (a sound card's client
    // keeps its number) is another port: the sequencer dropped the
    // subscription to the old one, and the program's output with it.
    std::vector<AlsaPortFacts> unheard;
    // Gathered first and treated afterwards, because erasing from sources_ inside this loop would
    // invalidate its iterator.
    for (const auto& [address, facts] : sources_) {
        if (!sequencer_.listensTo(address))
            unheard.push_back(facts);
    }
    for (const AlsaPortFacts& source : unheard) {
        // Erased first because listen() uses emplace, which would keep the old facts, and because
        // a refused source must not stay listed.
        sources_.erase({source.client, source.port});
        listen(source);
        changed = true;
    }
    for (const AlsaPortFacts& port : ports) {
        const AlsaAddress address{port.client, port.port};
        const auto before = outputsBefore.find(address);
        // Only an output known under the same name before and after qualifies; lookAgain() has
        // already told of new and renamed ones. With no writer left, it is told Gone, then
        // Appeared.
        if (port.writers == 0 && before != outputsBefore.end() && outputs_.contains(address)
            && before->second == outputs_.at(address)) {
            dropOutput(address, &handlers);
            consider(port, &handlers);
        }
    }
    return changed;
}

bool AlsaPortFollower::lookAgain(const std::vector<AlsaPortFacts>& ports,
                                 const std::function<bool(AlsaAddress)>& concerned, const MidiInputHandlers& handlers)
{
    bool changed = false;
    std::set<AlsaAddress> present;
    for (const AlsaPortFacts& port : ports) {
        const AlsaAddress address{port.client, port.port};
        if (!concerned(address))
            continue;
        present.insert(address);
        // consider() stands left of the || so that it still runs for the remaining ports once
        // changed is true.
        changed = consider(port, &handlers) || changed;
    }
    // A set, since one address may be in several maps; forgetting waits until the walk is over
    // because forget() erases from those same maps.
    std::set<AlsaAddress> gone;
    const auto collect = [&](const auto& known) {
        for (const auto& [address, facts] : known) {
            if (concerned(address) && !present.contains(address))
                gone.insert(address);
        }
    };
    collect(sources_);
    collect(outputs_);
    collect(ownPorts_);
    for (const AlsaAddress address : gone)
        changed = forget(address, &handlers) || changed;
    return changed;
}

bool AlsaPortFollower::consider(const AlsaPortFacts& port, const MidiInputHandlers* handlers)
{
    const AlsaAddress address{port.client, port.port};
    const std::string name = alsaPortName(port);

    // A port number taken again by another port (after events were dropped)
    // is another port: the old one went, with its subscription.
    bool changed = false;
    // If the port is still a source, the erased entry makes the test further down call listen()
    // again. After a mere rename the subscription still exists, and listen() accepts that as
    // success.
    if (const auto known = sources_.find(address); known != sources_.end() && alsaPortName(known->second) != name) {
        sources_.erase(known);
        changed = true;
    }
    if (const auto known = outputs_.find(address); known != outputs_.end() && known->second != name)
        dropOutput(address, handlers);

    // insert_or_assign gives true in second only for a new address, so refreshed facts alone are
    // not a change.
    if (isOwnPortBridged(port))
        changed = ownPorts_.insert_or_assign(address, port).second || changed;
    else
        changed = ownPorts_.erase(address) > 0 || changed;

    const bool output = isAlsaSystemOutput(port, configuredOutput_);
    // emplace succeeds only for an address not yet known, so looking twice announces once. A
    // renamed output was dropped above and so appears under its new name.
    if (!output)
        dropOutput(address, handlers);
    else if (outputs_.emplace(address, name).second && handlers != nullptr && handlers->outputChanged)
        handlers->outputChanged({MidiOutputChange::Kind::Appeared, name});

    const bool source = isAlsaSourceToListen(port);
    // Wanted and current state agree: nothing to subscribe or release.
    if (source == sources_.contains(address))
        return changed;
    if (source)
        return listen(port) || changed;
    sources_.erase(address);
    // Still subscribed, it would go on sending.
    if (const int stopped = sequencer_.stopListening(address); stopped < 0)
        tell("le port ALSA « " + name + " » n'est plus une source mais ne peut être lâché : " + errorText(stopped));
    return true;
}

// A refusal is reported and leaves sources_ without the port, so the next consider() of it tries
// again.
bool AlsaPortFollower::listen(const AlsaPortFacts& port)
{
    const AlsaAddress address{port.client, port.port};
    const std::string name = alsaPortName(port);
    const int connected = sequencer_.listenTo(address);
    // EBUSY: either the subscription exists already (an announcement that
    // crossed the first look) or another program holds the source alone.
    if (connected == 0 || (connected == -EBUSY && sequencer_.listensTo(address))) {
        sources_.emplace(address, port);
        return true;
    }
    if (connected == -EBUSY)
        tell("la source ALSA « " + name + " » est tenue seule par un autre programme et ne peut être écoutée");
    else
        tell("la source ALSA « " + name + " » ne peut être écoutée : " + errorText(connected));
    return false;
}

void AlsaPortFollower::dropOutput(AlsaAddress address, const MidiInputHandlers* handlers)
{
    const auto output = outputs_.find(address);
    if (output == outputs_.end())
        return;
    // Copied because erasing the entry destroys its string; the map is already up to date when the
    // handler runs.
    const std::string name = output->second;
    outputs_.erase(output);
    if (handlers != nullptr && handlers->outputChanged)
        handlers->outputChanged({MidiOutputChange::Kind::Gone, name});
}

bool AlsaPortFollower::forget(AlsaAddress address, const MidiInputHandlers* handlers)
{
    dropOutput(address, handlers);
    // Erased in a statement of its own: placed after the || below, it would be skipped whenever a
    // source was erased.
    const bool wasOwn = ownPorts_.erase(address) > 0;
    return sources_.erase(address) > 0 || wasOwn;
}

void AlsaPortFollower::tell(const std::string& problem) const
{
    if (report_)
        report_(problem);
}

std::vector<std::string> AlsaPortFollower::sources() const
{
    // Names come out in the map's order, by client and then port: 20:0 before 20:1 before 24:0.
    std::vector<std::string> names;
    for (const auto& [address, facts] : sources_)
        names.push_back(alsaPortName(facts));
    return names;
}

AlsaHearing AlsaPortFollower::hearing() const
{
    // The leading true says that ALSA is listened to. The facts are copied, so the result stays
    // valid when the maps change.
    AlsaHearing hearing{true, {}, {}};
    for (const auto& [address, facts] : sources_)
        hearing.sources.push_back(facts);
    for (const auto& [address, facts] : ownPorts_)
        hearing.ownPorts.push_back(facts);
    return hearing;
}

} // namespace solvane
