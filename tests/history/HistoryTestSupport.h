// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "LogTestSupport.h"

#include "history/HistoryRecorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace solvane::test {

// Waits for the recorder's thread; a bound, not a timing: a passing test
// never comes near it.
inline constexpr std::chrono::milliseconds writeLimit{20000};

// The local time that dates a damaged file set aside in these tests.
inline const LocalDateTime setAsideTime{2024, 3, 14, 10, 15, 42, 0};

// The lines a recorder logs, kept for the test to read.
class CapturedLog {
public:
    [[nodiscard]] HistoryLog sink();
    [[nodiscard]] std::vector<std::string> lines() const;
    // Whether some line holds the text.
    [[nodiscard]] bool mentions(const std::string& text) const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// A test with a history path (not made yet) in a fresh folder, and a log.
class HistoryTest : public ::testing::Test {
protected:
    // Quick retries, so that a test waits milliseconds for a lock to pass.
    [[nodiscard]] HistoryRecorderOptions quickOptions();
    [[nodiscard]] std::unique_ptr<HistoryRecorder> makeRecorder();
    [[nodiscard]] std::unique_ptr<HistoryRecorder> makeRecorder(const std::filesystem::path& database);

    // Every row of a query on the history, each as its columns joined by '|'
    // (NULL for a null), read through a connection of the test's own.
    [[nodiscard]] std::vector<std::string> rows(const std::string& sql) const;
    [[nodiscard]] static std::vector<std::string> rowsOf(const std::filesystem::path& database,
                                                         const std::string& sql);

    // Long enough for two writers to take turns; a test of locks held for
    // good shortens it, so that each attempt fails quickly.
    std::chrono::milliseconds busyTimeout{5000};
    TemporaryFolder root;
    std::filesystem::path folder = root.path() / "solvane";
    std::filesystem::path database = folder / "historique.sqlite";
    CapturedLog log;
};

// A small series of the harmonic minor on LA (easy level): three presses in
// the keyboard phase and three in the name phase, two of them wrong, then its
// line; then a melodic minor series at the hard level with one press and no
// line, as when the program is closed.
void recordSmallHistory(AnswerListener& listener);

// A press of the major scale on DO with only the fields a test varies.
[[nodiscard]] JudgedPress pressOf(ScaleKind scaleKind, bool hardLevel, int degree, bool right);

// The test files' tables of cases live in this same unnamed namespace, so
// that GoogleTest finds this and names each case by its name.
namespace {

template <typename Case>
    requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

} // namespace

} // namespace solvane::test
