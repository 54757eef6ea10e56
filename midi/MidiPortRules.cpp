// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/MidiPortRules.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>

namespace solvane {

namespace {

using namespace alsa_bits;

constexpr int systemClient = 0; // ALSA's timer and announce ports
constexpr std::string_view midiThroughNames[] = {"Midi Through", "Midi-Through"};
constexpr std::string_view alsaBridgeClient = "a2j:";
constexpr std::string_view jackSocketPrefix = "jack_";
constexpr std::string_view jackSocketEnd = "_0";
constexpr std::string_view jackSemaphorePrefix = "jack_sem.";
constexpr std::string_view jackMetadataPrefix = "jack_db";

// Both bits are needed: a port that can be read but takes no subscription is not counted as a
// source.
constexpr unsigned int readBySubscription = capRead | capSubscribeRead;
constexpr unsigned int writeBySubscription = capWrite | capSubscribeWrite;
// RtMidi lists, and so opens, only ports of these types.
constexpr unsigned int midiTypes = typeMidiGeneric | typeSynth | typeApplication;
// Generic and application ports are left out, so a port with only those types sounds only if the
// configuration names it.
constexpr unsigned int soundingTypes = typeSynth | typeSynthesizer | typeDirectSample | typeSample;

bool hasAll(unsigned int bits, unsigned int wanted)
{
    return (bits & wanted) == wanted;
}

// Says nothing of direction: callers add the read or write capability they need.
bool isOthersMidiPort(const AlsaPortFacts& port)
{
    return (port.capability & capNoExport) == 0 && (port.type & midiTypes) != 0 && port.client != systemClient
        && !port.ofThisProgram && !namesMidiThrough(port.clientName);
}

// The bridges write a name with the characters they do not keep turned into
// '-' or a space: names are compared with every such character alike.
std::string bridgeForm(std::string_view text)
{
    // Each byte is replaced by one byte, so lengths are kept and runs of signs are not merged:
    // "Keys [20] (capture)" becomes "Keys--20---capture-".
    std::string result(text);
    for (char& c : result) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0)
            c = '-';
    }
    return result;
}

// The names under which JACK's bridges show this ALSA port (see isJackSourceToListen).
bool bridgedNameStandsFor(std::string_view name, const AlsaPortFacts& port)
{
    const std::string client = std::to_string(port.client);
    // ALSA counts ports from 0, the bridged names from 1: port 0 is looked for as playback_1.
    const std::string number = std::to_string(port.port + 1);
    const std::string form = bridgeForm(name);
    // These forms must match the whole name, since client, port name and number are all known.
    const std::string sequencerForms[] = {
        bridgeForm("alsa_pcm:" + port.clientName + "/midi_playback_" + number),
        bridgeForm(port.clientName + ":midi/playback_" + number),
        bridgeForm("a2j:" + port.clientName + " (capture): " + port.portName),
        bridgeForm("a2j:" + port.clientName + " [" + client + "] (capture): " + port.portName),
    };
    if (std::find(std::begin(sequencerForms), std::end(sequencerForms), form) != std::end(sequencerForms))
        return true;
    // Without a card number there is no raw MIDI name to compare.
    if (port.card < 0)
        return false;
    // The closing '-' keeps card 1 from matching the names of card 10.
    const std::string rawStart = "in-hw-" + std::to_string(port.card) + "-";
    // Built in two steps: GCC 12 takes "-" + a temporary for an overlapping copy (-Wrestrict).
    std::string rawEnd = "-";
    rawEnd += bridgeForm(port.portName);
    // What stands between start and end is not compared, but there must be something: with card 1
    // and port "Keys" the parts take 8 and 5 characters, so "in-hw-1-Keys", 12 long, is refused
    // although both tests would accept it by sharing one '-'.
    return form.size() > rawStart.size() + rawEnd.size() && form.starts_with(rawStart) && form.ends_with(rawEnd);
}

// One match between the name or an alias and one of the ALSA ports is enough; an empty list gives
// false.
bool bridgesAnyOf(const JackPortFacts& jackPort, const std::vector<AlsaPortFacts>& alsaPorts)
{
    return std::any_of(alsaPorts.begin(), alsaPorts.end(), [&](const AlsaPortFacts& alsaPort) {
        return bridgedNameStandsFor(jackPort.name, alsaPort)
            || std::any_of(jackPort.aliases.begin(), jackPort.aliases.end(),
                           [&](const std::string& alias) { return bridgedNameStandsFor(alias, alsaPort); });
    });
}

} // namespace

bool namesMidiThrough(std::string_view name)
{
    return std::any_of(std::begin(midiThroughNames), std::end(midiThroughNames),
                       [name](std::string_view through) { return name.find(through) != std::string_view::npos; });
}

