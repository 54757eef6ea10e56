#include "midi/MidiPortRules.h"

#include <algorithm>
#include <string_view>

namespace solvane {

namespace {

constexpr int systemClient = 0; // ALSA's timer and announce ports
constexpr std::string_view midiThroughNames[] = {"Midi Through", "Midi-Through"};
constexpr std::string_view alsaBridgeClient = "a2j:";
constexpr std::string_view jackSocketPrefix = "jack_";
constexpr std::string_view jackSocketEnd = "_0";
constexpr std::string_view jackSemaphorePrefix = "jack_sem.";
constexpr std::string_view jackMetadataPrefix = "jack_db";

bool namesMidiThrough(std::string_view name)
{
    return std::any_of(std::begin(midiThroughNames), std::end(midiThroughNames),
                       [name](std::string_view through) { return name.find(through) != std::string_view::npos; });
}

} // namespace

bool isAlsaSourceToListen(const AlsaPortFacts& port)
{
    return port.readableBySubscription && !port.hidden && port.carriesMidi && port.client != systemClient
        && !port.ofThisProgram && !namesMidiThrough(port.clientName);
}

bool isAlsaSystemOutput(const AlsaPortFacts& port)
{
    return port.writableBySubscription && !port.hidden && port.carriesMidi && port.client != systemClient
        && !port.ofThisProgram && !namesMidiThrough(port.clientName);
}

std::string alsaPortName(const AlsaPortFacts& port)
{
    return port.clientName + ":" + port.portName + " " + std::to_string(port.client) + ":" + std::to_string(port.port);
}

bool isJackSourceToListen(const JackPortFacts& port, bool alsaListened)
{
    if (!port.midiSource || port.ofThisInput || namesMidiThrough(port.name))
        return false;
    if (std::any_of(port.aliases.begin(), port.aliases.end(), [](const std::string& alias) { return namesMidiThrough(alias); }))
        return false;
    const bool bridgesAlsa = port.physical || port.name.starts_with(alsaBridgeClient);
    return !(alsaListened && bridgesAlsa);
}

bool mayBeJackServerSocket(std::string_view fileName)
{
    return fileName.starts_with(jackSocketPrefix) && fileName.ends_with(jackSocketEnd)
        && !fileName.starts_with(jackSemaphorePrefix) && !fileName.starts_with(jackMetadataPrefix);
}

} // namespace solvane
