// SPDX-License-Identifier: GPL-3.0-or-later
#include "LogTestSupport.h"

#include <system_error>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#if defined(_WIN32)
#include <random>
#include <windows.h>
#else
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace solvane::test {

#if defined(_WIN32)
// Gives the log tests their scratch folders, whole-file reads and writes, child processes and
// temporary environment variables. Objects undo in their destructors what their constructors did,
// so tests clean up even when an assertion leaves early. runInChild builds on forkChild and
// waitForChild: text comes back through a pipe, success or failure through the exit code. Windows
// has its own folder, environment and locale code, and no child processes or HeldFile.
TemporaryFolder::TemporaryFolder()
{
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate =
            std::filesystem::temp_directory_path() / ("solvane-log-" + std::to_string(random()));
        // create_directory gives false when the folder is already there, so one left by another
        // run is not adopted; the next random number is tried instead.
        if (std::filesystem::create_directory(candidate)) {
            path_ = std::move(candidate);
            return;
        }
    }
    throw std::runtime_error("no temporary folder could be made");
}
#else
TemporaryFolder::TemporaryFolder()
{
    // mkdtemp writes the chosen name over the six X's, so the pattern must be a writable string;
    // it also makes the folder, with mode 0700.
    std::string pattern = (std::filesystem::temp_directory_path() / "solvane-log-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed for " + pattern);
    }
    path_ = pattern;
}
#endif

TemporaryFolder::~TemporaryFolder()
{
    // Tests leave read-only folders behind; open them again so that the
    // folder can go.
    std::error_code error;
    for (auto entry = std::filesystem::recursive_directory_iterator(path_, error);
         !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
        // is_directory follows links, so without the second test a link would have its target's
        // permissions changed, even outside this folder. The change comes before the increment
        // because that is what steps into the folder.
        if (entry->is_directory(error) && !entry->is_symlink(error)) {
            std::filesystem::permissions(entry->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, error);
        }
    }
    std::filesystem::remove_all(path_, error);
}

std::string readBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + file.string());
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::filesystem::path& file, std::string_view bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

std::vector<std::string> entriesOf(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

#if !defined(_WIN32)
HeldFile::HeldFile(const std::filesystem::path& file) : descriptor_(::open(file.c_str(), O_RDONLY | O_CLOEXEC))
{
    if (descriptor_ < 0) {
        throw std::system_error(errno, std::generic_category(), "cannot open " + file.string());
    }
}

HeldFile::~HeldFile()
{
    ::close(descriptor_);
}

bool HeldFile::isAt(const std::filesystem::path& path) const
{
    struct stat held {};
    struct stat named {};
    if (::fstat(descriptor_, &held) != 0 || ::stat(path.c_str(), &named) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot compare with " + path.string());
    }
    // An inode number is unique only within its device, so both must match.
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

pid_t forkChild(const std::function<int()>& work)
{
    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        int code = 1;
        // An exception must not leave the child's work, or it would unwind into the child's copy
        // of the test runner and go on running tests there.
        try {
            code = work();
        } catch (...) {
            code = 2;
        }
        ::_exit(code);
    }
    return child;
}

int waitForChild(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    // A child ended by a signal has no exit code and counts as -1, which no real exit code equals,
    // since those run from 0 to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::optional<std::string> runInChild(const std::function<std::string()>& work)
{
    int ends[2] = {-1, -1};
    if (::pipe(ends) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t child = forkChild([&] {
        ::close(ends[0]);
        const std::string text = work();
        std::string_view rest = text;
        while (!rest.empty()) {
            const ssize_t count = ::write(ends[1], rest.data(), rest.size());
            if (count <= 0) {
                return 3;
            }
            // write may take only part of the text, so the rest goes round again.
            rest.remove_prefix(static_cast<std::size_t>(count));
        }
        return 0;
    });
    ::close(ends[1]);
    std::string text;
    char buffer[4096];
    ssize_t count = 0;
    // Read to the end before waiting: a child with more text than the pipe holds would block in
    // write, and neither side would go on. The end comes only when no write end is open, hence the
    // close before this loop.
    while ((count = ::read(ends[0], buffer, sizeof buffer)) > 0 || (count < 0 && errno == EINTR)) {
        if (count > 0) {
            text.append(buffer, static_cast<std::size_t>(count));
        }
    }
    ::close(ends[0]);
    if (waitForChild(child) != 0) {
        return std::nullopt;
    }
    return text;
}

#endif

#if defined(_WIN32)
// Windows knows every locale; "fr_FR.UTF-8" is its "fr-FR".
bool localeAvailable(const char*)
{
    return true;
}

ScopedEnvironment::ScopedEnvironment(const char* name, const char* value)
    : name_(name)
{
    if (const char* old = std::getenv(name)) {
        saved_ = old;
    }
    ::_putenv_s(name, value != nullptr ? value : "");
}

ScopedEnvironment::~ScopedEnvironment()
{
    ::_putenv_s(name_.c_str(), saved_ ? saved_->c_str() : "");
}
#else
bool localeAvailable(const char* name)
{
    // LC_ALL_MASK asks for every category, so a locale that is only partly installed counts as
    // absent.
    const locale_t handle = ::newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
    if (handle == static_cast<locale_t>(nullptr)) {
        return false;
    }
    ::freelocale(handle);
    return true;
}

ScopedEnvironment::ScopedEnvironment(const char* name, const char* value)
    : name_(name)
{
    // The pointer from getenv may not survive setenv, so the value is copied first; an optional
    // left empty means the variable was unset, which is not the same as set to empty text.
    if (const char* old = std::getenv(name)) {
        saved_ = old;
    }
    if (value != nullptr) {
        ::setenv(name, value, 1);
    } else {
        ::unsetenv(name);
    }
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (saved_) {
        ::setenv(name_.c_str(), saved_->c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

#endif

std::string expectedFailure(const std::string& wording, const std::filesystem::path& file, int error)
{
    return wording + " le fichier des résultats « " + file.string() + " » : "
           + std::generic_category().message(error) + ".";
}

} // namespace solvane::test
