/*
 * Finds the machine's MIDI outputs once and opens the preferred one. The questions go through
 * probe(), which either collects the result of a background run begun by startProbing() or does
 * the work on the calling thread. The built-in synthesizer is tried only when no system output was
 * listed, and the port made in that trial is kept for openMapper().
 */
#include "midi/SystemOutputs.h"

namespace solvane {

SystemOutputs::SystemOutputs(std::unique_ptr<OutputProbes> probes)
    : probes_(std::move(probes))
{
}

SystemOutputs::~SystemOutputs()
{
    // The background task writes to this object's members, so it must end before they are
    // destroyed.
    if (probing_.valid())
        probing_.wait();
}

void SystemOutputs::startProbing()
{
    if (probed_ || probing_.valid())
        return;
    probing_ = std::async(std::launch::async, [this] { probeNow(); });
}

void SystemOutputs::probe()
{
    if (probing_.valid()) {
        // get() waits for the task and makes its results visible to this thread. It also leaves
        // probing_ invalid, so this branch runs once.
        probing_.get();
        probed_ = true;
    }
    if (probed_)
        return;
    probeNow();
    probed_ = true;
}

// Fills in what the system offers; runs once, on whichever thread asks first.
void SystemOutputs::probeNow()
{
    OutputProbes::Listing listing = probes_->soundingSystemOutputs();
    systemOutputs_ = std::move(listing.names);
    if (!listing.error.empty())
        problems_.push_back("system MIDI: " + listing.error);
    // A system output sounds: the built-in synthesizer, and its SoundFont, are not needed.
    if (!systemOutputs_.empty())
        return;

    OutputProbes::Made synth = probes_->makeBuiltInSynthesizer();
    // Recorded apart from the port, because probedSynth_ becomes null once it is handed out while
    // the synthesizer still counts as usable.
    builtInUsable_ = synth.port != nullptr;
    probedSynth_ = std::move(synth.port);
    if (!builtInUsable_)
        problems_.push_back("built-in synthesizer: " + synth.error);
}

int SystemOutputs::deviceCount()
{
    probe();
    // Two system outputs give 2; none with a usable synthesizer gives 1.
    return static_cast<int>(systemOutputs_.size()) + (builtInUsable_ ? 1 : 0);
}

MidiOutputs::Opened SystemOutputs::openMapper()
{
    probe();
    if (!systemOutputs_.empty()) {
        OutputProbes::Made opened = probes_->openSystemOutput(systemOutputs_.front());
        if (!opened.port) {
            problems_.push_back("system MIDI: " + opened.error);
            return {nullptr, openFailed};
        }
        openedSystemOutput_ = systemOutputs_.front();
        return {std::move(opened.port), 0};
    }
    // The first opening takes the port made while probing; later ones find it null and make a new
    // synthesizer below.
    if (probedSynth_)
        return {std::move(probedSynth_), 0};
    if (builtInUsable_) {
        OutputProbes::Made synth = probes_->makeBuiltInSynthesizer();
        if (synth.port)
            return {std::move(synth.port), 0};
        problems_.push_back("built-in synthesizer: " + synth.error);
    }
    return {nullptr, openFailed};
}

const std::vector<std::string>& SystemOutputs::systemOutputNames()
{
    probe();
    return systemOutputs_;
}

bool SystemOutputs::builtInSynthesizerUsable()
{
    probe();
    return builtInUsable_;
}

// Unlike the questions above, this neither probes nor waits, so call it after one of them has
// returned.
const std::vector<std::string>& SystemOutputs::problems() const
{
    return problems_;
}

} // namespace solvane
