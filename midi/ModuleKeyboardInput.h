#pragma once

#include "midi/KeyboardInput.h"
#include "midi/MidiInputHandlers.h"
#include "platform/SharedLibrary.h"

#include <future>
#include <memory>
#include <string>
#include <vector>

namespace solvane {

// The MIDI input of the input module (see SoundModules.h and
// MidiKeyboardInput). The module is loaded, and the input started, on a thread
// of its own, so that the window never waits for the MIDI systems' libraries.
// A module that is missing or of another version means no input; why is told
// by problems().
class ModuleKeyboardInput final : public KeyboardInput {
public:
    ModuleKeyboardInput(std::string modulePath, MidiInputHandlers handlers);
    // No handler runs any more once it has returned.
    ~ModuleKeyboardInput() override;
    ModuleKeyboardInput(const ModuleKeyboardInput&) = delete;
    ModuleKeyboardInput& operator=(const ModuleKeyboardInput&) = delete;

    // Both wait until the input has started.
    [[nodiscard]] std::vector<std::string> listenedSources() const override;
    [[nodiscard]] std::vector<std::string> problems() const override;

private:
    void start(const std::string& modulePath, MidiInputHandlers handlers);

    // Written by the starting thread only, before starting_ is ready.
    SharedLibrary module_;
    std::unique_ptr<KeyboardInput> input_;
    std::string problem_;
    std::shared_future<void> starting_;
};

} // namespace solvane
