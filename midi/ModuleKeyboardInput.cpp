/*
 * Loads the input module and starts its keyboard input on a background thread. The queries and the
 * destructor first wait on the shared future, so they read what that thread wrote without a lock.
 */
#include "midi/ModuleKeyboardInput.h"

#include "midi/SoundModules.h"

#include <utility>

namespace solvane {

// The thread writes the other members through this, so starting_ is declared last in the class:
// they are constructed before it runs.
ModuleKeyboardInput::ModuleKeyboardInput(std::string modulePath, MidiInputHandlers handlers)
    : starting_(std::async(std::launch::async, [this, path = std::move(modulePath), handlers = std::move(handlers)]() mutable {
        start(path, std::move(handlers));
    }).share())
{
}

ModuleKeyboardInput::~ModuleKeyboardInput()
{
    starting_.wait();
    // The input's code is the module's: it goes first.
    input_.reset();
}

void ModuleKeyboardInput::start(const std::string& modulePath, MidiInputHandlers handlers)
{
    // A std::exception ends here as a line for problems(); the waits on starting_ would not
    // rethrow it.
    try {
        LoadedModule module = loadSoundModule(modulePath, inputModuleEntry);
        module_ = std::move(module.library);
        problem_ = std::move(module.problem);
        if (module.entry != nullptr)
            input_ = reinterpret_cast<InputModuleEntry>(module.entry)()->listen(std::move(handlers));
    } catch (const std::exception& failure) {
        problem_ = std::string("the MIDI input does not start: ") + failure.what();
    }
}

std::vector<std::string> ModuleKeyboardInput::listenedSources() const
{
    starting_.wait();
    return input_ ? input_->listenedSources() : std::vector<std::string>{};
}

std::vector<std::string> ModuleKeyboardInput::problems() const
{
    starting_.wait();
    std::vector<std::string> problems = input_ ? input_->problems() : std::vector<std::string>{};
    // The loading or starting failure comes ahead of the input's own problems.
    if (!problem_.empty())
        problems.insert(problems.begin(), problem_);
    return problems;
}

} // namespace solvane
