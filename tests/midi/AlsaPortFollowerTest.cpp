// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/keyboard/AlsaPortFollower.h"
#include "midi/SoundProblems.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace solvane {
namespace {

// Capability and type bits as the kernel gives them (the table's sources are
// in MidiPortRulesTest.cpp): a USB keyboard port 0x7F / 0x90002 (seq_midi.c),
// FluidSynth 0x42 / 0x140006 (fluid_alsa.c).
constexpr unsigned int usbCapability = 0x7F;
constexpr unsigned int usbType = 0x90002;
constexpr unsigned int usbCapabilityWithoutSubscription = 0x5F; // SUBS_READ (0x20) taken away
constexpr unsigned int fluidCapability = 0x42;
constexpr unsigned int fluidType = 0x140006;

// The sequencer's event types (alsa-lib's include/seq_event.h).
constexpr int noteEvent = 5;
constexpr int noteOnEvent = 6;
constexpr int noteOffEvent = 7;
constexpr int clockEvent = 36;
constexpr int sensingEvent = 42;
constexpr int clientExitEvent = 61;
constexpr int clientChangeEvent = 62;
constexpr int portStartEvent = 63;
constexpr int portExitEvent = 64;
constexpr int portChangeEvent = 65;
constexpr int portSubscribedEvent = 66;

// The port number keeps its default, which the expected names and addresses count on being 0:
// keyboard(24) is listed as "Digital Piano:Digital Piano MIDI 1 24:0" and is subscribed to at {24,
// 0}.
AlsaPortFacts keyboard(int client, std::string name = "Digital Piano")
{
    AlsaPortFacts port;
    port.client = client;
    port.clientName = name;
    port.portName = name + " MIDI 1";
    port.capability = usbCapability;
    port.type = usbType;
    return port;
}

// Capability 0x42 lacks the 0x20 bit that lets others subscribe for reading, so the follower must
// treat this port as an output and not as a keyboard to listen to.
AlsaPortFacts fluidSynth(int client)
{
    AlsaPortFacts port;
    port.client = client;
    port.clientName = "FLUID Synth (4121)";
    port.portName = "Synth input port (4121:0)";
    port.capability = fluidCapability;
    port.type = fluidType;
    return port;
}

// The sequencer as the follower sees it: the ports there are, the
// subscriptions of the program's port, and what a subscription answers.
class FakeSequencer final : public AlsaSequencerCalls {
public:
    std::vector<AlsaPortFacts> ports() override
    {
        std::vector<AlsaPortFacts> all;
        for (const auto& [address, port] : present)
            all.push_back(port);
        return all;
    }
    std::optional<AlsaPortFacts> port(AlsaAddress address) override
    {
        if (const auto found = present.find(address); found != present.end())
            return found->second;
        return std::nullopt;
    }
    // The order of the checks matters. A planned refusal is answered first and leaves the
    // subscriptions as they were, so listensTo() stays false after it. An address already
    // subscribed gives -EBUSY while listensTo() is true. The follower can tell these two cases of
    // the same error apart with that second question.
    int listenTo(AlsaAddress source) override
    {
        if (const auto refusal = refusals.find(source); refusal != refusals.end())
            return refusal->second;
        if (subscriptions.contains(source))
            return -EBUSY;
        subscriptions.insert(source);
        return 0;
    }
    bool listensTo(AlsaAddress source) override { return subscriptions.contains(source); }
    // A set erases one entry or none, so a second stop at the same address answers -ENOENT.
    int stopListening(AlsaAddress source) override { return subscriptions.erase(source) > 0 ? 0 : -ENOENT; }

    // Plugging at an occupied address replaces the facts and leaves the subscription alone, which
    // is how the tests change or rename a port in place. Nothing is announced: a test must also
    // call handle() or overran() for the follower to look again.
    void plug(const AlsaPortFacts& port) { present[{port.client, port.port}] = port; }
    // The kernel drops the port's subscriptions with it.
    void unplug(AlsaAddress address)
    {
        present.erase(address);
        subscriptions.erase(address);
    }

