#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace solvane {

// Another program started to answer one question: it prints a whole number on
// its standard output and ends. Whatever it loads, opens or leaves in memory
// stays in its own process, and it takes no lock of this one (the dynamic
// loader's, say) while it works. Its standard error is this process's.
class ChildProcess {
public:
    // Starts it at once. A program that cannot be started answers nothing
    // (see result()).
    [[nodiscard]] static ChildProcess start(const std::string& program, const std::vector<std::string>& arguments = {});

    ChildProcess() = default;
    // Waits for the program to end.
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Waits for the number, once only; it comes as soon as the program has
    // printed it, before the program ends. Empty when the program did not
    // start or ended without printing one (see problem()).
    [[nodiscard]] std::optional<int> result();
    [[nodiscard]] const std::string& problem() const { return problem_; }

private:
    void reap();

    std::intptr_t process_ = -1; // a process id, or Windows' handle of the process
    int output_ = -1;
    std::string problem_;
};

// The folder of the program running in this process; empty when the system
// does not tell.
[[nodiscard]] std::string runningProgramFolder();

} // namespace solvane
