#include "midi/ModuleOutputs.h"

#include "midi/ShortMessage.h"
#include "midi/SoundModules.h"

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

ModuleOutputs::ModuleOutputs(const std::string& counterPath, std::string modulePath)
    : modulePath_(std::move(modulePath))
    , counter_(ChildProcess::start(counterPath))
    , opening_(std::async(std::launch::async, [this] { openHere(); }))
{
}

ModuleOutputs::~ModuleOutputs()
{
    waitForOpening();
    // The outputs' code is the module's: they go first.
    outputs_.reset();
}

void ModuleOutputs::openHere()
{
    bool counted = false;
    std::unique_ptr<MidiPort> port;
    try {
        const std::optional<int> count = counter_.result();
        if (!count)
            problem_ = "the outputs could not be counted: " + counter_.problem();
        countPromise_.set_value(count.value_or(0));
        counted = true;
        if (count.value_or(0) > 0)
            port = openInModule();
    } catch (const std::exception& failure) {
        problem_ = failure.what();
    }
    if (!counted)
        countPromise_.set_value(0);
    firstOpening_->opened(std::move(port));
    // The helper has answered; it ends by itself.
    counter_ = {};
}

std::unique_ptr<MidiPort> ModuleOutputs::openInModule()
{
    LoadedModule module = loadSoundModule(modulePath_, outputModuleEntry);
    module_ = std::move(module.library);
    if (module.entry == nullptr) {
        problem_ = std::move(module.problem);
        return nullptr;
    }
    outputs_ = reinterpret_cast<OutputModuleEntry>(module.entry)()->makeOutputs();
    // Asked again here: the output to open is this process's.
    std::unique_ptr<MidiPort> port;
    if (outputs_->deviceCount() > 0)
        port = outputs_->openMapper().port;
    if (!port)
        problem_ = "the output that sounded a moment ago does not open";
    return port;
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
    if (!outputs_)
        return {nullptr, openFailed};
    return outputs_->openMapper();
}

std::string ModuleOutputs::problem()
{
    waitForOpening();
    return problem_;
}

bool ModuleOutputs::moduleLoaded()
{
    waitForOpening();
    return module_.isOpen();
}

} // namespace solvane
