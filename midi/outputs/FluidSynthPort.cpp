// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/outputs/FluidSynthPort.h"

#include "midi/outputs/LibraryLogs.h"
#include "midi/ShortMessage.h"
#include "platform/Processes.h"

#include <fluidsynth.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <iostream>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

namespace solvane {

namespace {

constexpr int audioPeriods = 2;
constexpr int audioPeriodFrames = 64;
// Voices at once: a scale's notes dying away one over the other need a few
// each, far below this.
constexpr int polyphony = 64;

// What FluidSynth would print (in English, a missing audio output at every
// start among it) comes back through the results of the calls that failed,
// which are reported in French; as for ALSA and JACK (see LibraryLogs).
void silenceFluidLog()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
    });
}

struct DriverDeleter {
    void operator()(fluid_audio_driver_t* driver) const { delete_fluid_audio_driver(driver); }
};
using AudioDriver = std::unique_ptr<fluid_audio_driver_t, DriverDeleter>;
// Shared with a driver being closed, which renders from them until it is.
using Settings = std::shared_ptr<fluid_settings_t>;
using Synth = std::shared_ptr<fluid_synth_t>;

// The settings of every audio output the port opens.
Settings makeSettings()
{
    fluid_settings_t* const made = new_fluid_settings();
    if (made == nullptr)
        return nullptr;
    Settings settings(made, &delete_fluid_settings);
    fluid_settings_setnum(settings.get(), "synth.sample-rate", FluidSynthPort::sampleRate);
    // The output's buffer sets how late a note is heard: two periods of 64
    // frames (about 3 ms) instead of FluidSynth's sixteen (23 ms).
    fluid_settings_setint(settings.get(), "audio.periods", audioPeriods);
    fluid_settings_setint(settings.get(), "audio.period-size", audioPeriodFrames);
    // Only the samples of the instruments that the channels select are read
    // (5.6 MB of TimGM6mb's 13 MB in memory), and voices are made for the few
    // notes that ever sound at once (2 MB less than FluidSynth's 256).
    fluid_settings_setint(settings.get(), "synth.dynamic-sample-loading", 1);
    fluid_settings_setint(settings.get(), "synth.polyphony", polyphony);
    return settings;
}

// Plays nothing: FluidSynth hands over buffers of silence already.
int playSilence(void*, int, int, float*[], int, float*[])
{
    return FLUID_OK;
}

} // namespace

std::string builtInSoundFontPath()
{
    return SOLVANE_SOUNDFONT;
}

namespace {

// Closing an output joins FluidSynth's audio thread, which can wait for good
// on an output whose server has gone (ALSA's jack device once the JACK server
// stops). The driver is closed on a thread of its own; one that does not
// close within this time is left to the end of the process, with the synth
// and settings it renders from.
constexpr std::chrono::seconds closingLimit{2};

void closeWithinLimit(AudioDriver driver, Settings settings, Synth synth)
{
    auto closed = std::make_shared<std::promise<void>>();
    std::future<void> done = closed->get_future();
    std::thread closer([driver = std::move(driver), settings = std::move(settings), synth = std::move(synth),
                        closed]() mutable {
        driver.reset();
        closed->set_value();
    });
    if (done.wait_for(closingLimit) == std::future_status::ready) {
        closer.join(); // its hold on the synth ends here, not after the caller's
        return;
    }
    closer.detach();
    std::cerr << "solvane : la sortie audio du synthétiseur ne répond plus ; elle est laissée ouverte\n";
}

// An open audio output renders all the time, silence included, waking the
// machine about a thousand times a second. So the output is closed after a
// few seconds without sound and opened again by the next message.
class IdleClosingOutput {
public:
    static constexpr std::chrono::seconds closeAfter{3};
    static constexpr std::chrono::seconds longestDyingAway{30};

    IdleClosingOutput(Settings settings, Synth synth)
        : settings_(std::move(settings))
        , synth_(std::move(synth))
    {
    }

    ~IdleClosingOutput()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (watcher_.joinable())
            watcher_.join();
        if (driver_)
            closeWithinLimit(std::move(driver_), settings_, synth_);
    }

    IdleClosingOutput(const IdleClosingOutput&) = delete;
    IdleClosingOutput& operator=(const IdleClosingOutput&) = delete;

    // Opens the output when it is closed and counts as use; false when it
    // cannot be opened.
    bool use()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        lastUse_ = std::chrono::steady_clock::now();
        if (!driver_) {
            silenceAlsaLog();
            driver_.reset(new_fluid_audio_driver(settings_.get(), synth_.get()));
            if (!driver_)
                return false;
            if (!watcher_.joinable())
                watcher_ = std::thread([this] { closeWhenIdle(); });
            wake_.notify_all();
        }
        return true;
    }

private:
    void closeWhenIdle()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Voices still sounding put the closing off, a while at a time.
        std::chrono::steady_clock::time_point putOffUntil;
        while (!stopping_) {
            if (!driver_) {
                wake_.wait(lock, [this] { return stopping_ || driver_ != nullptr; });
                continue;
            }
            const auto closeAt = [&] { return std::max(lastUse_ + closeAfter, putOffUntil); };
            if (wake_.wait_until(lock, closeAt(), [this] { return stopping_; }))
                break;
            const auto now = std::chrono::steady_clock::now();
            if (now < closeAt())
                continue; // used meanwhile
            // A note dying away keeps the output open; voices that never die
            // (an output that takes no more sound) do not, for long.
            if (fluid_synth_get_active_voice_count(synth_.get()) != 0 && now < lastUse_ + longestDyingAway) {
                putOffUntil = now + closeAfter;
                continue;
            }
            AudioDriver closing = std::move(driver_);
            // Messages go on while it closes: the next one opens another.
            lock.unlock();
            closeWithinLimit(std::move(closing), settings_, synth_);
            lock.lock();
        }
    }

    const Settings settings_;
    const Synth synth_;
    std::mutex mutex_;
    std::condition_variable wake_;
    AudioDriver driver_;
    std::chrono::steady_clock::time_point lastUse_;
    bool stopping_ = false;
    std::thread watcher_;
};

} // namespace

