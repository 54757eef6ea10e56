// SPDX-License-Identifier: GPL-3.0-or-later
// Sound latency of the built-in synthesizer on a PulseAudio server:
//  - the instrument's own attack, rendered offline;
//  - from a note-on handed to the synthesizer to its first audible sample at
//    the server's output, recorded from the output's monitor;
//  - what the first note after a silence pays to open the audio output again.
// Run with PULSE_SERVER pointing at a server (see pulse-null-sink.sh).
#include "Summary.h"

#include "midi/outputs/FluidSynthPort.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using solvane::FluidSynthPort;

constexpr std::uint32_t noteOn60 = 0x5F3C90;
constexpr std::uint32_t noteOff60 = 0x3C80;
constexpr int sampleRate = 44100;
constexpr int framesPerRead = 32;
// Audible: above -60 dB of full scale.
constexpr double audibleLevel = 1e-3;

double ms(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

void offlineAttack()
{
    solvane::OpenedPort created = FluidSynthPort::create(solvane::builtInSoundFontPath(), FluidSynthPort::Output::Offline);
    if (!created.port) {
        std::printf("offline synthesizer: %s\n", created.error.c_str());
        return;
    }
    created.port->send(noteOn60);
    std::vector<float> left(sampleRate / 2), right(sampleRate / 2);
    static_cast<FluidSynthPort&>(*created.port).render(left, right);
    float peak = 0;
    for (float sample : left)
        peak = std::max(peak, std::fabs(sample));
    const auto firstAbove = [&](double level) {
        for (std::size_t index = 0; index < left.size(); ++index)
            if (std::fabs(left[index]) >= level)
                return 1000.0 * static_cast<double>(index) / sampleRate;
        return -1.0;
    };
    std::printf("instrument attack (offline, note 60, velocity 95): first sample above -60 dBFS %.2f ms, "
                "half of its peak %.2f ms, peak %.3f\n",
                firstAbove(audibleLevel), firstAbove(peak / 2), peak);
}

// Reads the output's monitor in small pieces and keeps, for each piece, when
// it arrived and where its first audible sample was.
class MonitorRecorder {
public:
    MonitorRecorder()
    {
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, sampleRate, 1};
        pa_buffer_attr attributes{};
        attributes.maxlength = static_cast<std::uint32_t>(-1);
        attributes.fragsize = framesPerRead * sizeof(float);
        int error = 0;
        stream_ = pa_simple_new(nullptr, "synth-latency-bench", PA_STREAM_RECORD, "@DEFAULT_MONITOR@", "monitor",
                                &spec, nullptr, &attributes, &error);
        if (stream_ == nullptr) {
            std::printf("cannot record the monitor: %s\n", pa_strerror(error));
            return;
        }
        reader_ = std::thread([this] { read(); });
    }

    ~MonitorRecorder()
    {
        stop_ = true;
        if (reader_.joinable())
            reader_.join();
        if (stream_ != nullptr)
            pa_simple_free(stream_);
    }

    [[nodiscard]] bool recording() const { return stream_ != nullptr; }

    // When the first audible sample after `from` left the server, or a negative
    // duration when none came.
    Clock::duration firstAudibleAfter(Clock::time_point from)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (const Piece& piece : pieces_) {
            if (piece.arrived < from || piece.firstAudible < 0)
                continue;
            const double samplesAfter = framesPerRead - piece.firstAudible;
            const auto played = piece.arrived - std::chrono::duration_cast<Clock::duration>(
                                                    std::chrono::duration<double>(samplesAfter / sampleRate))
                - piece.recordLatency;
            return played - from;
        }
        return Clock::duration(-1);
    }

    void forget()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        pieces_.clear();
    }

private:
    struct Piece {
        Clock::time_point arrived;
        int firstAudible;
        Clock::duration recordLatency;
    };

    void read()
    {
        std::vector<float> samples(framesPerRead);
        while (!stop_) {
            int error = 0;
            if (pa_simple_read(stream_, samples.data(), samples.size() * sizeof(float), &error) < 0)
                return;
            const Clock::time_point arrived = Clock::now();
            const pa_usec_t latency = pa_simple_get_latency(stream_, &error);
            int firstAudible = -1;
            for (int index = 0; index < framesPerRead; ++index)
                if (std::fabs(samples[static_cast<std::size_t>(index)]) >= audibleLevel) {
                    firstAudible = index;
                    break;
                }
            const std::lock_guard<std::mutex> lock(mutex_);
            pieces_.push_back({arrived, firstAudible, std::chrono::microseconds(latency)});
        }
    }

    pa_simple* stream_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread reader_;
    std::mutex mutex_;
    std::vector<Piece> pieces_;
};

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    offlineAttack();

    solvane::OpenedPort live = FluidSynthPort::create(solvane::builtInSoundFontPath(), FluidSynthPort::Output::AudioDevice);
    if (!live.port) {
        std::printf("no live synthesizer: %s\n", live.error.c_str());
        return 2;
    }
    MonitorRecorder monitor;
    if (!monitor.recording())
        return 2;

    // Plays note 60 after a silence; keeps how long the note-on call took and,
    // when the note was heard, how long after the call it was.
    const auto playAfterSilence = [&](std::chrono::milliseconds silence, int notes, std::vector<double>& callTimes,
                                      std::vector<double>& toSound) {
        for (int round = 0; round < notes; ++round) {
            std::this_thread::sleep_for(silence);
            monitor.forget();
            const Clock::time_point sent = Clock::now();
            live.port->send(noteOn60);
            callTimes.push_back(ms(Clock::now() - sent));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            live.port->send(noteOff60);
            const Clock::duration latency = monitor.firstAudibleAfter(sent);
            if (latency >= Clock::duration::zero())
                toSound.push_back(ms(latency));
        }
    };

    std::vector<double> sendTimes;
    std::vector<double> toSound;
    playAfterSilence(std::chrono::milliseconds(700), rounds, sendTimes, toSound);
    const bench::Summary heard = bench::summarise(toSound);
    std::printf("note-on to first audible sample at the output (%zu of %d notes heard): median %.2f ms, "
                "worst %.2f ms\n",
                toSound.size(), rounds, heard.median, heard.worst);
    std::printf("note-on call while the output is open: median %.3f ms\n", bench::summarise(sendTimes).median);

    // Longer than the output stays open without sound.
    std::vector<double> reopen;
    std::vector<double> reopenToSound;
    playAfterSilence(std::chrono::milliseconds(3500), std::min(rounds, 5), reopen, reopenToSound);
    std::printf("first note after 3.5 s of silence: note-on call %.2f ms (the output opens again), "
                "to first audible sample %.2f ms (median of %zu)\n",
                bench::summarise(reopen).median, bench::summarise(reopenToSound).median, reopen.size());
    return 0;
}
