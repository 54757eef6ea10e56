#pragma once

#include "midi/MidiPort.h"
#include "platform/ChildProcess.h"
#include "platform/SharedLibrary.h"

#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace solvane {

// The output that a thread is opening, as its port sees it: messages that
// start no sound are kept and sent, in order, once it is open; a note waits
// for the opening. An output that did not open refuses every message.
class PendingOpening {
public:
    // Called once, by the opening thread; nullptr when nothing opened.
    void opened(std::unique_ptr<MidiPort> port);
    bool send(std::uint32_t packedMessage);
    // Waits for the opening, then closes the output.
    void close();

private:
    std::mutex mutex_;
    std::condition_variable doneChanged_;
    bool done_ = false;
    std::unique_ptr<MidiPort> port_;
    std::vector<std::uint32_t> waiting_;
};

// The machine's MIDI outputs through the output module (see SoundModules.h).
//
// Construction asks at once, through a helper program (ChildProcess), how
// many outputs sound: loading the module and asking the system there
// overlaps the window toolkit's start without taking the dynamic loader's
// lock from it, and a machine without sound never loads the sound libraries
// into the program at all. When there are outputs, a thread of its own then loads the
// module here and opens the output; openMapper() hands out at once a port
// whose first note waits for that opening (see PendingOpening), so that the
// window does not.
// A module that is missing, of another version or that fails means no output.
class ModuleOutputs final : public MidiOutputs {
public:
    // Result of openMapper() when there is nothing to open.
    static constexpr std::int32_t openFailed = 1;

    // The helper prints OutputModule::countOutputs(); the module is loaded
    // into this process only when it says there are outputs.
    ModuleOutputs(const std::string& counterPath, std::string modulePath);
    ~ModuleOutputs() override;
    ModuleOutputs(const ModuleOutputs&) = delete;
    ModuleOutputs& operator=(const ModuleOutputs&) = delete;

    int deviceCount() override;
    Opened openMapper() override;

    // Why the outputs are missing or did not open, empty when they did;
    // never shown to the student. Waits for the opening.
    [[nodiscard]] std::string problem();
    // Whether the module is loaded into this process; waits for the opening.
    [[nodiscard]] bool moduleLoaded();

private:
    void openHere();
    std::unique_ptr<MidiPort> openInModule();
    void waitForOpening();

    std::string modulePath_;
    ChildProcess counter_;
    // Written by the opening thread only, before the promises that announce them.
    SharedLibrary module_;
    std::unique_ptr<MidiOutputs> outputs_;
    std::string problem_;
    std::promise<int> countPromise_;
    std::shared_future<int> count_ = countPromise_.get_future().share();
    std::shared_ptr<PendingOpening> firstOpening_ = std::make_shared<PendingOpening>();
    bool firstHandedOut_ = false;
    std::future<void> opening_;
};

} // namespace solvane
