// Prints how many MIDI outputs of the machine sound (OutputModule::countOutputs),
// for the program, which asks in a process of this helper's so that the sound
// libraries are never loaded into its own when there is nothing to play on.
#include "midi/SoundModules.h"
#include "platform/ChildProcess.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

int main()
{
    const solvane::LoadedModule module = solvane::loadSoundModule(
        solvane::runningProgramFolder() + "/" + SOLVANE_OUTPUT_MODULE, solvane::outputModuleEntry);
    int count = 0;
    if (module.entry != nullptr)
        count = reinterpret_cast<solvane::OutputModuleEntry>(module.entry)()->countOutputs();
    else
        std::cerr << "solvane: " << module.problem << '\n';
    std::cout << count << std::endl;
    // The answer is all the program wants: what the sound libraries hold goes
    // with the process, without their exit handlers.
    std::_Exit(std::cout ? EXIT_SUCCESS : EXIT_FAILURE);
}
