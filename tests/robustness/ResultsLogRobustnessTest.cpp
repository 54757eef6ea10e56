// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercise/ResultsLog.h"

#include "LogTestSupport.h"
#include "WriterProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <random>
#include <sys/mount.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace solvane {
namespace {

using test::Ending;
using test::Writer;
using test::entriesOf;
using test::readBytes;
using test::expectedFailure;
using test::resultsFileName;
using test::resultsHeader;
using test::writeBytes;

static constexpr std::string_view crLf = "\r\n";

// The name a writer gives its temporary file beside the log:
// "." + file name + "." + process id + "." + attempt.
bool isTemporaryName(const std::string& name)
{
    const std::string prefix = "." + resultsFileName + ".";
    if (!name.starts_with(prefix)) {
        return false;
    }
    const std::string rest = name.substr(prefix.size());
    const std::size_t dot = rest.find('.');
    const auto allDigits = [](std::string_view text) {
        return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    return dot != std::string::npos && allDigits(std::string_view(rest).substr(0, dot))
           && allDigits(std::string_view(rest).substr(dot + 1));
}

void report(const char* key, std::int64_t value)
{
    std::cout << "[ figures  ] " << key << ": " << value << '\n';
    ::testing::Test::RecordProperty(key, std::to_string(value));
}

class ResultsLogRobustness : public test::ResultsFolderTest {};

struct KillCase {
    const char* name;
    bool byNobody;   // else by this process's account, which owns the log
    int attempts;
};

void PrintTo(const KillCase& row, std::ostream* out)
{
    *out << row.name;
}

class KilledWriter : public ResultsLogRobustness, public ::testing::WithParamInterface<KillCase> {};

// A writer killed at a random moment of its append never costs the log an old
// line. The log's owner replaces it in one step, so it holds its old contents
// or the new line added, never anything between. Another account, in a
// folder it may not write, appends the new bytes in place, so at most a part
// of the new line is missing. The kills are spread over twice the time one
// append takes, measured first. Each next writer is started while the one
// before appends, so that its start-up costs no time.
TEST_P(KilledWriter, LeavesEveryOldLine)
{
    static constexpr int timingRuns = 9;
    static constexpr int oldLines = 40;
    static constexpr std::uint32_t seed = 20030314;
    static constexpr mode_t sharedMode = 0666;
    static constexpr mode_t reachable = 0755;
    const KillCase& row = GetParam();
    if (row.byNobody) {
        if (const std::optional<std::string> reason = test::whyNobodyCannotRunTheWriter()) {
            GTEST_SKIP() << *reason;
        }
    }
    const std::vector<std::string> launcher = row.byNobody ? test::asNobody() : std::vector<std::string>{};
    std::filesystem::create_directory(folder);
    std::string before = resultsHeader;
    for (int line = 0; line < oldLines; ++line) {
        before += "ancienne s\xE9rie " + std::to_string(line) + "\r\n";
    }
    writeBytes(file, before);
    ASSERT_EQ(::chmod(root.path().c_str(), reachable), 0);
    ASSERT_EQ(::chmod(folder.c_str(), reachable), 0);
    ASSERT_EQ(::chmod(file.c_str(), sharedMode), 0);
    const auto pacedWriter = [&](const std::string& line) {
        return std::make_unique<Writer>(
            std::vector<std::string>{Writer::pacedOption, folder.string(), file.string(), line}, launcher);
    };

    std::vector<std::int64_t> appendUs;
    for (int run = 0; run < timingRuns; ++run) {
        const auto writer = pacedWriter("mesure " + std::to_string(run));
        ASSERT_EQ(writer->heard(), Writer::ready);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(writer->go());
        ASSERT_EQ(writer->heard(), Writer::done);
        appendUs.push_back(std::chrono::duration_cast<std::chrono::microseconds>(
                               std::chrono::steady_clock::now() - start).count());
        ASSERT_EQ(writer->wait().exitCode, 0);
    }
    std::nth_element(appendUs.begin(), appendUs.begin() + timingRuns / 2, appendUs.end());
    const std::int64_t medianUs = std::max<std::int64_t>(appendUs[timingRuns / 2], 1);
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::int64_t> delayUs(0, 2 * medianUs);

    const auto lineOf = [](int attempt) { return "coupure " + std::to_string(attempt) + " été"; };
    const auto lineOnDisk = [](int attempt) { return "coupure " + std::to_string(attempt) + " \xE9t\xE9\r\n"; };
    int killedOld = 0;
    int killedNew = 0;
    int killedPartLine = 0;
    int finishedFirst = 0;
    int leftTemporary = 0;
    std::size_t mostTemporaries = 0;
    std::unique_ptr<Writer> next = pacedWriter(lineOf(0));
    for (int attempt = 0; attempt < row.attempts; ++attempt) {
        const std::unique_ptr<Writer> writer = std::move(next);
        const std::string old = readBytes(file);
        ASSERT_EQ(writer->heard(), Writer::ready) << "attempt " << attempt;
        if (attempt + 1 < row.attempts) {
            next = pacedWriter(lineOf(attempt + 1));
        }
        const std::int64_t delay = delayUs(random);
        ASSERT_TRUE(writer->go()) << "attempt " << attempt;
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        writer->kill();
        const Ending ending = writer->wait();

        const std::string after = readBytes(file);
        const std::string added = lineOnDisk(attempt);
        const bool kept = after == old;
        const bool whole = after == old + added;
        const bool partLine = row.byNobody && after.size() > old.size() && after.size() < old.size() + added.size()
                              && after == old + added.substr(0, after.size() - old.size());
        ASSERT_TRUE(kept || whole || partLine)
            << "attempt " << attempt << ", killed " << delay << " µs into the append: the log is not its old "
            << "contents followed by " << (row.byNobody ? "a part of " : "") << "the new line";
        if (ending.killed) {
            ++(kept ? killedOld : whole ? killedNew : killedPartLine);
        } else {
            ASSERT_EQ(ending.exitCode, 0) << "attempt " << attempt;
            ASSERT_TRUE(whole) << "attempt " << attempt;
            ++finishedFirst;
        }
        std::size_t temporaries = 0;
        for (const std::string& name : entriesOf(folder)) {
            if (name != resultsFileName) {
                ASSERT_TRUE(isTemporaryName(name)) << "attempt " << attempt << " left " << name;
                ++temporaries;
            }
        }
        leftTemporary += temporaries > 0 ? 1 : 0;
        mostTemporaries = std::max(mostTemporaries, temporaries);
    }
    report("median append µs", medianUs);
    report("kills made", row.attempts - finishedFirst);
    report("killed, old contents", killedOld);
    report("killed, new line in place", killedNew);
    report("killed, part of the new line in place", killedPartLine);
    report("finished before the kill", finishedFirst);
    report("attempts leaving a temporary file", leftTemporary);
    report("most temporary files at once", static_cast<std::int64_t>(mostTemporaries));

    // The kills must have fallen inside the appends, or the test proves
    // nothing: some before the new line reached the file, some after it did
    // but before the writer was done; for a replace, some between the making
    // of the temporary file and its rename.
    EXPECT_GT(killedOld, 0) << "no kill fell before the new line reached the log";
    EXPECT_GT(killedNew, 0) << "no kill fell after the new line reached the log";
    if (!row.byNobody) {
        EXPECT_GT(leftTemporary, 0) << "no kill fell between the temporary file and its rename";
    }
    // A killed writer's temporary file stays until the next append, which
    // removes it.
    EXPECT_LE(mostTemporaries, 1u);
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, ::geteuid()) << "the log keeps its owner";
    EXPECT_EQ(status.st_mode & 07777, sharedMode) << "the log keeps its mode";
    // A part of a line gets its line end from the next append.
    std::string last = readBytes(file);
    if (!last.ends_with(crLf)) {
        last += crLf;
    }
    ASSERT_EQ(appendResultsLine(folder, file, "après les coupures"), std::nullopt);
    EXPECT_EQ(readBytes(file), last + "apr\xE8s les coupures\r\n");
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{resultsFileName});
}