bool isAlsaSourceToListen(const AlsaPortFacts& port)
{
    return hasAll(port.capability, readBySubscription) && isOthersMidiPort(port);
}

bool alsaPortSounds(const AlsaPortFacts& port)
{
    return (port.type & soundingTypes) != 0;
}

// An empty setting must be ruled out first, because an empty text is found in every name. The
// match is on a part of the name and heeds case.
bool namesConfiguredOutput(std::string_view outputName, const std::optional<std::string>& configured)
{
    return configured && !configured->empty() && outputName.find(*configured) != std::string_view::npos;
}

bool isConfiguredOutput(const AlsaPortFacts& port, const std::optional<std::string>& configured)
{
    return namesConfiguredOutput(alsaPortName(port), configured);
}

bool isAlsaDestination(const AlsaPortFacts& port)
{
    return hasAll(port.capability, writeBySubscription) && isOthersMidiPort(port);
}

// Being configured replaces only the sounding type: the port must still be a writable one of
// another program.
bool isAlsaSystemOutput(const AlsaPortFacts& port, const std::optional<std::string>& configured)
{
    return isAlsaDestination(port) && (alsaPortSounds(port) || isConfiguredOutput(port, configured));
}

// Configured outputs come first, then the other sounding ones, each group in the order of ports. A
// port that is both is listed once, among the configured.
std::vector<std::string> alsaSystemOutputNames(const std::vector<AlsaPortFacts>& ports,
                                               const std::optional<std::string>& configured)
{
    std::vector<std::string> chosen;
    std::vector<std::string> sounding;
    for (const AlsaPortFacts& port : ports) {
        if (!isAlsaSystemOutput(port, configured))
            continue;
        (isConfiguredOutput(port, configured) ? chosen : sounding).push_back(alsaPortName(port));
    }
    chosen.insert(chosen.end(), sounding.begin(), sounding.end());
    return chosen;
}

// For example "Synth:Input 128:0": client and port names, then their numbers. A configured text
// may therefore match the numbers too.
std::string alsaPortName(const AlsaPortFacts& port)
{
    return port.clientName + ":" + port.portName + " " + std::to_string(port.client) + ":" + std::to_string(port.port);
}

bool isOwnPortBridged(const AlsaPortFacts& port)
{
    return port.ofThisProgram && hasAll(port.capability, readBySubscription) && (port.capability & capNoExport) == 0;
}

// This program's own ports are refused even when ALSA is not listened to, or it would hear itself.
// Ports bridged from other ALSA sources are refused only when ALSA already delivers them, so that
// no note arrives twice.
bool isJackSourceToListen(const JackPortFacts& port, const AlsaHearing& alsa)
{
    if (!port.midiSource || port.ofThisInput || namesMidiThrough(port.name))
        return false;
    if (std::any_of(port.aliases.begin(), port.aliases.end(), [](const std::string& alias) { return namesMidiThrough(alias); }))
        return false;
    if (bridgesAnyOf(port, alsa.ownPorts))
        return false;
    if (!alsa.listened)
        return true;
    // Refused by prefix alone, even when no listed source matches the name.
    if (port.name.starts_with(alsaBridgeClient))
        return false;
    return !bridgesAnyOf(port, alsa.sources);
}

// "jack_default_1000_0" passes; "jack_sem.1000_0" has the right start and end but is refused by
// its longer prefix.
bool mayBeJackServerSocket(std::string_view fileName)
{
    return fileName.starts_with(jackSocketPrefix) && fileName.ends_with(jackSocketEnd)
        && !fileName.starts_with(jackSemaphorePrefix) && !fileName.starts_with(jackMetadataPrefix);
}

bool alsaSequencerMissing()
{
#if defined(__linux__)
    // The sequencer's device, and the one whose opening has the kernel load it.
    std::error_code unknown;
    // A device that cannot be looked at is left for the opening to report.
    return !std::filesystem::exists("/dev/snd/seq", unknown) && !unknown
        && !std::filesystem::exists("/dev/aloadSEQ", unknown) && !unknown;
#else
    return false;
#endif
}

// True also when the folder cannot be read to its end: absence is reported only after a complete
// look.
bool jackServerSocketPresent()
{
    std::error_code error;
    // The error_code forms do not throw for a missing or unreadable folder; the error ends the
    // loop and decides the result below.
    std::filesystem::directory_iterator entry(jackServerFolder, error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        // An entry gone meanwhile is no directory: its name decides.
        std::error_code gone;
        if (!entry->is_directory(gone) && mayBeJackServerSocket(entry->path().filename().string()))
            return true;
    }
    return static_cast<bool>(error);
}

} // namespace solvane
