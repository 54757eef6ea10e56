#pragma once

#include "midi/MidiPort.h"
#include "midi/OutputProbes.h"
#include "midi/SystemOutputs.h"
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

// The output module's probes (MachineProbes), the module being loaded into
// this process when they are first asked for anything, on whichever thread
// asks. A module that is missing or of another version lists no output and
// opens none, saying why.
class ModuleProbes final : public OutputProbes {
public:
    explicit ModuleProbes(std::string modulePath);
    ~ModuleProbes() override;
    ModuleProbes(const ModuleProbes&) = delete;
    ModuleProbes& operator=(const ModuleProbes&) = delete;

    Listing soundingSystemOutputs() override;
    Made openSystemOutput(const std::string& name) override;
    Made makeBuiltInSynthesizer() override;

    [[nodiscard]] bool moduleLoaded();

private:
    // Loads the module the first time; nullptr when it cannot be used.
    OutputProbes* probes();

    std::string modulePath_;
    std::mutex loading_;
    bool tried_ = false;
    SharedLibrary module_;
    std::unique_ptr<OutputProbes> probes_;
    std::string problem_;
};

// The machine's MIDI outputs (SystemOutputs) through the output module (see
// SoundModules.h).
//
// Construction asks at once, through a helper program (ChildProcess), how
// many outputs sound: loading the module and asking the system there
// overlaps the window toolkit's start without taking the dynamic loader's
// lock from it, and a machine without sound loads the sound libraries into
// the program only if an output appears later. When there are outputs, a
// thread of its own then loads the module here and opens the output;
// openMapper() hands out at once a port whose first note waits for that
// opening (see PendingOpening), so that the window does not.
class ModuleOutputs final : public MidiOutputs {
public:
    // Result of openMapper() when there is nothing to open: the same as SystemOutputs'.
    static constexpr std::int32_t openFailed = SystemOutputs::openFailed;

    // The helper prints OutputModule::countOutputs().
    ModuleOutputs(const std::string& counterPath, std::string modulePath);
    ~ModuleOutputs() override;
    ModuleOutputs(const ModuleOutputs&) = delete;
    ModuleOutputs& operator=(const ModuleOutputs&) = delete;

    int deviceCount() override;
    Opened openMapper() override;

    // How outputs are opened, for following them while the program runs.
    [[nodiscard]] OutputProbes& probes() { return system_.probes(); }
    // The system output that the first openMapper() opened; empty when it
    // gave the built-in synthesizer or nothing. Waits for the opening.
    [[nodiscard]] const std::string& openedSystemOutput();
    // Why the outputs are missing or did not open, one line each, empty when
    // they did; never shown to the student. Waits for the opening.
    [[nodiscard]] std::vector<std::string> problems();
    // Whether the module is loaded into this process; waits for the opening.
    [[nodiscard]] bool moduleLoaded();

private:
    void openHere();
    void waitForOpening();

    ChildProcess counter_;
    // Used by the opening thread, then by the others once it is done.
    SystemOutputs system_;
    std::string counterProblem_;
    std::promise<int> countPromise_;
    std::shared_future<int> count_ = countPromise_.get_future().share();
    std::shared_ptr<PendingOpening> firstOpening_ = std::make_shared<PendingOpening>();
    bool firstHandedOut_ = false;
    std::future<void> opening_;
};

} // namespace solvane
