// SPDX-License-Identifier: GPL-3.0-or-later
// The sound module's one exported function (see SoundSystem.h).
#include "midi/module/MachineSound.h"

#include <cstring>

#if defined(_WIN32)
#define SOLVANE_MODULE_ENTRY __declspec(dllexport)
#else
#define SOLVANE_MODULE_ENTRY __attribute__((visibility("default")))
#endif

extern "C" SOLVANE_MODULE_ENTRY solvane::SoundSystem* solvane_sound_system(const char* programInterface)
{
    if (std::strcmp(programInterface, SOLVANE_SOUND_INTERFACE) != 0)
        return nullptr;
    // It holds no state of its own; it lives as long as the module.
    static solvane::MachineSound sound;
    return &sound;
}