    std::map<AlsaAddress, AlsaPortFacts> present;
    std::set<AlsaAddress> subscriptions;
    // Negative errno values by address. An entry holds for each attempt until the test removes it.
    std::map<AlsaAddress, int> refusals;
};

// The subject is the port or client the news is about, while the sender is the announcer. Notes
// made by played() work the other way: their sender is the port that was played, and the subject
// keeps its default.
AlsaEvent announcement(int type, AlsaAddress subject)
{
    AlsaEvent event;
    event.type = type;
    event.sender = {0, 1}; // the system's announce port
    event.subject = subject;
    return event;
}

AlsaEvent played(int type, AlsaAddress sender, int note, int velocity = 100)
{
    AlsaEvent event;
    event.type = type;
    event.sender = sender;
    event.note = note;
    event.velocity = velocity;
    return event;
}

class AlsaPortFollowerTest : public ::testing::Test {
protected:
    // Each call builds a new set of handlers that write into this fixture, so they must not
    // outlive it. The last two handlers are left empty.
    MidiInputHandlers handlers()
    {
        return {[this](int note) { presses.push_back(note); },
                [this](const MidiOutputChange& change) {
                    outputChanges.push_back((change.kind == MidiOutputChange::Kind::Appeared ? "+" : "-") + change.name);
                },
                {},
                {}};
    }

    // The program's one reporter, which says each problem once and only so many.
    ProblemReport report()
    {
        return [this](std::string_view problem) { told.say(problem); };
    }

