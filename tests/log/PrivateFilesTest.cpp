// SPDX-License-Identifier: GPL-3.0-or-later
// The account's private folders and files: made private whatever the umask,
// and closed to the other accounts when found open, without touching links or
// what another account owns.
#include "LogTestSupport.h"

#include "platform/PrivateFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace solvane::test {
namespace {

// Sets up files and folders with known modes, calls the functions that make or close them, and
// reads the modes back with lstat, so that a link is judged itself and not its target. The calls
// answer with an error that is false on success. Every test works in its own temporary folder, and
// the last one needs root, because it gives files to another account.
mode_t modeOf(const std::filesystem::path& path)
{
    struct stat facts {};
    EXPECT_EQ(::lstat(path.c_str(), &facts), 0) << path;
    // 07777 drops the file type bits and keeps the permissions with setuid, setgid and sticky, so
    // a stray special bit would fail a comparison too.
    return facts.st_mode & 07777;
}

void makeFile(const std::filesystem::path& file, mode_t mode)
{
    std::ofstream(file) << "réponses";
    // The umask cuts the mode of a new file but not that of chmod, so the file gets exactly the
    // mode asked for.
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
}

// Sets the process's umask for one test and puts it back.
class Umask {
public:
    // umask returns the former mask as it sets the new one, so one call does both.
    explicit Umask(mode_t mask)
        : before_(::umask(mask))
    {
    }
    ~Umask() { ::umask(before_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t before_;
};

TEST(PrivateFiles, MadeWithTheAccountsModesWhateverTheUmask)
{
    // 0277 takes even the owner's write bit: a plain mkdir with 0700 would give 0500, and a plain
    // open with 0600 would give 0400.
    for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}, mode_t{0277}}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        const TemporaryFolder base;
        const std::filesystem::path folder = base.path() / "share" / "solvane";
        // Made after the temporary folder and so destroyed before it: the old umask is back when
        // the folder is removed.
        const Umask umask(mask);
        ASSERT_FALSE(makePrivateFolder(folder));
        EXPECT_EQ(modeOf(base.path() / "share"), 0700u);
        EXPECT_EQ(modeOf(folder), 0700u);
        ASSERT_FALSE(createPrivateFileIfMissing(folder / "historique.sqlite"));
        EXPECT_EQ(modeOf(folder / "historique.sqlite"), 0600u);
        ASSERT_FALSE(writePrivateFile(folder / "devoir.txt", "titre=Mineur"));
        EXPECT_EQ(modeOf(folder / "devoir.txt"), 0600u);
    }
}

TEST(PrivateFiles, ExistingFilesAreKeptAsTheyAre)
{
    const TemporaryFolder base;
    const std::filesystem::path history = base.path() / "historique.sqlite";
    makeFile(history, 0644);
    ASSERT_FALSE(createPrivateFileIfMissing(history));
    EXPECT_EQ(modeOf(history), 0644u); // closed at start, not here
    std::ifstream in(history);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "réponses");

    // A file written anew takes the private mode, and a link at its name is
    // replaced, not written through.
    const std::filesystem::path elsewhere = base.path() / "ailleurs.txt";
    makeFile(elsewhere, 0644);
    const std::filesystem::path kept = base.path() / "devoir.txt";
    std::filesystem::create_symlink(elsewhere, kept);
    ASSERT_FALSE(writePrivateFile(kept, "titre=Majeur"));
    EXPECT_FALSE(std::filesystem::is_symlink(kept));
    EXPECT_EQ(modeOf(kept), 0600u);
    std::ifstream other(elsewhere);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(other), {}), "réponses");
}

TEST(PrivateFiles, AnOpenFolderIsClosedToOtherAccounts)
{
    const TemporaryFolder base;
    const std::filesystem::path folder = base.path() / "solvane";
    std::filesystem::create_directory(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    std::filesystem::create_directory(folder / "classe");
    ASSERT_EQ(::chmod((folder / "classe").c_str(), 0775), 0);
    const std::filesystem::path outside = base.path() / "lien-vise.txt";
    makeFile(outside, 0644);
    std::filesystem::create_symlink(outside, folder / "lien.txt");

    struct Entry {
        const char* name;
        mode_t before;
        mode_t after;
    };
    // The mode expected is the old one with the group and other bits cleared and the owner's kept:
    // 0640 becomes 0600, 0755 becomes 0700, and 0444 becomes 0400, with no write bit added.
    const Entry entries[] = {
        {"historique.sqlite", 0644, 0600},
        {"historique.sqlite-wal", 0664, 0600},
        {"devoir.txt", 0600, 0600},
        {"lecture-seule.txt", 0444, 0400},
        {"executable", 0755, 0700},
        {"classe/anne.etat", 0640, 0600},
    };
    for (const Entry& entry : entries)
        makeFile(folder / entry.name, entry.before);

    const ClosedToOthers closed = closeToOtherAccounts(folder);
    EXPECT_FALSE(closed.error) << closed.error.message() << " " << closed.failedPath;
    EXPECT_EQ(closed.folders.size(), 2u);
    // Only what changed is counted: of the six files devoir.txt was 0600 already, which leaves
    // five, and the two folders are solvane itself and classe. The link counts in neither.
    EXPECT_EQ(closed.files.size(), 5u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(folder / "classe"), 0700u);
    for (const Entry& entry : entries)
        EXPECT_EQ(modeOf(folder / entry.name), entry.after) << entry.name;
    EXPECT_EQ(modeOf(outside), 0644u) << "a link within the folder was followed";

    // Once closed, nothing more to say.
    const ClosedToOthers again = closeToOtherAccounts(folder);
    EXPECT_FALSE(again.closedAny());
    EXPECT_FALSE(again.error);

    // A missing folder has nothing to close and is no error.
    EXPECT_FALSE(closeToOtherAccounts(base.path() / "absent").closedAny());
    EXPECT_FALSE(closeToOtherAccounts(base.path() / "absent").error);
}

TEST(PrivateFiles, WhatAnotherAccountOwnsIsLeftAlone)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another account";
    constexpr uid_t nobody = 65534;
    const TemporaryFolder base;
    const std::filesystem::path folder = base.path() / "solvane";
    std::filesystem::create_directory(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    makeFile(folder / "planted.txt", 0644);
    ASSERT_EQ(::chown((folder / "planted.txt").c_str(), nobody, nobody), 0);
    std::filesystem::create_directory(folder / "other");
    // inside.txt still belongs to root, so only the refusal to enter another account's folder
    // keeps it at 0644.
    makeFile(folder / "other" / "inside.txt", 0644);
    ASSERT_EQ(::chmod((folder / "other").c_str(), 0755), 0);
    ASSERT_EQ(::chown((folder / "other").c_str(), nobody, nobody), 0);

    const ClosedToOthers closed = closeToOtherAccounts(folder);
    EXPECT_EQ(closed.folders.size(), 1u);
    EXPECT_TRUE(closed.files.empty());
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(folder / "planted.txt"), 0644u);
    EXPECT_EQ(modeOf(folder / "other"), 0755u);
    EXPECT_EQ(modeOf(folder / "other" / "inside.txt"), 0644u) << "another account's folder was gone through";
}

} // namespace
} // namespace solvane::test