INSTANTIATE_TEST_SUITE_P(
    Accounts, KilledWriter,
    ::testing::Values(KillCase{"OwnerReplacesTheLog", false, 300},
                      KillCase{"OtherAccountAppendsInPlace", true, 150}),
    [](const ::testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

struct LeftoverCase {
    const char* name;
    std::string entry;
    bool removed;
};

// Only temporary files of this log whose process has ended are removed by
// the next append; anything else in the folder stays.
TEST_F(ResultsLogRobustness, NextAppendRemovesOnlyDeadWritersTemporaryFiles)
{
    const pid_t ended = test::forkChild([] { return 0; });
    ASSERT_EQ(test::waitForChild(ended), 0);
    const std::string dead = std::to_string(ended);
    const std::string alive = std::to_string(::getpid());
    const std::string prefix = "." + resultsFileName + ".";
    const std::vector<LeftoverCase> cases = {
        {"EndedWriter", prefix + dead + ".0", true},
        {"EndedWriterLaterAttempt", prefix + dead + ".12", true},
        {"RunningWriter", prefix + alive + ".0", false},
        {"OtherFilesTemporary", ".autre.txt." + dead + ".0", false},
        {"NoAttemptNumber", prefix + dead, false},
        {"TextAfterAttempt", prefix + dead + ".0.bak", false},
        {"ProcessGroupZero", prefix + "0.0", false},
        {"AllProcessesMinusOne", prefix + "-1.0", false},
        {"NotANumber", prefix + "abc.0", false},
        // Cut to the width of a process id, it would name the ended writer.
        {"BeyondProcessIds", prefix + std::to_string((std::int64_t{1} << 32) + ended) + ".0", false},
    };
    std::filesystem::create_directory(folder);
    writeBytes(file, resultsHeader);
    for (const LeftoverCase& row : cases) {
        writeBytes(folder / row.entry, "reste");
    }

    ASSERT_EQ(appendResultsLine(folder, file, "ligne"), std::nullopt);

    EXPECT_EQ(readBytes(file), resultsHeader + "ligne\r\n");
    for (const LeftoverCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(std::filesystem::exists(folder / row.entry), !row.removed) << row.entry;
    }
}

// Eight programs append at once; the folder lock serialises them, so every
// line arrives whole and each program's lines keep their order.
TEST_F(ResultsLogRobustness, EightWritersKeepEveryLine)
{
    static constexpr int writers = 8;
    static constexpr int linesEach = 200;
    const auto lineOf = [](int writer, int line) {
        return "écrivain " + std::to_string(writer) + " ligne " + std::to_string(line);
    };

    const auto began = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<Writer>> running;
    for (int writer = 0; writer < writers; ++writer) {
        std::vector<std::string> arguments{folder.string(), file.string()};
        for (int line = 0; line < linesEach; ++line) {
            arguments.push_back(lineOf(writer, line));
        }
        running.push_back(std::make_unique<Writer>(arguments));
    }
    for (const std::unique_ptr<Writer>& writer : running) {
        EXPECT_EQ(writer->wait().exitCode, 0) << "a writer failed";
    }
    report("writers", writers);
    report("lines each", linesEach);
    report("duration ms", std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - began).count());

    const std::string bytes = readBytes(file);
    ASSERT_TRUE(bytes.starts_with(resultsHeader));
    std::vector<int> nextOf(writers, 0);
    int lines = 0;
    int switches = 0;
    int previousWriter = -1;
    std::size_t start = resultsHeader.size();
    while (start < bytes.size()) {
        const std::size_t end = bytes.find(crLf, start);
        ASSERT_NE(end, std::string::npos) << "the last line has no CR LF";
        const std::string line = bytes.substr(start, end - start);
        start = end + crLf.size();
        int writer = -1;
        int number = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "\xE9" "crivain %d ligne %d", &writer, &number), 2) << line;
        ASSERT_TRUE(writer >= 0 && writer < writers) << line;
        EXPECT_EQ(line, "\xE9" "crivain " + std::to_string(writer) + " ligne " + std::to_string(number));
        EXPECT_EQ(number, nextOf[writer]) << "writer " << writer << ": a line is missing, repeated or out of order";
        nextOf[writer] = number + 1;
        switches += lines > 0 && writer != previousWriter ? 1 : 0;
        previousWriter = writer;
        ++lines;
    }
    report("lines found", lines);
    report("changes of writer between neighbouring lines", switches);
    EXPECT_EQ(nextOf, std::vector<int>(writers, linesEach)) << "every writer's last line is there";
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{resultsFileName});
}