    FakeSequencer sequencer;
    // The sink given here discards what it receives; the tests read the problems back through
    // said().
    SoundProblems told{[](std::string_view) {}};
    std::vector<int> presses;
    std::vector<std::string> outputChanges;
};

TEST_F(AlsaPortFollowerTest, StartsWithTheKeyboardsThereAndHearsOnlyThem)
{
    // Both ports are there before start(), so they are found by listing and not by an
    // announcement. The synthesizer must lead neither to a subscription nor to an output change.
    sequencer.plug(keyboard(24));
    sequencer.plug(fluidSynth(128));
    AlsaPortFollower follower(sequencer, std::nullopt, report());
    follower.start();

    EXPECT_EQ(follower.sources(), std::vector<std::string>{"Digital Piano:Digital Piano MIDI 1 24:0"});
    EXPECT_EQ(sequencer.subscriptions, (std::set<AlsaAddress>{{24, 0}}));

    // Of the six events sent here, two count as presses: the note-on for 60 and the note with a
    // duration for 64. Velocity 0 makes the note-on for 62 a release, and 65 and 67 come from
    // client 129, which is not among the sources.
    follower.handle(played(noteOnEvent, {24, 0}, 60), handlers());
    follower.handle(played(noteOnEvent, {24, 0}, 62, 0), handlers()); // a release
    follower.handle(played(noteOffEvent, {24, 0}, 60), handlers());
    follower.handle(played(noteEvent, {24, 0}, 64), handlers()); // a note with its duration
    // Straight to the program's port from a program it does not listen to.
    follower.handle(played(noteOnEvent, {129, 0}, 65), handlers());
    follower.handle(played(noteEvent, {129, 0}, 67), handlers());
    EXPECT_EQ(presses, (std::vector<int>{60, 64}));
    EXPECT_TRUE(outputChanges.empty()) << "what start() finds is told to no one";
}

TEST_F(AlsaPortFollowerTest, AKeyboardRepluggedUnderANewNumberIsHeardThere)
{
    sequencer.plug(keyboard(24));
    AlsaPortFollower follower(sequencer, std::nullopt, report());
    follower.start();

    // The fake is changed before the announcement because the follower may ask it about the port
    // while handling the event. The port's exit takes the source away and returns true. The
    // client's exit that follows finds nothing left to remove and returns false.
    sequencer.unplug({24, 0});
    EXPECT_TRUE(follower.handle(announcement(portExitEvent, {24, 0}), handlers()));
    EXPECT_FALSE(follower.handle(announcement(clientExitEvent, {24, 0}), handlers()));
    // The old address must be deaf once its port has gone: this 60 is dropped, while the 62 from
    // the new address 28:0 is heard.
    follower.handle(played(noteOnEvent, {24, 0}, 60), handlers());
    sequencer.plug(keyboard(28));
    EXPECT_TRUE(follower.handle(announcement(portStartEvent, {28, 0}), handlers()));
    follower.handle(played(noteOnEvent, {28, 0}, 62), handlers());

    EXPECT_EQ(follower.sources(), std::vector<std::string>{"Digital Piano:Digital Piano MIDI 1 28:0"});
    EXPECT_EQ(presses, std::vector<int>{62});
    EXPECT_TRUE(told.said().empty());
}

TEST_F(AlsaPortFollowerTest, AnOverrunInTheMiddleOfAReplugEndsWithTheRightPortsHeard)
{
    sequencer.plug(keyboard(24));
    sequencer.plug(keyboard(20, "Keystation 49"));
    sequencer.plug(fluidSynth(128));
    AlsaPortFollower follower(sequencer, std::nullopt, report());
    follower.start();

    // The piano goes and comes back under another number, the synthesizer
    // goes, and an overrun drops the announcements of all that.
    sequencer.unplug({24, 0});
    sequencer.unplug({128, 0});
    sequencer.plug(keyboard(28));
    // An overrun names no port, so the follower has to compare what it knew with what the
    // sequencer holds now. Here that means dropping 24:0 and 128:0, taking 28:0 and keeping 20:0,
    // and the result is true because something changed.
    EXPECT_TRUE(follower.overran(handlers()));
    follower.handle(played(noteOnEvent, {28, 0}, 60), handlers());
    follower.handle(played(noteOnEvent, {20, 0}, 62), handlers());

    EXPECT_EQ(follower.sources(), (std::vector<std::string>{"Keystation 49:Keystation 49 MIDI 1 20:0",
                                                            "Digital Piano:Digital Piano MIDI 1 28:0"}));
    EXPECT_EQ(sequencer.subscriptions, (std::set<AlsaAddress>{{20, 0}, {28, 0}}));
    EXPECT_EQ(presses, (std::vector<int>{60, 62}));
    // With no configured output, the piano's move from 24 to 28 is no output change. The
    // synthesizer's loss is the single one told.
    EXPECT_EQ(outputChanges, std::vector<std::string>{"-FLUID Synth (4121):Synth input port (4121:0) 128:0"});

    // A port number taken again by another device, behind a second overrun.
    sequencer.unplug({20, 0});
    // The address 20:0 is the same but unplug() has dropped its subscription. Comparing addresses
    // alone would leave the new device unheard and listed under the old name, so both the name and
    // the subscription are checked below.
    sequencer.plug(keyboard(20, "Oxygen 25"));
    EXPECT_TRUE(follower.overran(handlers()));
    EXPECT_EQ(follower.sources(), (std::vector<std::string>{"Oxygen 25:Oxygen 25 MIDI 1 20:0",
                                                            "Digital Piano:Digital Piano MIDI 1 28:0"}));
    EXPECT_TRUE(sequencer.subscriptions.contains({20, 0}));
    EXPECT_EQ(told.said().size(), 1U) << "the overrun is told once";
}

TEST_F(AlsaPortFollowerTest, BusyMeansHeardOnlyWhenTheSubscriptionIsTheProgramsOwn)
{
    AlsaPortFollower follower(sequencer, std::nullopt, report());
    follower.start();

    // Already subscribed: an announcement that crossed the first look.
    sequencer.plug(keyboard(24));
    // Putting the address straight into the set makes listenTo() answer -EBUSY while listensTo()
    // says true. The follower must count the port as heard and report no problem.
    sequencer.subscriptions.insert({24, 0});
    EXPECT_TRUE(follower.handle(announcement(portStartEvent, {24, 0}), handlers()));
    // Held alone by another program: the kernel answers EBUSY as well.
    sequencer.plug(keyboard(28, "Oxygen 25"));
    // This time -EBUSY comes with no subscription behind it, so listensTo() says false and the
    // port must stay out of the sources. The change event that follows meets the same refusal, yet
    // a single problem is expected after both.
    sequencer.refusals[{28, 0}] = -EBUSY;
    EXPECT_FALSE(follower.handle(announcement(portStartEvent, {28, 0}), handlers()));
    EXPECT_FALSE(follower.handle(announcement(portChangeEvent, {28, 0}), handlers()));
    follower.handle(played(noteOnEvent, {28, 0}, 60), handlers());

    EXPECT_EQ(follower.sources(), std::vector<std::string>{"Digital Piano:Digital Piano MIDI 1 24:0"});
    EXPECT_TRUE(presses.empty());
    const std::vector<std::string> problems = told.said();
    ASSERT_EQ(problems.size(), 1U) << "told once";
    EXPECT_NE(problems.front().find("Oxygen 25 MIDI 1 28:0 » est tenue seule par un autre programme"), std::string::npos)
        << problems.front();

    // Let go of, it is heard at its next change.
    sequencer.refusals.clear();
    // With the refusal gone, the change event alone must lead to a new attempt. A follower that
    // gave up on a port after its first refusal would still have one source here.
    EXPECT_TRUE(follower.handle(announcement(portChangeEvent, {28, 0}), handlers()));
    EXPECT_EQ(follower.sources().size(), 2U);
}

TEST_F(AlsaPortFollowerTest, APortThatStopsBeingASourceIsLetGo)
{
    sequencer.plug(keyboard(24));
    AlsaPortFollower follower(sequencer, std::nullopt, report());
    follower.start();

    AlsaPortFacts closed = keyboard(24);
    closed.capability = usbCapabilityWithoutSubscription;
    // plug() replaces the facts and keeps the subscription, unlike unplug(). The empty set
    // expected below therefore proves that the follower called stopListening() itself once the
    // port could no longer be read.
    sequencer.plug(closed);
    EXPECT_TRUE(follower.handle(announcement(portChangeEvent, {24, 0}), handlers()));
    follower.handle(played(noteOnEvent, {24, 0}, 60), handlers());

    EXPECT_TRUE(follower.sources().empty());
    EXPECT_TRUE(sequencer.subscriptions.empty());
    EXPECT_TRUE(presses.empty());
}

TEST_F(AlsaPortFollowerTest, OutputsThatComeAndGoAreTheSoundingAndTheConfiguredOnes)
{
    // The name given here makes the piano worth telling about although it is a keyboard. The
    // Keystation is neither the configured output nor a synthesizer, so its arrival leaves no line
    // in the expected list.
    AlsaPortFollower follower(sequencer, std::string("Digital Piano"), report());
    follower.start();

    sequencer.plug(keyboard(20, "Keystation 49"));
    follower.handle(announcement(portStartEvent, {20, 0}), handlers());
    sequencer.plug(keyboard(24));
    follower.handle(announcement(portStartEvent, {24, 0}), handlers());
    sequencer.plug(fluidSynth(128));
    follower.handle(announcement(portStartEvent, {128, 0}), handlers());
    sequencer.unplug({128, 0});
    follower.handle(announcement(portExitEvent, {128, 0}), handlers());
    sequencer.unplug({24, 0});
    // The synthesizer left by a port exit; the piano leaves by a client exit with no port exit
    // before it. Either event alone must be enough for the "-" line.
    follower.handle(announcement(clientExitEvent, {24, 0}), handlers());

    EXPECT_EQ(outputChanges, (std::vector<std::string>{"+Digital Piano:Digital Piano MIDI 1 24:0",
                                                       "+FLUID Synth (4121):Synth input port (4121:0) 128:0",
                                                       "-FLUID Synth (4121):Synth input port (4121:0) 128:0",
                                                       "-Digital Piano:Digital Piano MIDI 1 24:0"}));
}

// The sequencer hands the client only the events of usedEvents: the others
// (clock, active sensing, subscriptions...) must not matter to it.
TEST_F(AlsaPortFollowerTest, TheEventsItActsOnAreExactlyThoseItTakes)
{
    std::set<int> actedOn;
    // The sequencer stores an event's type in one byte, so 0 to 255 covers each possible value.
    // Every type gets a machine and a follower of its own, so that what one event changed cannot
    // hide or cause an effect of the next.
    for (int type = 0; type < 256; ++type) {
        FakeSequencer machine;
        machine.plug(keyboard(24));
        machine.plug(keyboard(28, "Oxygen 25"));
        AlsaPortFollower follower(machine, std::nullopt, report());
        follower.start();
        // These two changes come after start() and are not announced, which leaves the follower
        // out of date on purpose: 28:0 is gone and 32:0 is new. An announcement it acts on then
        // has something to change and can return true.
        machine.unplug({28, 0});
        machine.plug(keyboard(32, "Keystage"));

        std::vector<int> pressed;
        const MidiInputHandlers handlers{[&](int note) { pressed.push_back(note); }, {}, {}, {}};
        // One event serves as both note and announcement. As a note it comes from 24:0, which is
        // being listened to; as an announcement it is about 32:0 for a port start, and about the
        // vanished 28:0 for other types.
        AlsaEvent event = played(type, {24, 0}, 60);
        event.subject = {type == portStartEvent ? 32 : 28, 0};
        // Acting on an event shows either as a true result or as a press, since a note can be
        // heard without the sources changing. Comparing whole sets then catches a listed type with
        // no effect as well as an effective type that is not listed.
        if (follower.handle(event, handlers) || !pressed.empty())
            actedOn.insert(type);
    }
    const std::set<int> taken(std::begin(AlsaPortFollower::usedEvents), std::end(AlsaPortFollower::usedEvents));
    EXPECT_EQ(actedOn, taken);
    EXPECT_FALSE(taken.contains(clockEvent));
    EXPECT_FALSE(taken.contains(sensingEvent));
    EXPECT_FALSE(taken.contains(portSubscribedEvent));
}

// A MIDI 2.0 keyboard's note reaches the client's filter as a UMP event,
// then the kernel converts it to a MIDI 1.0 note-on for the client.
struct FilterCase {
    // This also becomes part of the test's name, so it must be unique and made of letters, digits
    // and underscores.
    const char* name;
    int typeAtTheFilter; // the kernel's event number as the filter sees it

