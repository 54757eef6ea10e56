// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/outputs/FluidSynthPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string_view>
#include <vector>

namespace solvane {
namespace {

// Plays the FluidSynth port offline and judges the sound it renders by pitch and loudness. A test
// sends a packed MIDI message, renders some time into two channels, and takes the end of it as
// mono samples. rms() then tells sound from silence, and fundamental() finds the pitch by probing
// the spectrum with magnitudeAt(). The tests on the fixture need the SoundFont on the machine and
// are skipped without it.
constexpr double sampleRate = FluidSynthPort::sampleRate;
// The bytes are packed with the status lowest: 0x90, then the note 0x45, then the velocity 0x5F.
constexpr std::uint32_t noteOnA4 = 0x5F4590; // note 69, velocity 95, channel 1
constexpr double concertA = 440.0;

struct Stereo {
    std::vector<float> left;
    std::vector<float> right;
};

Stereo render(FluidSynthPort& port, double seconds)
{
    const auto frames = static_cast<std::size_t>(seconds * sampleRate);
    Stereo out{std::vector<float>(frames), std::vector<float>(frames)};
    EXPECT_TRUE(port.render(out.left, out.right));
    return out;
}

// Mono samples of the last `seconds` of a rendering.
std::vector<double> tail(const Stereo& sound, double seconds)
{
    // The time asked for must not exceed the rendering, or the unsigned subtraction in the loop
    // would wrap around.
    const auto frames = static_cast<std::size_t>(seconds * sampleRate);
    std::vector<double> mono;
    for (std::size_t i = sound.left.size() - frames; i < sound.left.size(); ++i)
        mono.push_back(0.5 * (double(sound.left[i]) + double(sound.right[i])));
    return mono;
}

// Needs at least one sample, since the sum is divided by their number.
double rms(const std::vector<double>& samples)
{
    double sum = 0.0;
    for (double s : samples)
        sum += s * s;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

// Magnitude of the Hann-windowed signal's spectrum at one frequency (Goertzel).
double magnitudeAt(const std::vector<double>& windowed, double frequency)
{
    const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * frequency / sampleRate);
    double previous = 0.0;
    double beforePrevious = 0.0;
    for (double sample : windowed) {
        const double current = sample + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    // Rounding can push a power near zero slightly below it, and the square root would then give
    // NaN; the maximum prevents that.
    return std::sqrt(std::max(0.0, previous * previous + beforePrevious * beforePrevious
                                       - coefficient * previous * beforePrevious));
}

// The fundamental: the lowest strong peak of the spectrum (a harmonic may be
// the strongest), refined to a twentieth of a hertz.
double fundamental(std::vector<double> samples)
{
    // The window divides by this, so at least two samples are needed. The samples are taken by
    // value because the window is applied in place.
    const double last = static_cast<double>(samples.size() - 1);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] *= 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / last);

    constexpr double lowest = 50.0;
    constexpr double highest = 2000.0;
    constexpr double strongPeak = 0.3;
    std::vector<double> spectrum;
    // Steps of one hertz make index i stand for 50 + i Hz, so 440 Hz sits at index 390.
    for (double f = lowest; f <= highest; f += 1.0)
        spectrum.push_back(magnitudeAt(samples, f));
    const double strongest = *std::max_element(spectrum.begin(), spectrum.end());
    double coarse = 0.0;
    // The first and last entries are left out because a peak is compared with both neighbours. The
    // search stops at the first peak with at least 30% of the strongest magnitude, which passes
    // over weak ripples below the note.
    for (std::size_t i = 1; i + 1 < spectrum.size(); ++i) {
        if (spectrum[i] >= strongPeak * strongest && spectrum[i] >= spectrum[i - 1] && spectrum[i] >= spectrum[i + 1]) {
            coarse = lowest + static_cast<double>(i);
            break;
        }
    }
    double best = coarse;
    double bestMagnitude = 0.0;
    // A coarse 440 is searched again from 439 to 441. If no peak was found, coarse is 0 and the
    // result stays within a hertz of it, far from the expected pitch.
    for (double f = coarse - 1.0; f <= coarse + 1.0; f += 0.05) {
        const double m = magnitudeAt(samples, f);
        if (m > bestMagnitude) {
            bestMagnitude = m;
            best = f;
        }
    }
    return best;
}

class FluidSynthPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(builtInSoundFontPath()))
            GTEST_SKIP() << "the SoundFont " << builtInSoundFontPath()
                         << " is missing (Debian package timgm6mb-soundfont)";
        OpenedPort created = FluidSynthPort::create(builtInSoundFontPath(), FluidSynthPort::Output::Offline);
        ASSERT_NE(created.port, nullptr) << created.error;
        // Ownership moves from the general port to a FluidSynthPort pointer, because the tests
        // also call render(). The null check has to come first, as the pointer is dereferenced
        // here.
        port.reset(&dynamic_cast<FluidSynthPort&>(*created.port.release()));
    }

    std::unique_ptr<FluidSynthPort> port;
};

struct StopCase {
    std::string_view name;
    std::uint32_t message;

    friend void PrintTo(const StopCase& row, std::ostream* out) { *out << row.name; }
};

class NoteStopTest : public FluidSynthPortTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(NoteStopTest, SoundsConcertAThenFallsSilent)
{
    ASSERT_TRUE(port->send(noteOnA4));
    const Stereo sounding = render(*port, 0.5);
    // The last quarter of a second leaves out the attack. The pitch may be off by 1%, or 4.4 Hz,
    // which is well under the distance to the next semitone, about 26 Hz.
    const std::vector<double> steady = tail(sounding, 0.25);
    EXPECT_GT(rms(steady), 1e-3) << "the note is heard";
    EXPECT_NEAR(fundamental(steady), concertA, 0.01 * concertA);

    ASSERT_TRUE(port->send(GetParam().message));
    const Stereo released = render(*port, 1.5);
    EXPECT_LT(rms(tail(released, 0.25)), 1e-5) << "silent once the release has died away";
}

// With the status in the low byte, 0x4580 is a note-off for note 69, 0x4590 a note-on for it with
// velocity 0, and 0x7BB0 controller 123 with value 0.
INSTANTIATE_TEST_SUITE_P(
    Messages, NoteStopTest,
    ::testing::Values(StopCase{"NoteOff", 0x4580}, StopCase{"NoteOnWithVelocityZero", 0x4590},
                      StopCase{"AllNotesOffOnChannel1", 0x7BB0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FluidSynthPortTest, RefusesWhatItCannotPlay)
{
    EXPECT_FALSE(port->send(0x00C0)) << "program change is not one of the messages it takes";
    EXPECT_FALSE(port->send(0x5F8090)) << "a note number above 127 is no MIDI data byte";
    // After close() the port object still exists but refuses: the note that the other tests play
    // and a rendering both return false.
    port->close();
    EXPECT_FALSE(port->send(noteOnA4));
    std::vector<float> left(64);
    std::vector<float> right(64);
    EXPECT_FALSE(port->render(left, right));
}

TEST(FluidSynthPortCreateTest, MissingSoundFontSaysWhich)
{
    // The error has to contain the whole path, so that the user can see which file was looked for.
    const std::string path = (std::filesystem::path(::testing::TempDir()) / "no_such_soundfont.sf2").string();
    OpenedPort created = FluidSynthPort::create(path, FluidSynthPort::Output::Offline);

    EXPECT_EQ(created.port, nullptr);
    EXPECT_NE(created.error.find(path), std::string::npos) << created.error;
}

} // namespace
} // namespace solvane
