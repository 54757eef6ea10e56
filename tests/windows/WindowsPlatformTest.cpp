// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows forms of the platform layers, through the program's own calls:
// the results log (LockFileEx, ReplaceFileW, MoveFileExW), the waiting file of
// the history, the reader of shared files, processes, locale formats and the
// program's paths.
#include "exercise/ResultsLog.h"
#include "history/HistoryPath.h"
#include "platform/FolderLock.h"
#include "platform/LocaleFormats.h"
#include "platform/Processes.h"
#include "platform/ReplacementFile.h"
#include "platform/ResultsPath.h"
#include "platform/SharedAppendFile.h"
#include "platform/SharedFileReader.h"

#include "LogTestSupport.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

namespace solvane {
namespace {

using test::readBytes;
using test::resultsHeader;
using test::writeBytes;

// An odd number: Windows gives processes multiples of four only.
constexpr ProcessId noProcess = 0x7FFFFFF1;
// Must be the name FolderLock gives its file, because the tests look for that file by name in the
// folder.
const std::string lockFileName = "solvane.verrou";

// Whether another handle could take the lock of the file at once.
bool lockIsFree(const std::filesystem::path& file)
{
    // Grants every kind of sharing so that this handle does not itself clash with one already
    // open. OPEN_EXISTING makes a missing file throw below instead of being created by the
    // question.
    const HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open " + file.string());
    // Offset zero with both halves of the length at MAXDWORD covers the whole file, and
    // LOCKFILE_FAIL_IMMEDIATELY returns false where the call would otherwise wait for the holder.
    OVERLAPPED whole{};
    const bool locked = ::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                                     MAXDWORD, &whole);
    ::CloseHandle(handle);
    return locked;
}

using WindowsResultsLog = test::ResultsFolderTest;

TEST_F(WindowsResultsLog, FirstLineMakesTheFileThenLinesAreAddedWithCrLf)
{
    ASSERT_EQ(appendResultsLine(folder, file, "premi\u00e8re s\u00e9rie"), std::nullopt);
    ASSERT_EQ(appendResultsLine(folder, file, "deuxi\u00e8me s\u00e9rie"), std::nullopt);

    // The header stands once although two lines were added, and an accented letter takes a single
    // byte: è, U+00E8, is stored as E8.
    EXPECT_EQ(readBytes(file), resultsHeader + "premi\xE8re s\xE9rie\r\n" + "deuxi\xE8me s\xE9rie\r\n");
    // The replacement took the file's place: only the log and the lock remain.
    EXPECT_EQ(test::entriesOf(folder), (std::vector<std::string>{test::resultsFileName, lockFileName}));
    const DWORD attributes = ::GetFileAttributesW((folder / lockFileName).c_str());
    // The failure value has all its bits set, so without this check a missing lock file would pass
    // the hidden test below.
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0U);
}

TEST_F(WindowsResultsLog, UnixLineEndsAreRewritten)
{
    std::filesystem::create_directory(folder);
    writeBytes(file, "R\xE9sultat des tests\nancienne\n");

    ASSERT_EQ(appendResultsLine(folder, file, "nouvelle"), std::nullopt);

    // The old header is recognised despite its bare line feed: it is not written a second time,
    // and the old lines end in CR LF like the new one.
    EXPECT_EQ(readBytes(file), resultsHeader + "ancienne\r\nnouvelle\r\n");
}

TEST_F(WindowsResultsLog, FolderInTheFilesPlaceCannotBeCreated)
{
    // Creates the parent as well and puts a folder under the log's own name. The failure is
    // expected as the errno value EISDIR, not as a Windows error code.
    std::filesystem::create_directories(file);

    EXPECT_EQ(appendResultsLine(folder, file, "ligne"), test::expectedFailure("Impossible de cr\u00e9er", file, EISDIR));
}

TEST_F(WindowsResultsLog, LeftoverOfAnEndedWriterIsRemovedAndOursStays)
{
    std::filesystem::create_directory(folder);
    // Builds the name a replacement file has while it is being written: for log.txt, writer 12 and
    // attempt 0 it is .log.txt.12.0. The += joins without a separator, where / would start a new
    // path component. removeAbandoned has to read the writer's number back from this form.
    const auto leftover = [this](ProcessId writer, int attempt) {
        std::filesystem::path name(".");
        name += file.filename();
        name += "." + std::to_string(writer) + "." + std::to_string(attempt);
        return folder / name;
    };
    const auto ended = leftover(noProcess, 0);
    // This process is still running, so a file bearing its number may be a replacement in progress
    // and has to stay.
    const auto running = leftover(currentProcessId(), 7);
    writeBytes(ended, "restes");
    writeBytes(running, "en cours");

    ReplacementFile::removeAbandoned(file);

    EXPECT_FALSE(std::filesystem::exists(ended));
    EXPECT_TRUE(std::filesystem::exists(running));
}

TEST(WindowsFolderLock, HeldUntilItGoes)
{
    const test::TemporaryFolder root;
    const auto lockFile = root.path() / lockFileName;
    {
        // The inner block ends the lock's life before the last check, which needs it gone.
        const FolderLock lock(root.path());
        ASSERT_TRUE(lock.held()) << lock.error();
        // LockFileEx locks belong to a handle, not to a process, so a second handle opened here is
        // refused just as another program's would be.
        EXPECT_FALSE(lockIsFree(lockFile));
    }
    // Also shows that the lock file itself stays behind, since lockIsFree throws when it cannot
    // open it.
    EXPECT_TRUE(lockIsFree(lockFile));
}

