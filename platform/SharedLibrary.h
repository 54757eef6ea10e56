// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace solvane {

// A shared library loaded while the program runs. Its owner going lets the
// system forget the handle; the code itself stays mapped until the process
// ends (see open()), so nothing made by it can outlive its code.
class SharedLibrary {
public:
    struct Opened;
    // A bare file name is looked for where the system looks for libraries,
    // the program's own run path first; a name with a folder is taken as it is.
    [[nodiscard]] static Opened open(const std::string& name);

    SharedLibrary() = default;
    ~SharedLibrary();
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    [[nodiscard]] bool isOpen() const { return handle_ != nullptr; }
    // The address of an exported symbol; nullptr when the library has none of that name.
    [[nodiscard]] void* symbol(const char* name) const;
    // Gives the handle back now.
    void close();

private:
    explicit SharedLibrary(void* handle)
        : handle_(handle)
    {
    }

    void* handle_ = nullptr;
};

struct SharedLibrary::Opened {
    SharedLibrary library;
    std::string error; // why it did not load, when it did not
};

} // namespace solvane
