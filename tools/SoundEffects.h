#pragma once
// The recipes of the game's twelve sound effects, in sound-id order, and their WAV files
// (mono, 16-bit, SOUND_EFFECT_RATE, which is the output rate, so nothing is resampled and the
// engine loops stay seamless).
#include "tools/Synth.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t SOUND_EFFECT_RATE = SYNTH_RATE;

struct SoundEffect {
    std::string path; // in the program folder, '\' between components
    bool loops;       // played as a loop: its end leads seamlessly into its start
    Signal (*make)();
};

// The twelve effects by sound id, with the game's files and loops.
const std::vector<SoundEffect>& SoundEffects();
// The WAV file of one effect.
std::vector<uint8_t> RenderSoundEffect(const SoundEffect& effect);
