// Mixing one second of 48 kHz stereo output the way the sound device asks for it (1,024 frames
// at a time) with the channels of a run: an engine loop, the start, tire and spring one-shots,
// out of the 32 channels the game opens. Once with the engine note steady and once changing
// every 500 ms as the tick changes it; and SDL's own mixing of the same four sounds beside it.
// Started together the four pass full scale, so the limiter works and looks ahead through the
// one-shots. The goal: a second of output costs well under a millisecond.
#include "game/SoundManager.h"
#include "platform/SoundSystem.h"
#include "tools/SoundEffects.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t RATE = 48000;
constexpr uint32_t CALLBACK_FRAMES = 1024;
constexpr uint32_t SWITCH_FRAMES = RATE / 2;

// A device that mixes only when asked to.
class PullBackend final : public SoundBackend {
public:
    bool Open(AudioFormat wanted, AudioFormat& obtained, SoundMixer& to) override
    {
        obtained = wanted;
        mixer = &to;
        return true;
    }
    void Lock() override { }
    void Unlock() override { }
    void Close() override { mixer = nullptr; }

    SoundMixer* mixer = nullptr;
};

// The game's own effects loaded into a sound system over the pull back end.
struct Run {
    Run()
    {
        auto owned = std::make_unique<PullBackend>();
        backend = owned.get();
        system = std::make_unique<SoundSystem>(std::move(owned));
        system->Init(int32_t(RATE), 32);
        for (const SoundEffect& effect : SoundEffects())
            ids.push_back(system->LoadSample(RenderSoundEffect(effect), effect.loops ? SampleMode::Loop : SampleMode::Once));
    }

    // One second of output; with switching, the engine note changes every SWITCH_FRAMES.
    void Second(bool switching)
    {
        uint32_t note = 0;
        ChannelHandle engine = system->Play(ids[SOUND_ENGINE_1]);
        ChannelHandle shots[] = {system->Play(ids[SOUND_START]), system->Play(ids[SOUND_TIRE]), system->Play(ids[SOUND_SPRING_1])};
        for (uint32_t done = 0; done < RATE; done += CALLBACK_FRAMES) {
            if (switching && done / SWITCH_FRAMES != note) {
                note = done / SWITCH_FRAMES;
                system->Stop(engine);
                engine = system->Play(ids[SOUND_ENGINE_1 + 1 + note % 3]);
            }
            uint32_t frames = std::min(CALLBACK_FRAMES, RATE - done);
            backend->mixer->Mix(out.data(), frames, 2);
            benchmark::DoNotOptimize(out.data());
        }
        system->Stop(engine);
        for (ChannelHandle shot : shots)
            system->Stop(shot);
    }

    PullBackend* backend = nullptr;
    std::unique_ptr<SoundSystem> system;
    std::vector<SampleId> ids;
    std::vector<int16_t> out = std::vector<int16_t>(CALLBACK_FRAMES * 2);
};

void Mixer(benchmark::State& state)
{
    Run run;
    for (auto _ : state)
        run.Second(state.range(0) != 0);
}
BENCHMARK(Mixer)->ArgName("switching")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// SDL_MixAudioFormat over the same four sounds, each at full volume into the output.
void SdlMixAudio(benchmark::State& state)
{
    std::vector<std::unique_ptr<SoundSample>> samples;
    for (uint32_t id : {SOUND_ENGINE_1, SOUND_START, SOUND_TIRE, SOUND_SPRING_1})
        samples.push_back(DecodeWav(RenderSoundEffect(SoundEffects()[id]), AudioFormat{int32_t(RATE), 2}));
    std::vector<int16_t> out(CALLBACK_FRAMES * 2);
    for (auto _ : state) {
        for (uint32_t done = 0; done < RATE; done += CALLBACK_FRAMES) {
            uint32_t frames = std::min(CALLBACK_FRAMES, RATE - done);
            std::fill(out.begin(), out.end(), int16_t(0));
            for (const auto& sample : samples) {
                const uint32_t length = sample->FrameCount();
                for (uint32_t at = 0; at < frames;) {
                    const uint32_t from = sample->loop ? (done + at) % length : done + at;
                    if (from >= length)
                        break;
                    const uint32_t n = std::min(frames - at, length - from);
                    SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data() + size_t(at) * 2),
                                       reinterpret_cast<const Uint8*>(sample->data.data() + size_t(from) * 2), AUDIO_S16SYS, n * 4,
                                       SDL_MIX_MAXVOLUME);
                    at += n;
                }
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
}
BENCHMARK(SdlMixAudio)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
