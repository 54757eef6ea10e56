// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SharedLibrary.h"

#if defined(_WIN32)
#include "platform/WindowsText.h"
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <filesystem>
#include <iostream>
#include <utility>

namespace solvane {

#if defined(_WIN32)

namespace {

std::string windowsErrorText(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD size = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string said = size > 0 ? windows::utf8Of(std::wstring_view(text, size)) : "error " + std::to_string(error);
    ::LocalFree(text);
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r'))
        said.pop_back();
    return said;
}

} // namespace

SharedLibrary::Opened SharedLibrary::open(const std::string& name)
{
    // A name with a folder loads with the libraries of its own folder, which
    // takes a whole path in Windows' own form (no "/", no ".."); a bare name is
    // looked for in the program's folder first. Windows shows no box of its
    // own when a library is missing.
    const bool hasFolder = name.find_first_of("/\\") != std::string::npos;
    const std::wstring wideName =
        hasFolder ? std::filesystem::path(windows::wideOf(name)).lexically_normal().make_preferred().native()
                  : windows::wideOf(name);
    const UINT formerMode = ::SetErrorMode(SEM_FAILCRITICALERRORS);
    HMODULE handle = ::LoadLibraryExW(wideName.c_str(), nullptr, hasFolder ? LOAD_WITH_ALTERED_SEARCH_PATH : 0);
    const DWORD error = ::GetLastError();
    ::SetErrorMode(formerMode);
    if (handle == nullptr)
        return {SharedLibrary(), name + ": " + windowsErrorText(error)};
    // Pinned, as on POSIX systems: its code stays mapped after close().
    HMODULE pinned = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                         reinterpret_cast<LPCWSTR>(handle), &pinned);
    return {SharedLibrary(handle), {}};
}

void* SharedLibrary::symbol(const char* name) const
{
    return handle_ != nullptr ? reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), name))
                              : nullptr;
}

void SharedLibrary::close()
{
    if (handle_ == nullptr)
        return;
    if (!::FreeLibrary(static_cast<HMODULE>(std::exchange(handle_, nullptr)))) {
        // As on POSIX systems: nothing of it is used any more.
        std::cerr << "solvane : une bibliothèque n'a pu être déchargée : " << windowsErrorText(::GetLastError()) << '\n';
    }
}

#else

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
        std::cerr << "solvane : une bibliothèque n'a pu être déchargée : " << (reason != nullptr ? reason : "") << '\n';
    }
}

#endif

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

} // namespace solvane