// A tmpfs of a fixed size mounted over a folder for one test.
class SmallTmpfs {
public:
    SmallTmpfs(const std::filesystem::path& where, const char* options) : where_(where)
    {
        std::filesystem::create_directory(where);
        error_ = ::mount("tmpfs", where.c_str(), "tmpfs", 0, options) == 0 ? 0 : errno;
    }
    ~SmallTmpfs()
    {
        if (error_ == 0 && ::umount2(where_.c_str(), 0) != 0) {
            ADD_FAILURE() << "cannot unmount " << where_ << ": " << std::generic_category().message(errno);
            // Detached, the folder holding the mount point can still go.
            ::umount2(where_.c_str(), MNT_DETACH);
        }
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    // The errno of the mount, 0 when mounted.
    [[nodiscard]] int error() const { return error_; }

private:
    std::filesystem::path where_;
    int error_ = 0;
};

// The log grows on a 64 KiB disk until the copy that replaces it no longer
// fits: that append reports the file, and the log keeps its old bytes. Once
// room is made, the next append succeeds.
TEST_F(ResultsLogRobustness, FullDiskKeepsTheOldFile)
{
    static constexpr const char* diskOptions = "size=64k,mode=0755";
    static constexpr std::size_t fillerSize = 8192;
    static constexpr std::size_t padding = 180;
    static constexpr int mostAppends = 1000;
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a small tmpfs needs root rights";
    }
    const std::filesystem::path disk = root.path() / "disque";
    const SmallTmpfs tmpfs(disk, diskOptions);
    if (tmpfs.error() == EPERM || tmpfs.error() == EACCES) {
        GTEST_SKIP() << "mounting a tmpfs is not allowed here: " << std::generic_category().message(tmpfs.error());
    }
    ASSERT_EQ(tmpfs.error(), 0) << std::generic_category().message(tmpfs.error());
    const std::filesystem::path smallFolder = disk / "Ardenza";
    const std::filesystem::path smallFile = smallFolder / resultsFileName;
    const std::filesystem::path filler = disk / "remplissage";
    writeBytes(filler, std::string(fillerSize, 'r'));

