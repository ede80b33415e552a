/*
 * Plays the game's sound effects through a SoundOutput, one slot per sound id. Init starts the
 * output, reads each effect's file whole through the context's file system, and loads it as a
 * looping or one-shot sample in that id's slot. Play, Stop, Pause, IsPaused and IsBusy find the
 * slot by id and act on the channel it last played on. Until Init succeeds, and after Shutdown,
 * there are no slots, so every request finds nothing.
 */
#include "game/SoundManager.h"

#include "foundation/FileComplaint.h"
#include "foundation/Saturate.h"
#include "foundation/StreamReader.h"
#include "foundation/VirtualFileSystem.h"
#include "game/AppContext.h"
#include "game/UserProfile.h"
#include "platform/SoundSystem.h"

#include <optional>
#include <vector>

namespace {

constexpr int32_t MIX_RATE = 48000;
constexpr int32_t MIX_CHANNELS = 32;

// The whole file at a path of the program's file tree; nothing, with why in why, when it cannot
// be opened or read whole or is too large to be a sound.
std::optional<std::vector<uint8_t>> ReadSoundFile(const char16_t* path, Reason& why)
{
    VirtualFileSystem* fileSystem = *AppContext::Instance()->fileSystem;
    // Set before opening, so that a missing file system or root still reports the file as not
    // there; OpenRead may replace it.
    why = Reason::NotThere;
    StreamReader* reader = fileSystem && fileSystem->GetRoot() ? fileSystem->GetRoot()->OpenRead(WideString(path), &why) : nullptr;
    if (!reader)
        return std::nullopt;
    std::optional<std::vector<uint8_t>> bytes;
    int64_t size = reader->GetSize();
    // A negative size is a short read and one above MAX_WAV_BYTES is too large; the empty Reason()
    // means the size is usable and the read goes ahead.
    why = size < 0 ? Reason::ShortRead : uint64_t(size) > MAX_WAV_BYTES ? Reason::TooLarge : Reason();
    if (!why) {
        std::vector<uint8_t> buffer(size_t(size), 0);
        // Only a read that returns every byte keeps the buffer; a partial read gives nothing and
        // reports a short read.
        if (reader->Read(buffer.data(), uint32_t(size)) == int32_t(size))
            bytes = std::move(buffer);
        else
            why = Reason::ShortRead;
    }
    // Reached on every path once the reader is open, so it is freed whether or not the read
    // succeeded.
    DeleteStreamReader(reader);
    return bytes;
}

// The context's volume under the profile's rule, as a channel volume (truncated).
int32_t ChannelVolume() { return SaturateToInt32(double(UserProfile::ClampVolume(AppContext::Instance()->volume)) * 255.0); }

} // namespace

SoundManager::SoundManager()
    : output(CreateSoundOutput())
{
}

SoundManager::SoundManager(std::unique_ptr<SoundOutput> output)
    : output(std::move(output))
{
}

SoundManager::~SoundManager() { Shutdown(); }

bool SoundManager::Init()
{
    // A second Init keeps the loaded slots and does not start the output again.
    if (slots)
        return true;
    if (!output->Init(MIX_RATE, MIX_CHANNELS))
        return false;
    // Slots are made only after the output starts, so a failed start leaves every request ignored.
    slots = std::make_unique<std::array<Slot, SOUND_COUNT>>();
    for (uint32_t id = 0; id < SOUND_COUNT; id++) {
        Reason why;
        std::optional<std::vector<uint8_t>> bytes = ReadSoundFile(SOUND_FILES[id].path, why);
        // An unreadable file is reported and its slot keeps NO_SAMPLE; the other effects still
        // load and Init still returns true.
        if (!bytes) {
            TellFileProblem("sound", SOUND_FILES[id].path, "cannot be read", why);
            continue;
        }
        Slot& slot = (*slots)[id];
        slot.sample = output->LoadSample(*bytes, SOUND_FILES[id].loops ? SampleMode::Loop : SampleMode::Once);
        if (slot.sample == NO_SAMPLE)
            TellFileProblem("sound", SOUND_FILES[id].path, "cannot be read", Reason::NotASound);
        output->SampleLength(slot.sample);
    }
    return true;
}

void SoundManager::Shutdown()
{
    if (!slots)
        return;
    // The output closes before the slots go, and afterwards Find returns null for every id.
    output->Close();
    slots.reset();
}

SoundManager::Slot* SoundManager::Find(uint32_t id)
{
    if (!slots || id >= SOUND_COUNT)
        return nullptr;
    return &(*slots)[id];
}

int SoundManager::Play(uint32_t id, bool rewind, bool fresh)
{
    Slot* slot = Find(id);
    if (!slot)
        return 0;
    // A fresh request always starts another play of the sample and stores its channel; a paused
    // play is stopped first.
    if (fresh) {
        if (IsPaused(id))
            Stop(id);
        slot->channel = output->Play(slot->sample);
        return 1;
    }
    // Without fresh: an effect that is idle starts, a paused one resumes (from the start with
    // rewind), and a playing one restarts only with rewind.
    if (!IsBusy(id)) {
        slot->channel = output->Play(slot->sample);
    } else if (IsPaused(id)) {
        if (rewind)
            output->Rewind(slot->channel);
        output->SetPaused(slot->channel, false);
    } else {
        // It plays: restart it, or let it go on untouched.
        if (!rewind)
            return 1;
        output->Rewind(slot->channel);
    }
    // The volume is applied on each path that reaches here; for example, a context volume of 0.5
    // gives 127.5, truncated to 127, and 1.0 gives 255.
    output->SetVolume(slot->channel, ChannelVolume());
    return 1;
}

void SoundManager::Stop(uint32_t id)
{
    if (Slot* slot = Find(id))
        output->Stop(slot->channel);
}

void SoundManager::Pause(uint32_t id)
{
    if (Slot* slot = Find(id))
        output->SetPaused(slot->channel, true);
}

bool SoundManager::IsPaused(uint32_t id)
{
    Slot* slot = Find(id);
    return slot && output->IsPaused(slot->channel);
}

bool SoundManager::IsBusy(uint32_t id)
{
    Slot* slot = Find(id);
    // With no slot this reports busy, so an unknown id or a manager without slots never looks
    // idle.
    return !slot || output->IsPlaying(slot->channel);
}
