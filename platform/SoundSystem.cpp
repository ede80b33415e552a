/*
 * Implements SoundOutput over a SoundBackend and a SoundMixer. Init builds the mixer and opens the
 * back end with it, swapping in the null back end when that fails. Samples are decoded into the
 * format the back end reports, and their list index is the SampleId. Each channel operation takes
 * the back end's lock through MixLock and resolves its handle in the mixer. Close shuts the back
 * end before the mixer and samples go.
 */
#include "platform/SoundSystem.h"

#include "platform/headless/NullSoundBackend.h"
#include "platform/sdl/SdlSoundBackend.h"

#include <algorithm>

namespace {

// Holds the back end's lock for one operation on the channels.
class MixLock {
public:
    // Scoped, so the lock is released on every return path.
    explicit MixLock(SoundBackend& backend)
        : backend(backend)
    {
        backend.Lock();
    }
    ~MixLock() { backend.Unlock(); }
    MixLock(const MixLock&) = delete;
    MixLock& operator=(const MixLock&) = delete;

private:
    SoundBackend& backend;
};

} // namespace

SoundSystem::SoundSystem(std::unique_ptr<SoundBackend> backend)
    : backend(std::move(backend))
{
}

SoundSystem::~SoundSystem() { Close(); }

bool SoundSystem::Init(int32_t rate, int32_t channelCount)
{
    // A second Init is refused until Close.
    if (open || rate <= 0 || channelCount < 1)
        return false;
    mixer = std::make_unique<SoundMixer>(uint32_t(channelCount));
    // Only stereo is asked for; Open writes the format actually used into format, which LoadSample
    // then decodes to.
    AudioFormat wanted{rate, 2};
    hasDevice = backend->Open(wanted, format, *mixer);
    if (!hasDevice) {
        // The null back end stays in place after Close, so a later Init opens it again. Init
        // returns true either way; HasDevice tells the cases apart.
        backend = std::make_unique<NullSoundBackend>();
        backend->Open(wanted, format, *mixer);
    }
    open = true;
    return true;
}

SampleId SoundSystem::LoadSample(std::span<const uint8_t> wav, SampleMode mode)
{
    if (!open)
        return NO_SAMPLE;
    std::unique_ptr<SoundSample> sample = DecodeWav(wav, format);
    if (!sample)
        return NO_SAMPLE;
    sample->loop = mode == SampleMode::Loop;
    // Channels point at samples, never into this list, so it may grow while the device mixes.
    samples.push_back(std::move(sample));
    // Ids are list indices, never reused until Close clears the list.
    return SampleId(samples.size() - 1);
}

uint32_t SoundSystem::SampleLength(SampleId sample)
{
    // No check of open is needed: after Close the list is empty, so every id yields 0.
    if (sample < 0 || size_t(sample) >= samples.size())
        return 0;
    return samples[size_t(sample)]->FrameCount();
}

ChannelHandle SoundSystem::Play(SampleId sample)
{
    if (!open || sample < 0 || size_t(sample) >= samples.size())
        return {};
    MixLock hold(*backend);
    return mixer->Play(*samples[size_t(sample)]);
}

void SoundSystem::Stop(ChannelHandle channel)
{
    WithChannel(channel, [](MixChannel& found) { found.Stop(); });
}

void SoundSystem::SetPaused(ChannelHandle channel, bool paused)
{
    WithChannel(channel, [paused](MixChannel& found) { found.SetPaused(paused); });
}

bool SoundSystem::IsPaused(ChannelHandle channel)
{
    bool paused = false;
    WithChannel(channel, [&paused](MixChannel& found) { paused = found.paused; });
    return paused;
}

bool SoundSystem::IsPlaying(ChannelHandle channel)
{
    // The result is only whether the handle still resolves to a channel.
    return WithChannel(channel, [](MixChannel&) { });
}

void SoundSystem::Rewind(ChannelHandle channel)
{
    WithChannel(channel, [](MixChannel& found) { found.Rewind(); });
}

void SoundSystem::SetVolume(ChannelHandle channel, int32_t volume)
{
    // Clamps before narrowing: 300 becomes 255 instead of wrapping to 44, and -5 becomes 0.
    uint8_t level = uint8_t(std::clamp(volume, 0, 255));
    WithChannel(channel, [level](MixChannel& found) { found.volume = level; });
}

bool SoundSystem::WithChannel(ChannelHandle channel, const std::function<void(MixChannel&)>& use)
{
    if (!open)
        return false;
    MixLock hold(*backend);
    MixChannel* found = mixer->Find(channel);
    if (found)
        use(*found);
    return found != nullptr;
}

void SoundSystem::Close()
{
    if (!open)
        return;
    // The back end was handed the mixer in Open, so it is closed before the mixer is freed.
    backend->Close();
    mixer.reset();
    samples.clear();
    open = false;
    hasDevice = false;
}

std::unique_ptr<SoundSystem> CreateSoundOutput() { return std::make_unique<SoundSystem>(std::make_unique<SdlSoundBackend>()); }