    std::string before;
    std::optional<std::string> failure;
    int appended = 0;
    const auto lineOf = [](int number) { return "série " + std::to_string(number) + " " + std::string(padding, '.'); };
    while (appended < mostAppends) {
        before = std::filesystem::exists(smallFile) ? readBytes(smallFile) : std::string();
        failure = appendResultsLine(smallFolder, smallFile, lineOf(appended));
        if (failure) {
            break;
        }
        ++appended;
    }
    report("lines appended before the disk was full", appended);
    report("log bytes when full", static_cast<std::int64_t>(before.size()));

    ASSERT_TRUE(failure.has_value()) << "the disk never filled up";
    EXPECT_EQ(*failure, expectedFailure("Impossible d'écrire", smallFile, ENOSPC));
    EXPECT_EQ(readBytes(smallFile), before);
    EXPECT_EQ(entriesOf(smallFolder), std::vector<std::string>{resultsFileName}) << "the partial copy is removed";

    std::filesystem::remove(filler);
    ASSERT_EQ(appendResultsLine(smallFolder, smallFile, lineOf(appended)), std::nullopt);
    EXPECT_EQ(readBytes(smallFile), before + "s\xE9rie " + std::to_string(appended) + " " + std::string(padding, '.') + "\r\n");
}

} // namespace
} // namespace solvane
