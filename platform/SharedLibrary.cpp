#include "platform/SharedLibrary.h"

#include <dlfcn.h>

#include <iostream>
#include <utility>

namespace solvane {

SharedLibrary::Opened SharedLibrary::open(const std::string& name)
{
    // Symbols are resolved at once, so that a library that cannot work fails
    // here rather than at its first call; they stay private to it. Its code
    // stays mapped after close(): the system libraries it brought may have left
    // threads or exit handlers that still run it.
    void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle == nullptr) {
        const char* reason = ::dlerror();
        return {SharedLibrary(), reason != nullptr ? reason : name + " does not load"};
    }
    return {SharedLibrary(handle), {}};
}

SharedLibrary::~SharedLibrary()
{
    close();
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr))
{
}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept
{
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

void* SharedLibrary::symbol(const char* name) const
{
    return handle_ != nullptr ? ::dlsym(handle_, name) : nullptr;
}

void SharedLibrary::close()
{
    if (handle_ == nullptr)
        return;
    if (::dlclose(std::exchange(handle_, nullptr)) != 0) {
        // The library stays mapped; nothing of it is used any more, so the
        // program goes on.
        const char* reason = ::dlerror();
        std::cerr << "solvane: a library could not be unloaded: " << (reason != nullptr ? reason : "") << '\n';
    }
}

} // namespace solvane
