// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace solvane::test {

// A fresh folder for one test, removed with everything in it afterwards.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The results log as it lies on disk: its file name (UTF-8, as file names are
// here) and its header line (Windows-1252).
inline const std::string resultsFileName = "R\xC3\xA9sultats.txt";
inline const std::string resultsHeader = "R\xE9sultat des tests\r\n";

// The message that a failed step of an append gives, with the system's reason.
[[nodiscard]] std::string expectedFailure(const std::string& wording, const std::filesystem::path& file, int error);

// A test with the results folder "Ardenza" (not made yet) in a fresh folder.
class ResultsFolderTest : public ::testing::Test {
protected:
    TemporaryFolder root;
    std::filesystem::path folder = root.path() / "Ardenza";
    std::filesystem::path file = folder / std::filesystem::path(u8"R\u00e9sultats.txt");
};

[[nodiscard]] std::string readBytes(const std::filesystem::path& file);
void writeBytes(const std::filesystem::path& file, std::string_view bytes);
// The names of the entries of a folder, sorted.
[[nodiscard]] std::vector<std::string> entriesOf(const std::filesystem::path& folder);

#if !defined(_WIN32)
// Holds a file open, so that its inode number cannot go to another file, and
// tells later whether a path still leads to it (the file was written in
// place) or to another file (it was replaced).
class HeldFile {
public:
    explicit HeldFile(const std::filesystem::path& file);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    [[nodiscard]] bool isAt(const std::filesystem::path& path) const;

private:
    int descriptor_;
};

// Runs `work` in a forked child; its exit code is what `work` returns.
[[nodiscard]] pid_t forkChild(const std::function<int()>& work);
// The exit code of a child, or -1 when it did not exit normally.
[[nodiscard]] int waitForChild(pid_t child);

// Runs `work` in a forked child and hands back the text it returned, or
// nothing when the child did not finish normally.
[[nodiscard]] std::optional<std::string> runInChild(const std::function<std::string()>& work);
#endif

// Whether this machine can make the named locale.
[[nodiscard]] bool localeAvailable(const char* name);

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value); // nullptr unsets
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> saved_;
};

static constexpr const char* frenchLocale = "fr_FR.UTF-8";
static constexpr const char* noFrenchLocale =
    "the fr_FR.UTF-8 locale is not generated here (enable it in /etc/locale.gen and run locale-gen)";

} // namespace solvane::test
