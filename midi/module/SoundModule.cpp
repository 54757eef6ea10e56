// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/module/SoundModule.h"

#include "midi/MidiPortRules.h"
#include "midi/module/SoundSystem.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace solvane {

#if !defined(_WIN32)
namespace {

// Counts every failure other than "not found" as a yes: exists() clears the error when the path is
// plainly absent, so only a look that failed, such as one into a forbidden directory, leaves it
// set.
bool mayExist(const std::filesystem::path& path)
{
    std::error_code unknown;
    // A place that cannot be looked at may still be reached: the module tells.
    return std::filesystem::exists(path, unknown) || unknown;
}

// An unset variable and one set to nothing both come back as "", so the callers test for emptiness
// alone.
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The sequencer or a sound card.
bool alsaDevicePresent()
{
    // is_empty() returns false when it fails, so noDevice alone would take an absent /dev/snd for
    // a full one; the error has to be tested with it. The sequencer is asked about only when the
    // directory shows nothing.
    std::error_code missing;
    const bool noDevice = std::filesystem::is_empty("/dev/snd", missing);
    return (!missing && !noDevice) || !alsaSequencerMissing();
}

} // namespace

bool audioServerSocketPresent()
{
    // With "unix:/run/p" the path /run/p is looked at, while "tcp:host" is a yes without a look. A
    // named socket that is missing does not end the search: PipeWire's is still tried below, but
    // the default PulseAudio one is not, since PULSE_SERVER then overrides it.
    const std::string pulseServer = environment("PULSE_SERVER");
    constexpr std::string_view unixPrefix = "unix:";
    if (!pulseServer.empty()) {
        // A server over the network may answer: only a missing socket says no.
        if (!pulseServer.starts_with(unixPrefix) || mayExist(pulseServer.substr(unixPrefix.size())))
            return true;
    }
    const std::filesystem::path runtime = environment("XDG_RUNTIME_DIR");
    const std::string pipeWireRemote = environment("PIPEWIRE_REMOTE");
    // An absolute PIPEWIRE_REMOTE takes the place of the runtime directory, as operator/ does with
    // absolute paths; a plain name is looked up inside it.
    return !runtime.empty()
        && ((pulseServer.empty() && mayExist(runtime / "pulse" / "native"))
            || mayExist(runtime / (pipeWireRemote.empty() ? "pipewire-0" : pipeWireRemote)));
}

#endif

bool machineMayHaveSound()
{
#if defined(_WIN32)
    return true; // every Windows has its General MIDI synthesizer
#else
    return alsaDevicePresent() || audioServerSocketPresent() || jackServerSocketPresent();
#endif
}

// `counted` is called before the slow opening, so whoever waits for the number does not wait for
// the port. With three system outputs it learns 3 and only the first is tried: if that one fails,
// the error is returned and the synthesizer does not replace it.
OpenedPort openFirstOutput(SoundSystem& sound, const std::function<void(int count)>& counted,
                           const ProblemReport& report)
{
    const OutputListing listing = sound.systemOutputs();
    if (!listing.error.empty())
        report("sorties MIDI du système : " + listing.error);
    if (!listing.names.empty()) {
        counted(static_cast<int>(listing.names.size()));
        OpenedPort opened = sound.openSystemOutput(listing.names.front());
        if (!opened.port)
            report("la sortie MIDI « " + listing.names.front() + " » ne s'ouvre pas : " + opened.error);
        return opened;
    }
    // Starts as a result without a port, holding only the reason against the synthesizer. An empty
    // reason counts as 1 and lets makeSynthesizer() replace the whole result, whose own error is
    // then reported by the same test below.
    OpenedPort synthesizer{nullptr, {}, sound.synthesizerProblem()};
    counted(synthesizer.error.empty() ? 1 : 0);
    if (synthesizer.error.empty())
        synthesizer = sound.makeSynthesizer();
    if (!synthesizer.error.empty())
        report("synthétiseur intégré : " + synthesizer.error);
    return synthesizer;
}

SoundDiagnosis diagnoseSound(const std::string& modulePath)
{
    SoundDiagnosis diagnosis;
    diagnosis.mayHaveSound = machineMayHaveSound();
#if !defined(_WIN32)
    diagnosis.audioServer = audioServerSocketPresent();
    diagnosis.jackServer = jackServerSocketPresent();
#endif
    diagnosis.configuredOutput = configuredValue(configuredOutputSetting);
    // Told from the module's thread, read once the opening has ended.
    SoundModule module(modulePath, true, [&diagnosis](std::string_view problem) { diagnosis.problems.emplace_back(problem); });
    // The port lives only inside this block, so it is closed before the survey looks at the
    // machine. openFirst() gives an invalid future when the count is 0, and get() must not be
    // called on that.
    if (MidiOutputs::FirstPort first = module.openFirst(); first.port.valid()) {
        const OpenedPort opened = first.port.get();
        diagnosis.outputOpened = opened.port != nullptr;
        diagnosis.openedOutput = opened.systemOutput;
    }
    // Until this returns, the module's thread may still be adding to diagnosis.problems;
    // afterwards this thread can write there itself, as the catch below does.
    module.waitForOpening();
    if (SoundSystem* system = module.system()) {
        diagnosis.moduleLoaded = true;
        try {
            diagnosis.survey = system->survey();
        } catch (const std::exception& failure) {
            diagnosis.problems.emplace_back(failure.what());
        }
    }
    return diagnosis;
}

