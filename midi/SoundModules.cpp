/*
 * Opens a sound module's shared library and looks up its entry function, returning either both or
 * a null entry with the reason; the library travels with the entry, which is usable only while it
 * stays loaded.
 */
#include "midi/SoundModules.h"

namespace solvane {

LoadedModule loadSoundModule(const std::string& path, const char* entryName)
{
    SharedLibrary::Opened opened = SharedLibrary::open(path);
    if (!opened.library.isOpen())
        return {{}, nullptr, "the sound module does not load: " + opened.error};
    void* entry = opened.library.symbol(entryName);
    if (entry == nullptr)
        return {{}, nullptr, "the sound module " + path + " has no " + entryName + ": another version"};
    return {std::move(opened.library), entry, {}};
}

} // namespace solvane