TEST(WindowsFolderLock, MissingFolderSaysSo)
{
    const test::TemporaryFolder root;
    const FolderLock lock(root.path() / "absent");

    EXPECT_FALSE(lock.held());
    EXPECT_EQ(lock.error(), ENOENT);
}

TEST(WindowsSharedAppendFile, TakenFileHoldsEveryAdditionAndItsRemovalMakesRoomForANewOne)
{
    const test::TemporaryFolder root;
    const auto waiting = root.path() / "attente.txt";
    ASSERT_EQ(appendDurably(waiting, "un\n"), 0);
    ASSERT_EQ(appendDurably(waiting, "deux\n"), 0);
    {
        // The block closes the taken file before its absence is checked: on Windows a deleted file
        // can keep its name until its last handle is closed.
        TakenFile taken(waiting);
        ASSERT_EQ(taken.error(), 0);
        EXPECT_EQ(taken.bytes(), "un\ndeux\n");
        ASSERT_EQ(taken.remove(), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(waiting));
    ASSERT_EQ(appendDurably(waiting, "trois\n"), 0);
    // Only the third line is there, so the addition started a new file and did not bring back the
    // two removed ones.
    EXPECT_EQ(readBytes(waiting), "trois\n");
    EXPECT_EQ(TakenFile(root.path() / "absent.txt").error(), ENOENT);
}

TEST(WindowsSharedFileReader, ReadsAPieceOfARegularFileAndRefusesAFolder)
{
    const test::TemporaryFolder root;
    const auto file = root.path() / "classe.txt";
    writeBytes(file, "0123456789");
    const SharedFileReader reader(file);
    ASSERT_EQ(reader.openError(), 0);
    EXPECT_EQ(reader.size(), 10U);
    EXPECT_GT(reader.modified(), 0);
    std::string bytes;
    // Asks for 10 bytes from offset 7 of a 10-byte file: only 3 are left, and the short read
    // counts as success.
    ASSERT_EQ(reader.readAt(7, 10, bytes), 0);
    EXPECT_EQ(bytes, "789");

    EXPECT_EQ(SharedFileReader(root.path()).openError(), EINVAL);
    EXPECT_EQ(SharedFileReader(root.path() / "absent.txt").openError(), ENOENT);
}

TEST(WindowsProcesses, ThisOneRunsAndANumberNoProcessHasHasEnded)
{
    EXPECT_EQ(static_cast<DWORD>(currentProcessId()), ::GetCurrentProcessId());
    EXPECT_FALSE(processHasEnded(currentProcessId()));
    EXPECT_TRUE(processHasEnded(noProcess));
}

struct WindowsFormatCase {
    const char* name;
    const char* locale;
    const char* date;
    const char* time;
    const char* separator;
};

// GoogleTest finds this by the argument's namespace. Without it a row would be printed as raw
// bytes, mostly pointer values that say nothing to a reader.
void PrintTo(const WindowsFormatCase& row, std::ostream* out)
{
    *out << row.name;
}

class WindowsLocale : public ::testing::TestWithParam<WindowsFormatCase> {};

TEST_P(WindowsLocale, FormatsAsWindowsDoes)
{
    const WindowsFormatCase& row = GetParam();
    const LocaleFormats formats = LocaleFormats::named(row.locale);
    // Day 14 cannot be a month, so swapped day and month would show, and the one-digit month, hour
    // and minute show whether leading zeros are written.
    const LocalDateTime when{2003, 3, 14, 9, 5, 42, 0};

    EXPECT_EQ(formats.shortDate(when), row.date);
    EXPECT_EQ(formats.longTime(when), row.time);
    EXPECT_EQ(formats.decimalSeparator(), row.separator);
}

// Both spellings of the French locale must give the same texts, while an unknown name falls back
// to month first and a decimal point. The row's name becomes part of the test's name, so it must
// be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Locales, WindowsLocale,
    ::testing::Values(WindowsFormatCase{"PosixFrenchName", "fr_FR.UTF-8", "14/03/2003", "09:05:42", ","},
                      WindowsFormatCase{"WindowsFrenchName", "fr-FR", "14/03/2003", "09:05:42", ","},
                      WindowsFormatCase{"UnknownIsInvariant", "xx_XX.NOWHERE", "03/14/2003", "09:05:42", "."}),
    [](const ::testing::TestParamInfo<WindowsFormatCase>& info) { return std::string(info.param.name); });

TEST(WindowsPaths, ResultsOnDriveCAndHistoryInTheLocalApplicationData)
{
    EXPECT_EQ(resultsFile(), std::filesystem::path(L"C:\\Ardenza\\R\u00e9sultats.txt"));

    const test::TemporaryFolder root;
    // Points the variable at a temporary folder, so the expected path does not depend on the
    // account running the test.
    const test::ScopedEnvironment localData("LOCALAPPDATA", root.path().string().c_str());
    EXPECT_EQ(historyPath(), root.path() / "solvane" / "historique.sqlite");
}

} // namespace
} // namespace solvane
