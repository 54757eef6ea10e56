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

constexpr unsigned int readBySubscription = capRead | capSubscribeRead;
constexpr unsigned int writeBySubscription = capWrite | capSubscribeWrite;
// RtMidi lists, and so opens, only ports of these types.
constexpr unsigned int midiTypes = typeMidiGeneric | typeSynth | typeApplication;
constexpr unsigned int soundingTypes = typeSynth | typeSynthesizer | typeDirectSample | typeSample;

bool namesMidiThrough(std::string_view name)
{
    return std::any_of(std::begin(midiThroughNames), std::end(midiThroughNames),
                       [name](std::string_view through) { return name.find(through) != std::string_view::npos; });
}

bool hasAll(unsigned int bits, unsigned int wanted)
{
    return (bits & wanted) == wanted;
}

bool isOthersMidiPort(const AlsaPortFacts& port)
{
    return (port.capability & capNoExport) == 0 && (port.type & midiTypes) != 0 && port.client != systemClient
        && !port.ofThisProgram && !namesMidiThrough(port.clientName);
}

// JACK's drivers name a bridged port with every character they do not keep
// turned into '-'.
std::string withDashes(std::string_view text, std::string_view kept)
{
    std::string result(text);
    for (char& c : result) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && kept.find(c) == std::string_view::npos)
            c = '-';
    }
    return result;
}

// The alias of a JACK physical port that stands for this ALSA source:
// JACK's sequencer MIDI driver ("alsa_pcm:CLIENT/midi_capture_PORT+1", in
// jack2's linux/alsa/alsa_seqmidi.c), or its raw MIDI driver, which holds the
// card's device ("in-hw-CARD-DEVICE-SUBDEVICE-NAME", linux/alsa/alsa_rawmidi.c).
bool aliasStandsFor(std::string_view alias, const AlsaPortFacts& source)
{
    const std::string sequencerAlias = withDashes(
        "alsa_pcm:" + source.clientName + "/midi_capture_" + std::to_string(source.port + 1), "/_:()");
    if (alias == sequencerAlias)
        return true;
    if (source.card < 0)
        return false;
    const std::string rawStart = "in-hw-" + std::to_string(source.card) + "-";
    // Built in two steps: GCC 12 takes "-" + a temporary for an overlapping copy (-Wrestrict).
    std::string rawEnd = "-";
    rawEnd += withDashes(source.portName, "");
    return alias.size() > rawStart.size() + rawEnd.size() && alias.starts_with(rawStart) && alias.ends_with(rawEnd);
}

} // namespace

bool isAlsaSourceToListen(const AlsaPortFacts& port)
{
    return hasAll(port.capability, readBySubscription) && isOthersMidiPort(port);
}

bool alsaPortSounds(const AlsaPortFacts& port)
{
    return (port.type & soundingTypes) != 0;
}

bool namesConfiguredOutput(std::string_view outputName, const std::optional<std::string>& configured)
{
    return configured && !configured->empty() && outputName.find(*configured) != std::string_view::npos;
}

bool isConfiguredOutput(const AlsaPortFacts& port, const std::optional<std::string>& configured)
{
    return namesConfiguredOutput(alsaPortName(port), configured);
}

bool isAlsaSystemOutput(const AlsaPortFacts& port, const std::optional<std::string>& configured)
{
    return hasAll(port.capability, writeBySubscription) && isOthersMidiPort(port)
        && (alsaPortSounds(port) || isConfiguredOutput(port, configured));
}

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

std::string alsaPortName(const AlsaPortFacts& port)
{
    return port.clientName + ":" + port.portName + " " + std::to_string(port.client) + ":" + std::to_string(port.port);
}

bool isJackSourceToListen(const JackPortFacts& port, const AlsaHearing& alsa)
{
    if (!port.midiSource || port.ofThisInput || namesMidiThrough(port.name))
        return false;
    if (std::any_of(port.aliases.begin(), port.aliases.end(), [](const std::string& alias) { return namesMidiThrough(alias); }))
        return false;
    if (!alsa.listened)
        return true;
    if (port.name.starts_with(alsaBridgeClient))
        return false;
    if (!port.physical)
        return true;
    const bool heardThroughAlsa = std::any_of(port.aliases.begin(), port.aliases.end(), [&](const std::string& alias) {
        return std::any_of(alsa.sources.begin(), alsa.sources.end(),
                           [&](const AlsaPortFacts& source) { return aliasStandsFor(alias, source); });
    });
    return !heardThroughAlsa;
}

bool mayBeJackServerSocket(std::string_view fileName)
{
    return fileName.starts_with(jackSocketPrefix) && fileName.ends_with(jackSocketEnd)
        && !fileName.starts_with(jackSemaphorePrefix) && !fileName.starts_with(jackMetadataPrefix);
}

bool jackServerSocketPresent()
{
    std::error_code error;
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
