// SPDX-License-Identifier: GPL-3.0-or-later
// A MIDI output for the benchmarks that writes down when each message reaches it.
#pragma once

#include "midi/OutputPort.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace bench {

using SteadyTime = std::chrono::steady_clock::time_point;

struct Stamp {
    SteadyTime time;
    solvane::ShortMessage message;
};

// Writes down when each message reaches it.
class StampingPort final : public solvane::OutputPort {
public:
    explicit StampingPort(std::vector<Stamp>& stamps)
        : stamps_(stamps)
    {
    }
    bool send(solvane::ShortMessage message) override
    {
        stamps_.push_back({std::chrono::steady_clock::now(), message});
        return true;
    }

private:
    std::vector<Stamp>& stamps_;
};

// One device, whose port stamps into `stamps`.
class StampingOutputs final : public solvane::MidiOutputs {
public:
    int deviceCount() override { return 1; }
    FirstPort openFirst() override { return {solvane::readyPort({std::make_unique<StampingPort>(stamps)}), 0}; }

    std::vector<Stamp> stamps;
};

inline double microseconds(SteadyTime from, SteadyTime to)
{
    return std::chrono::duration<double, std::micro>(to - from).count();
}

} // namespace bench
