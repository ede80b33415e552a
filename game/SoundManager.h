#pragma once
// The game's twelve sound effects, loaded from "music" at start-up and played by sound id. An
// effect never plays twice at once: asking again for one that plays restarts it (rewind) or
// leaves it alone. Every caller checks the options gameSound or menuSounds itself.
#include "platform/SoundOutput.h"

#include <array>
#include <cstdint>
#include <memory>

enum SoundId : uint32_t {
    SOUND_MENU_SLIDE = 0,
    SOUND_BUTTON = 1,
    SOUND_ENGINE_1 = 2,
    SOUND_ENGINE_2 = 3,
    SOUND_ENGINE_3 = 4,
    SOUND_ENGINE_4 = 5,
    SOUND_START = 6,
    SOUND_TIRE = 7,
    SOUND_APPLAUSE = 8,
    SOUND_CRASH = 9,
    SOUND_SPRING_1 = 10,
    SOUND_SPRING_2 = 11,
};
constexpr uint32_t SOUND_COUNT = 12;

// An effect's file in the program folder and whether it plays as a loop.
struct SoundFile {
    const char16_t* path; // '\' between components
    bool loops;
};

// The effects' files, by sound id.
inline constexpr SoundFile SOUND_FILES[SOUND_COUNT] = {
    {u"music\\MenuSlide.wav", false},
    {u"music\\Button.wav", false},
    {u"music\\E1.wav", true},
    {u"music\\E2.wav", true},
    {u"music\\E3.wav", true},
    {u"music\\E4.wav", true},
    {u"music\\start.wav", false},
    {u"music\\Tire.wav", false},
    {u"music\\Applause.wav", false},
    {u"music\\Crash.wav", false},
    {u"music\\spring1.wav", false},
    {u"music\\spring2.wav", false},
};

class SoundManager {
public:
    // Plays through the game's own sound output.
    SoundManager();
    // Plays through the given output.
    explicit SoundManager(std::unique_ptr<SoundOutput> output);
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // Starts output at 48 kHz with 32 channels and loads every effect from the context's file
    // system; false (and no slots: every request is ignored) when output does not start.
    bool Init();
    // Closes output and frees the slots.
    void Shutdown();
    // Starts, resumes or restarts an effect at the context's volume; 0 without slots or for an
    // unknown id, else 1.
    int Play(uint32_t id, bool rewind, bool fresh);
    // Stops the effect.
    void Stop(uint32_t id);
    // Pauses the effect where it is.
    void Pause(uint32_t id);
    // True while the effect is paused.
    bool IsPaused(uint32_t id);
    // True while the effect plays or is paused; also true without slots or for an unknown id.
    bool IsBusy(uint32_t id);

private:
    struct Slot {
        ChannelHandle channel;       // of the last playing; stale once the effect ended
        SampleId sample = NO_SAMPLE; // none when the file was missing or unreadable
    };

    Slot* Find(uint32_t id);

    std::unique_ptr<SoundOutput> output;
    std::unique_ptr<std::array<Slot, SOUND_COUNT>> slots;
};