    friend void PrintTo(const FilterCase& row, std::ostream* out) { *out << row.name; }
};

class KernelEventFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(KernelEventFilter, AKeyOfAMidi2KeyboardIsHeard)
{
    FakeSequencer sequencer;
    AlsaPortFacts group = keyboard(32, "Keystage");
    group.port = 1; // a UMP group's port; port 0 is the endpoint
    sequencer.plug(group);
    AlsaPortFollower follower(sequencer, std::nullopt, {});
    follower.start();

    const std::set<int> filter(std::begin(AlsaPortFollower::filteredInEvents),
                               std::end(AlsaPortFollower::filteredInEvents));
    std::vector<int> presses;
    const MidiInputHandlers handlers{[&](int note) { presses.push_back(note); }, {}, {}, {}};
    // This condition plays the kernel's part: the note is handed over when the client's filter
    // lets its number through. What arrives is a note-on in both cases, so the rows differ in the
    // number looked up, 0 or 6, and a missing one leaves presses empty.
    if (filter.contains(GetParam().typeAtTheFilter))
        follower.handle(played(noteOnEvent, {32, 1}, 60), handlers);

    EXPECT_EQ(presses, std::vector<int>{60});
}

INSTANTIATE_TEST_SUITE_P(Kernels, KernelEventFilter,
                         ::testing::Values(FilterCase{"Linux6_5To6_10FilterTheUmpEventAsType0", 0},
                                           FilterCase{"LaterKernelsFilterTheConvertedNoteOn", noteOnEvent}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AlsaPortFollowerTest, ADeviceBackAtTheSameAddressBehindAnOverrunIsHeardAndPlayedAgain)
{
    sequencer.plug(keyboard(24));
    AlsaPortFacts synth = fluidSynth(128);
    // The synthesizer plugged in again below does not have this writer set. Name and address are
    // the same as before, so the lost writer is the sign that the connection for playing went away
    // with the old device.
    synth.writers = 1; // the program plays on it
    sequencer.plug(synth);
    AlsaPortFollower follower(sequencer, std::nullopt, report());
    follower.start();

    // Both unplugged and back under the same numbers; the overrun hid it all.
    sequencer.unplug({24, 0});
    sequencer.unplug({128, 0});
    sequencer.plug(keyboard(24));
    sequencer.plug(fluidSynth(128));
    // For the keyboard the sign is the missing subscription, which has to be made again. For the
    // synthesizer the handlers get a "-" and then a "+", in that order, so that whoever plays on
    // it lets go before opening it again.
    EXPECT_TRUE(follower.overran(handlers()));
    follower.handle(played(noteOnEvent, {24, 0}, 60), handlers());

    EXPECT_EQ(sequencer.subscriptions, (std::set<AlsaAddress>{{24, 0}}));
    EXPECT_EQ(presses, std::vector<int>{60});
    const std::string synthName = "FLUID Synth (4121):Synth input port (4121:0) 128:0";
    EXPECT_EQ(outputChanges, (std::vector<std::string>{"-" + synthName, "+" + synthName}));

    // Still played on after the next overrun: told nothing.
    sequencer.present[{128, 0}].writers = 1;
    outputChanges.clear();
    // With the writer back and the keyboard still subscribed, nothing differs from what the
    // follower knows, so the result is false. A follower that reported a return at each overrun
    // would fail here.
    EXPECT_FALSE(follower.overran(handlers()));
    EXPECT_TRUE(outputChanges.empty());
}

TEST_F(AlsaPortFollowerTest, ARenamedClientIsTakenUnderItsNewName)
{
    AlsaPortFacts endpoint = keyboard(32, "MIDI 2.0 device");
    sequencer.plug(endpoint);
    AlsaPortFollower follower(sequencer, std::string("Keystage"), report());
    follower.start();

    // The endpoint's name arrives after its client was made.
    endpoint.clientName = "Keystage";
    // keyboard() built the port name from the old client name, and only the client name has
    // changed since. That is why the expected name is the mixed "Keystage:MIDI 2.0 device MIDI 1
    // 32:0".
    sequencer.plug(endpoint);
    // Under the old name the port did not match the configured "Keystage", so there is a "+" with
    // no "-" before it. The address is unchanged and its one subscription stays.
    EXPECT_TRUE(follower.handle(announcement(clientChangeEvent, {32, 0}), handlers()));

    EXPECT_EQ(follower.sources(), std::vector<std::string>{"Keystage:MIDI 2.0 device MIDI 1 32:0"});
    EXPECT_EQ(outputChanges, std::vector<std::string>{"+Keystage:MIDI 2.0 device MIDI 1 32:0"})
        << "the configured output is found under its new name";
    EXPECT_EQ(sequencer.subscriptions, (std::set<AlsaAddress>{{32, 0}}));
}

TEST_F(AlsaPortFollowerTest, TheProgramsOwnOutputIsToldToTheJackSide)
{
    AlsaPortFollower follower(sequencer, std::nullopt, report());
    follower.start();

    AlsaPortFacts output;
    output.client = 131;
    output.clientName = "Solvane";
    output.portName = "Solvane output";
    output.capability = 0x21; // READ | SUBS_READ, as RtMidi makes it
    output.type = 0x100002;
    // By its bits this port can be read and subscribed to, like a keyboard. The flag must win over
    // them: the port goes to ownPorts and not to sources, or the program would listen to itself.
    output.ofThisProgram = true;
    sequencer.plug(output);
    // The result is true although no source changed, so it covers the program's own ports as well
    // as the keyboards.
    EXPECT_TRUE(follower.handle(announcement(portStartEvent, {131, 0}), handlers()));
    const AlsaHearing hearing = follower.hearing();
    ASSERT_EQ(hearing.ownPorts.size(), 1U);
    EXPECT_EQ(hearing.ownPorts.front().portName, "Solvane output");
    EXPECT_TRUE(hearing.sources.empty());

    sequencer.unplug({131, 0});
    EXPECT_TRUE(follower.handle(announcement(clientExitEvent, {131, 0}), handlers()));
    EXPECT_TRUE(follower.hearing().ownPorts.empty());
}

TEST_F(AlsaPortFollowerTest, ProblemsStayFew)
{
    AlsaPortFollower follower(sequencer, std::nullopt, report());
    // The hundred keyboards, 20 to 119, are each refused under a different name, so each gives a
    // distinct problem. Three overruns then repeat the attempts.
    for (int client = 20; client < 120; ++client) {
        sequencer.plug(keyboard(client, "Keyboard " + std::to_string(client)));
        sequencer.refusals[{client, 0}] = -EAGAIN; // the device is held by JACK's raw MIDI driver
    }
    follower.start();
    for (int round = 0; round < 3; ++round)
        follower.overran(handlers());

    const std::vector<std::string> problems = told.said();
    // The extra one is the closing message, said when the limit is reached. It has to be the last,
    // with nothing added by the later rounds.
    EXPECT_EQ(problems.size(), SoundProblems::mostProblems + 1);
    EXPECT_EQ(problems.back(), "les autres problèmes du son ne sont plus signalés");
}

} // namespace
} // namespace solvane
