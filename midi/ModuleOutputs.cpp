#include "midi/ModuleOutputs.h"

#include "midi/ShortMessage.h"
#include "midi/SoundModules.h"

#include <optional>
#include <utility>

namespace solvane {
namespace {

// A port handed out before it is open: it forwards to the port once open.
class PendingPort final : public MidiPort {
public:
    explicit PendingPort(std::shared_ptr<PendingOpening> opening)
        : opening_(std::move(opening))
    {
    }

    bool send(std::uint32_t packedMessage) override { return opening_->send(packedMessage); }
    void close() override { opening_->close(); }

private:
    std::shared_ptr<PendingOpening> opening_;
};

} // namespace

void PendingOpening::opened(std::unique_ptr<MidiPort> port)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    port_ = std::move(port);
    // What was sent meanwhile goes first, in order; what the port refuses is
    // dropped, as any refused message is.
    if (port_) {
        for (const std::uint32_t message : waiting_)
            static_cast<void>(port_->send(message));
    }
    waiting_.clear();
    done_ = true;
    doneChanged_.notify_all();
}

bool PendingOpening::send(std::uint32_t packedMessage)
{
    std::unique_lock<std::mutex> lock(mutex_);
    const auto [status, first, second] = unpackMessage(packedMessage);
    const bool startsSound = (status & statusTypeMask) == noteOnStatus && second != 0;
    // Until a note starts, nothing needs the port: the silencing that comes
    // with opening it waits for it without holding up the caller.
    if (!done_ && !startsSound) {
        waiting_.push_back(packedMessage);
        return true;
    }
    doneChanged_.wait(lock, [this] { return done_; });
    return port_ != nullptr && port_->send(packedMessage);
}

void PendingOpening::close()
{
    std::unique_lock<std::mutex> lock(mutex_);
    doneChanged_.wait(lock, [this] { return done_; });
    if (port_)
        port_->close();
}

ModuleProbes::ModuleProbes(std::string modulePath)
    : modulePath_(std::move(modulePath))
{
}

ModuleProbes::~ModuleProbes()
{
    // The probes' code is the module's: they go first.
    probes_.reset();
}

OutputProbes* ModuleProbes::probes()
{
    const std::lock_guard<std::mutex> lock(loading_);
    if (!tried_) {
        tried_ = true;
        LoadedModule module = loadSoundModule(modulePath_, outputModuleEntry);
        module_ = std::move(module.library);
        problem_ = std::move(module.problem);
        if (module.entry != nullptr)
            probes_ = reinterpret_cast<OutputModuleEntry>(module.entry)()->makeProbes();
    }
    return probes_.get();
}

OutputProbes::Listing ModuleProbes::soundingSystemOutputs()
{
    if (OutputProbes* machine = probes())
        return machine->soundingSystemOutputs();
    return {{}, problem_};
}

OutputProbes::Made ModuleProbes::openSystemOutput(const std::string& name)
{
    if (OutputProbes* machine = probes())
        return machine->openSystemOutput(name);
    return {nullptr, problem_};
}

OutputProbes::Made ModuleProbes::makeBuiltInSynthesizer()
{
    if (OutputProbes* machine = probes())
        return machine->makeBuiltInSynthesizer();
    return {nullptr, problem_};
}

bool ModuleProbes::moduleLoaded()
{
    const std::lock_guard<std::mutex> lock(loading_);
    return module_.isOpen();
}

ModuleOutputs::ModuleOutputs(const std::string& counterPath, std::string modulePath)
    : counter_(ChildProcess::start(counterPath))
    , system_(std::make_unique<ModuleProbes>(std::move(modulePath)))
    , opening_(std::async(std::launch::async, [this] { openHere(); }))
{
}

ModuleOutputs::~ModuleOutputs()
{
    waitForOpening();
}

void ModuleOutputs::openHere()
{
    bool counted = false;
    std::unique_ptr<MidiPort> port;
    try {
        const std::optional<int> count = counter_.result();
        if (!count)
            counterProblem_ = "the outputs could not be counted: " + counter_.problem();
        countPromise_.set_value(count.value_or(0));
        counted = true;
        // Asked again here: the output to open is this process's.
        if (count.value_or(0) > 0 && system_.deviceCount() > 0)
            port = system_.openMapper().port;
    } catch (const std::exception& failure) {
        counterProblem_ = failure.what();
    }
    if (!counted)
        countPromise_.set_value(0);
    firstOpening_->opened(std::move(port));
    // The helper has answered; it ends by itself.
    counter_ = {};
}

void ModuleOutputs::waitForOpening()
{
    if (opening_.valid())
        opening_.get();
}

int ModuleOutputs::deviceCount()
{
    return count_.get();
}

MidiOutputs::Opened ModuleOutputs::openMapper()
{
    if (deviceCount() <= 0)
        return {nullptr, openFailed};
    // The first opening is the one the thread makes; later ones open anew.
    if (!firstHandedOut_) {
        firstHandedOut_ = true;
        return {std::make_unique<PendingPort>(firstOpening_), 0};
    }
    waitForOpening();
    return system_.openMapper();
}

const std::string& ModuleOutputs::openedSystemOutput()
{
    waitForOpening();
    return system_.openedSystemOutput();
}

std::vector<std::string> ModuleOutputs::problems()
{
    waitForOpening();
    std::vector<std::string> problems = system_.problems();
    if (!counterProblem_.empty())
        problems.insert(problems.begin(), counterProblem_);
    return problems;
}

bool ModuleOutputs::moduleLoaded()
{
    waitForOpening();
    // The probes are the ModuleProbes given at construction.
    return static_cast<ModuleProbes&>(system_.probes()).moduleLoaded();
}

} // namespace solvane
