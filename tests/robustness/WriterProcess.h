// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace solvane::test {

struct Ending {
    bool killed = false;
    int exitCode = -1; // when not killed
};

// The words that start a program as the unprivileged account "nobody" (group
// "nogroup", no other groups), as a student's account would run it.
[[nodiscard]] std::vector<std::string> asNobody();

// Why this test process cannot run the writer as "nobody", or nothing when it
// can: only root may switch accounts, and the writer must be reachable.
[[nodiscard]] std::optional<std::string> whyNobodyCannotRunTheWriter();

// One results_log_writer process (see ResultsLogWriter.cpp), started through
// `launcher` when one is given. Its standard input and output are one end of
// a socket pair, so that a paced writer can be started and heard, and a dead
// one cannot kill the test with SIGPIPE. A writer still running when the
// object goes is killed, so that a failed assertion leaves no process behind.
class Writer {
public:
    static constexpr char ready = 'r';
    static constexpr char done = 'd';
    static constexpr const char* pacedOption = "--paced";

    explicit Writer(const std::vector<std::string>& arguments, const std::vector<std::string>& launcher = {});
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // The next byte the writer wrote, or 0 when its output ended.
    [[nodiscard]] char heard();
    // Lets a paced writer start its next append.
    [[nodiscard]] bool go();
    void kill();
    [[nodiscard]] Ending wait();

private:
    pid_t pid_ = -1;
    int channel_ = -1;
    bool reaped_ = false;
};

} // namespace solvane::test