KeyboardListening::~KeyboardListening()
{
    // The input's code is the module's, which stays loaded as long as the process.
    static_cast<void>(input());
    input_.reset();
}

// The future stays valid until its get(), so the first call waits and stores the input, and later
// calls return the stored pointer, null or not.
MidiKeyboardInput* KeyboardListening::input()
{
    if (starting_.valid())
        input_ = starting_.get();
    return input_.get();
}

SoundModule::SoundModule(const std::string& modulePath, bool mayHaveSound, ProblemReport report)
    : report_(std::move(report))
{
    // Every wait is satisfied here, so deviceCount(), system() and the destructor return at once.
    // portPromise_ can stay unset because openFirst() stops at a count of 0.
    if (!mayHaveSound) {
        report_("aucun système MIDI, aucune carte son ni aucun serveur audio sur cette machine");
        loadedPromise_.set_value();
        countPromise_.set_value(0);
        std::promise<void> done;
        done.set_value();
        opening_ = done.get_future().share();
        return;
    }
    opening_ = std::async(std::launch::async, [this, modulePath] { loadAndOpen(modulePath); }).share();
}

SoundModule::~SoundModule()
{
    // The thread uses this object's members and the caller's report, so none of them may go before
    // it has ended.
    opening_.wait();
}

// Runs once, on the thread the constructor starts. Whatever fails, each of the three promises is
// set exactly once, in the order loaded, count, port, since a waiter would otherwise block.
void SoundModule::loadAndOpen(const std::string& modulePath)
{
    try {
        SharedLibrary::Opened opened = SharedLibrary::open(modulePath);
        library_ = std::move(opened.library);
        // The symbol is looked up before isOpen() is tested, but the tests below put the loading
        // error first, so a library that did not load is not reported as lacking its entry.
        void* entry = library_.symbol(soundModuleEntry);
        if (!library_.isOpen())
            report_("le module de son ne se charge pas : " + opened.error);
        else if (entry == nullptr)
            report_("le module de son « " + modulePath + " » n'a pas de " + soundModuleEntry);
        else if ((system_ = reinterpret_cast<SoundModuleEntry>(entry)(SOLVANE_SOUND_INTERFACE)) == nullptr)
            report_("le module de son « " + modulePath + " » est d'une autre compilation");
    } catch (const std::exception& failure) {
        report_(failure.what());
    }
    loadedPromise_.set_value();

    // A promise takes one value only. If the synthesizer throws after the count of 1 was told,
    // that count stands and the port is empty; if the listing throws before it, 0 is set below.
    bool counted = false;
    OpenedPort first;
    if (system_ != nullptr) {
        try {
            first = openFirstOutput(
                *system_,
                [this, &counted](int count) {
                    countPromise_.set_value(count);
                    counted = true;
                },
                report_);
        } catch (const std::exception& failure) {
            report_(failure.what());
        }
    }
    if (!counted)
        countPromise_.set_value(0);
    portPromise_.set_value(std::move(first));
}

int SoundModule::deviceCount()
{
    return count_.get();
}

MidiOutputs::FirstPort SoundModule::openFirst()
{
    // A future can be taken from portPromise_ only once, so a second call gets an empty FirstPort
    // instead of an exception. A count of 0 leaves the flag as it was.
    if (portHandedOut_ || deviceCount() <= 0)
        return {};
    portHandedOut_ = true;
    return {portPromise_.get_future(), 0};
}

SoundSystem* SoundModule::system()
{
    loaded_.wait();
    return system_;
}

KeyboardListening SoundModule::listen(MidiInputHandlers handlers)
{
    // The task keeps `this` and waits in system(), so the caller is not held up by the loading.
    // KeyboardListening waits for the task when destroyed, and must therefore go before this
    // module. With no sound system, or after a failure, the input is null.
    return KeyboardListening(std::async(std::launch::async, [this, handlers = std::move(handlers)]() mutable {
        std::unique_ptr<MidiKeyboardInput> input;
        if (SoundSystem* sound = system()) {
            try {
                input = sound->listen(std::move(handlers));
            } catch (const std::exception& failure) {
                report_(std::string("l'entrée MIDI ne démarre pas : ") + failure.what());
            }
        }
        return input;
    }));
}

} // namespace solvane