// Owns FluidSynth's handles; members are destroyed in reverse: the audio
// output goes first, the settings last.
struct FluidSynthPort::Engine {
    Settings settings;
    Synth synth;
    std::unique_ptr<IdleClosingOutput> audio;
    Output output = Output::Offline;
};

OpenedPort FluidSynthPort::create(const std::string& soundFontPath, Output output)
{
    silenceFluidLog();
    auto engine = std::make_unique<Engine>();
    engine->output = output;
    engine->settings = makeSettings();
    if (!engine->settings)
        return {nullptr, {}, "les réglages de FluidSynth ne peuvent être faits"};
    fluid_synth_t* const synth = new_fluid_synth(engine->settings.get());
    if (synth == nullptr)
        return {nullptr, {}, "le synthétiseur FluidSynth ne peut être fait"};
    engine->synth = Synth(synth, &delete_fluid_synth);
    const std::string notLoaded = "la SoundFont « " + soundFontPath + " » ne se charge pas";
    const std::string noOutput = "aucune sortie audio ne s'ouvre";
    constexpr int resetPresets = 1;
    const auto loadSoundFont = [synth, &soundFontPath] {
        return fluid_synth_sfload(synth, soundFontPath.c_str(), resetPresets) != FLUID_FAILED;
    };
    if (output == Output::Offline) {
        if (!loadSoundFont())
            return {nullptr, {}, notLoaded};
        return {std::unique_ptr<FluidSynthPort>(new FluidSynthPort(std::move(engine))), {}, {}};
    }
    // The cheap checks come first, so that a machine without audio output
    // learns it without reading the SoundFont.
    if (fluid_is_soundfont(soundFontPath.c_str()) == 0)
        return {nullptr, {}, notLoaded};
    engine->audio = std::make_unique<IdleClosingOutput>(engine->settings, engine->synth);
    if (!engine->audio->use())
        return {nullptr, {}, noOutput};
    // Reading the SoundFont takes longer than anything else at start-up: a
    // thread of the lowest priority does it, so that the window goes first
    // and the caller keeps its own priority.
    const bool loaded = std::async(std::launch::async, [&loadSoundFont] {
                            lowerThisThreadPriority();
                            return loadSoundFont();
                        }).get();
    // The output's three seconds of silence count from now, not from its opening.
    if (!loaded || !engine->audio->use())
        return {nullptr, {}, loaded ? noOutput : notLoaded};
    return {std::unique_ptr<FluidSynthPort>(new FluidSynthPort(std::move(engine))), {}, {}};
}

bool FluidSynthPort::isSoundFont(const std::string& soundFontPath)
{
    silenceFluidLog();
    return fluid_is_soundfont(soundFontPath.c_str()) != 0;
}

bool FluidSynthPort::couldPlay(const std::string& soundFontPath)
{
    if (!isSoundFont(soundFontPath))
        return false;
    const auto settings = makeSettings();
    if (!settings)
        return false;
    silenceAlsaLog();
    const AudioDriver output(new_fluid_audio_driver2(settings.get(), &playSilence, nullptr));
    return output != nullptr;
}

FluidSynthPort::FluidSynthPort(std::unique_ptr<Engine> engine)
    : engine_(std::move(engine))
{
}

FluidSynthPort::~FluidSynthPort() = default;

bool FluidSynthPort::send(ShortMessage message)
{
    if (!engine_)
        return false;
    const std::uint8_t status = statusOf(message);
    const std::uint8_t first = firstDataOf(message);
    const std::uint8_t second = secondDataOf(message);
    if (first > highestDataByte || second > highestDataByte)
        return false;
    if (engine_->audio && !engine_->audio->use())
        return false;
    const int channel = status & channelMask;
    fluid_synth_t* synth = engine_->synth.get();
    switch (status & statusTypeMask) {
    case noteOnStatus:
        if (second == 0) {
            // A note on of velocity 0 is a note off; see below.
            fluid_synth_noteoff(synth, channel, first);
            return true;
        }
        return fluid_synth_noteon(synth, channel, first, second) == FLUID_OK;
    case noteOffStatus:
        // FluidSynth fails a note off whose note has already died away; the
        // message itself was taken.
        fluid_synth_noteoff(synth, channel, first);
        return true;
    case controlChangeStatus:
        return fluid_synth_cc(synth, channel, first, second) == FLUID_OK;
    default:
        return false;
    }
}

void FluidSynthPort::close()
{
    engine_.reset();
}

bool FluidSynthPort::render(std::span<float> left, std::span<float> right)
{
    if (!engine_ || engine_->output != Output::Offline || left.size() != right.size()
        || left.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return false;
    return fluid_synth_write_float(engine_->synth.get(), static_cast<int>(left.size()),
                                   left.data(), 0, 1, right.data(), 0, 1)
        == FLUID_OK;
}

} // namespace solvane
