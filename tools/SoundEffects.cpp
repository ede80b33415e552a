/*
 * Synthesizes the game's sound effects from code rather than from recorded files. Each recipe
 * builds a Signal of doubles at SYNTH_RATE from oscillators, noise bursts and filters, then shapes
 * its level with saturation, fades and normalization. Every random source and noise buffer has a
 * fixed seed, so each recipe gives the same samples on every call. SoundEffects pairs the recipes
 * with the game's sound file table by sound id, and RenderSoundEffect turns one into 16-bit mono
 * WAV bytes.
 */
#include "tools/SoundEffects.h"

#include "foundation/WideString.h"
#include "game/SoundManager.h"
#include "tools/WavWriter.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double TWO_PI = 2 * std::numbers::pi;

// Converts a sample index to seconds at SYNTH_RATE.
double Seconds(size_t sample)
{
    return double(sample) / SYNTH_RATE;
}

// One combustion of the single-cylinder engine from `start` (in samples, fractional): a damped
// ring of the exhaust's body and a short burst of noise.
void AddFiring(Signal& out, double start, double amplitude, double bodyHz, double decaySeconds,
               NoiseSource& noise, bool wrap)
{
    // Six decay constants long, where the ring has fallen to e^-6, about 0.25% of its start.
    const size_t length = SamplesIn(decaySeconds * 6);
    const size_t first = size_t(std::ceil(start));
    for (size_t i = 0; i < length; i++) {
        size_t at = first + i;
        if (at >= out.size()) {
            if (!wrap)
                return;
            // With wrap, the tail that runs past the end is added at the start, so a loop's last
            // firing flows into its first.
            at %= out.size();
        }
        // Time is measured from the fractional start, so firings keep sub-sample timing though
        // written from the next whole sample.
        double t = (double(first + i) - start) / SYNTH_RATE;
        double ring = std::sin(TWO_PI * bodyHz * t) * std::exp(-t / decaySeconds);
        double burst = noise.Next() * std::exp(-t / (decaySeconds * 0.35));
        out[at] += amplitude * (0.75 * ring + 0.45 * burst);
    }
}

// A seamless one-second engine loop at a firing rate of whole hertz.
Signal EngineLoop(int firingHz, double bodyHz, double cutoffHz, uint32_t seed)
{
    const size_t length = SamplesIn(1.0);
    Signal out(length, 0.0);
    NoiseSource noise(seed);
    // Uneven combustions, repeating every four firings, give the engine its lope.
    const double pattern[4] = {1.0, 0.78, 0.92, 0.84};
    // Firing k starts at k/firingHz of the loop, so the firings are spaced evenly and the last one
    // ends a full period before the loop repeats.
    for (int k = 0; k < firingHz; k++) {
        double start = double(k) * double(length) / double(firingHz);
        double amplitude = pattern[k % 4] * noise.Between(0.9, 1.0);
        // Example: at 30 Hz the decay is 1/78 ≈ 0.0128 s, so a firing lasts about 0.077 s against
        // a 0.033 s spacing; firings overlap, and the last ones need wrapping.
        AddFiring(out, start, amplitude, bodyHz, 1.0 / (firingHz * 2.6), noise, true);
    }
    // The mechanical hum: harmonics of the firing rate (and the half rate of the crank), all whole
    // cycles per loop.
    for (int h = 1; h <= 12; h++) {
        double phase = noise.Between(0, TWO_PI);
        double gain = 0.22 / std::pow(double(h), 1.1);
        for (size_t i = 0; i < length; i++)
            out[i] += gain * std::sin(TWO_PI * h * firingHz * Seconds(i) + phase);
    }
    double halfPhase = noise.Between(0, TWO_PI);
    for (size_t i = 0; i < length; i++)
        out[i] += 0.12 * std::sin(TWO_PI * (firingHz / 2.0) * Seconds(i) + halfPhase);

    // Normalized to 1 first, so Saturate drives every engine equally hard whatever the firing
    // count summed to.
    Normalize(out, 1.0);
    Saturate(out, 1.6);
    FilterLoop(out, Biquad::LowPass(cutoffHz, 0.8));
    FilterLoop(out, Biquad::HighPass(35, 0.7));
    // The mean is removed before the final level so the loop carries no DC offset.
    RemoveMean(out);
    Normalize(out, 0.42);
    return out;
}

Signal EngineIdle() { return EngineLoop(30, 130, 1700, 0x1E1u); }
Signal EngineLow() { return EngineLoop(44, 160, 2100, 0x2E2u); }
Signal EngineMid() { return EngineLoop(60, 195, 2600, 0x3E3u); }
Signal EngineHigh() { return EngineLoop(78, 235, 3200, 0x4E4u); }

// The engine catching and revving up once: firing rate 32 -> 96 -> 54 Hz.
Signal Start()
{
    const double seconds = 0.85;
    Signal out(SamplesIn(seconds), 0.0);
    NoiseSource noise(0x5747u);
    double phase = 0;
    for (size_t i = 0; i < out.size(); i++) {
        double t = Seconds(i);
        double rise = std::min(t / 0.3, 1.0);
        // Example: at t = 0.15 s rise is 0.5 and the rate is 32 + 64 × 0.25 = 48 Hz; it reaches 96
        // Hz at 0.3 s and falls to 54 Hz by 0.75 s.
        double rate = t < 0.3 ? 32 + 64 * rise * rise : 96 - 42 * std::min((t - 0.3) / 0.45, 1.0);
        phase += rate / SYNTH_RATE;
        // Phase counts firings: each time it passes 1 one firing is added, so their spacing
        // follows the changing rate.
        if (phase >= 1) {
            phase -= 1;
            // Full strength to 0.6 s, then a linear fade to 0 at 0.85 s, the end of the sound.
            double envelope = t < 0.6 ? 1.0 : 1.0 - (t - 0.6) / 0.25;
            // The body tone rises with the rate: at 96 Hz it is 120 + 134.4 = 254.4 Hz.
            AddFiring(out, double(i), envelope * noise.Between(0.85, 1.0), 120 + rate * 1.4, 1.0 / (rate * 2.6),
                      noise, false);
        }
    }
    // The starter's kick.
    Signal kick = WhiteNoise(SamplesIn(0.05), 0x5748u);
    Filter(kick, Biquad::LowPass(700, 0.7));
    Fade(kick, 0.002, 0.04);
    MixInto(out, kick, 0, 1.2, false);

    Saturate(out, 1.5);
    Filter(out, Biquad::LowPass(3000, 0.8));
    Filter(out, Biquad::HighPass(35, 0.7));
    Fade(out, 0.004, 0.12);
    Normalize(out, 0.6);
    return out;
}

// A tyre skidding: band-limited hiss with a wavering squeal.
Signal Tire()
{
    Signal hiss = WhiteNoise(SamplesIn(0.45), 0x71E5u);
    // Copied before filtering, so both bands filter the same noise.
    Signal upper = hiss;
    Filter(hiss, Biquad::BandPass(1100, 2.5));
    Filter(upper, Biquad::BandPass(2400, 5));
    MixInto(hiss, upper, 0, 0.6, false);
    for (size_t i = 0; i < hiss.size(); i++) {
        double t = Seconds(i);
        // The squeal wavers ±45 Hz around 1450 Hz nine times a second.
        double pitch = 1450 + 45 * std::sin(TWO_PI * 9 * t);
        hiss[i] += 0.18 * std::sin(TWO_PI * pitch * t + 0.3 * std::sin(TWO_PI * 3 * t));
        hiss[i] *= std::exp(-t / 0.35);
    }
    Fade(hiss, 0.012, 0.1);
    Normalize(hiss, 0.55);
    return hiss;
}

// A crowd of clappers, thinning out at the end.
Signal Applause()
{
    const double seconds = 2.6;
    Signal out(SamplesIn(seconds), 0.0);
    NoiseSource random(0xA99Au);
    const int clappers = 34;
    uint32_t clapSeed = 0xA9A0u;
    for (int c = 0; c < clappers; c++) {
        double rate = random.Between(3.6, 5.6);
        double centre = random.Between(900, 2600);
        double gain = random.Between(0.35, 1.0);
        // Each clapper stops at its own time between 1.5 s and 2.5 s, which thins the crowd toward
        // the end.
        double stopAt = random.Between(1.5, seconds - 0.1);
        double t = random.Between(0, 0.3);
        while (t < stopAt) {
            // The seed is bumped for each clap, so no two claps share their noise.
            Signal clap = WhiteNoise(SamplesIn(0.03), ++clapSeed);
            for (size_t i = 0; i < clap.size(); i++)
                clap[i] *= std::exp(-Seconds(i) / 0.005);
            Filter(clap, Biquad::BandPass(centre * random.Between(0.9, 1.1), 1.6));
            MixInto(out, clap, SamplesIn(t), gain * random.Between(0.7, 1.0), false);
            // Example: at 4 claps a second the next clap comes 0.25 s later, give or take 15%.
            t += (1.0 / rate) * random.Between(0.85, 1.15);
        }
    }
    Signal murmur = WhiteNoise(out.size(), 0xA99Bu);
    Filter(murmur, Biquad::LowPass(500, 0.7));
    MixInto(out, murmur, 0, 0.15, false);
    Fade(out, 0.15, 0.9);
    Normalize(out, 0.7);
    return out;
}

// Adds a struck metal part: inharmonic partials that die away, higher ones sooner.
void AddClank(Signal& out, size_t at, double gain, double pitch)
{
    const double partials[5] = {1.0, 2.27, 3.31, 4.8, 6.35};
    const double levels[5] = {1.0, 0.7, 0.5, 0.35, 0.25};
    Signal clank(SamplesIn(0.5), 0.0);
    for (int k = 0; k < 5; k++) {
        // Higher partials fade sooner: 0.22 s for the fundamental, 0.22 / 3 ≈ 0.073 s for the
        // fifth.
        double decay = 0.22 / (1 + 0.5 * k);
        for (size_t i = 0; i < clank.size(); i++) {
            double t = Seconds(i);
            clank[i] += levels[k] * std::sin(TWO_PI * pitch * partials[k] * t) * std::exp(-t / decay);
        }
    }
    MixInto(out, clank, at, gain, false);
}

// The bike hitting the ground: a thump, a crack, metal and some rattling parts.
Signal Crash()
{
    Signal out(SamplesIn(1.0), 0.0);
    double phase = 0;
    for (size_t i = 0; i < out.size(); i++) {
        double t = Seconds(i);
        // The thump's pitch glides from 115 Hz at the impact toward 45 Hz, with a 0.08 s time
        // constant.
        phase += (45 + 70 * std::exp(-t / 0.08)) / SYNTH_RATE;
        out[i] += std::sin(TWO_PI * phase) * std::exp(-t / 0.13);
    }
    Signal rumble = WhiteNoise(out.size(), 0xC4A5u);
    Filter(rumble, Biquad::LowPass(1800, 0.7));
    for (size_t i = 0; i < rumble.size(); i++)
        rumble[i] *= std::exp(-Seconds(i) / 0.09);
    MixInto(out, rumble, 0, 1.1, false);
    Signal crack = WhiteNoise(SamplesIn(0.1), 0xC4A6u);
    for (size_t i = 0; i < crack.size(); i++)
        crack[i] *= std::exp(-Seconds(i) / 0.015);
    MixInto(out, crack, 0, 0.6, false);

    AddClank(out, 0, 0.35, 523);
    // A second, higher clank 0.21 s after the first.
    AddClank(out, SamplesIn(0.21), 0.22, 611);
    NoiseSource random(0xC4A7u);
    for (int k = 0; k < 7; k++) {
        Signal rattle = WhiteNoise(SamplesIn(0.012), 0xC4B0u + uint32_t(k));
        Filter(rattle, Biquad::BandPass(random.Between(2000, 3800), 3));
        Fade(rattle, 0.001, 0.008);
        // Seven short rattles land between 0.25 s and 0.6 s, each in its own band.
        MixInto(out, rattle, SamplesIn(random.Between(0.25, 0.6)), random.Between(0.25, 0.5), false);
    }
    Saturate(out, 1.3);
    Filter(out, Biquad::HighPass(30, 0.7));
    Fade(out, 0.001, 0.2);
    Normalize(out, 0.8);
    return out;
}

// A coil spring taking a blow: a clunk and a wobbling boing.
Signal Spring(double seconds, double baseHz, double wobbleHz, uint32_t seed)
{
    Signal out(SamplesIn(seconds), 0.0);
    double phase = 0;
    for (size_t i = 0; i < out.size(); i++) {
        double t = Seconds(i);
        // The pitch starts at 0.65 × baseHz and settles to baseHz within a few 0.04 s constants,
        // plus a ±10% wobble that dies out; SpringShort starts at 169 Hz.
        double pitch = baseHz * (1 - 0.35 * std::exp(-t / 0.04)) +
                       baseHz * 0.1 * std::sin(TWO_PI * wobbleHz * t) * std::exp(-t / 0.15);
        // Phase is accumulated so the changing pitch glides without jumps.
        phase += pitch / SYNTH_RATE;
        double tone = std::sin(TWO_PI * phase) + 0.3 * std::sin(2 * TWO_PI * phase);
        // The tone decays with a time constant of 30% of the duration.
        out[i] += tone * std::exp(-t / (seconds * 0.3));
    }
    Signal clunk = WhiteNoise(SamplesIn(0.03), seed);
    Filter(clunk, Biquad::LowPass(900, 0.8));
    Fade(clunk, 0.001, 0.025);
    MixInto(out, clunk, 0, 1.5, false);
    Fade(out, 0.003, 0.05);
    Normalize(out, 0.55);
    return out;
}

Signal SpringShort() { return Spring(0.35, 260, 18, 0x5A1u); }
Signal SpringLong() { return Spring(0.5, 170, 12, 0x5A2u); }

// A soft click for menu buttons.
Signal Button()
{
    Signal out(SamplesIn(0.07), 0.0);
    for (size_t i = 0; i < out.size(); i++) {
        double t = Seconds(i);
        // A 1320 Hz tone with its octave, dying with a 16 ms time constant.
        out[i] = (std::sin(TWO_PI * 1320 * t) + 0.3 * std::sin(TWO_PI * 2640 * t)) * std::exp(-t / 0.016);
    }
    Signal tick = WhiteNoise(SamplesIn(0.002), 0xB077u);
    MixInto(out, tick, 0, 0.5, false);
    Fade(out, 0.001, 0.01);
    Normalize(out, 0.5);
    return out;
}

// A whoosh for menu pages sliding: noise through a band that sweeps up.
Signal MenuSlide()
{
    const double seconds = 0.3;
    Signal noise = WhiteNoise(SamplesIn(seconds), 0x511Du);
    Signal out(noise.size(), 0.0);
    Biquad band = Biquad::BandPass(500, 2.5);
    for (size_t i = 0; i < noise.size(); i++) {
        double t = Seconds(i);
        // Retuned only every 32 samples, which saves work while the band sweeps smoothly enough.
        if (i % 32 == 0)
            band.Retune(Biquad::BandPass(500 * std::exp(std::log(5.0) * t / seconds), 2.5));
        // The sin² shape is zero at both ends, so the whoosh needs no separate fade.
        double shape = std::sin(std::numbers::pi * t / seconds);
        out[i] = band.Process(noise[i]) * shape * shape;
    }
    Normalize(out, 0.5);
    return out;
}

} // namespace

const std::vector<SoundEffect>& SoundEffects()
{
    // Built once on first use; the entries hold recipe pointers, so no audio is rendered until
    // RenderSoundEffect is called.
    static const std::vector<SoundEffect> effects = [] {
        // By sound id.
        Signal (*const recipes[SOUND_COUNT])() = {MenuSlide, Button, EngineIdle, EngineLow, EngineMid, EngineHigh,
                                                  Start, Tire, Applause, Crash, SpringShort, SpringLong};
        std::vector<SoundEffect> list;
        for (uint32_t id = 0; id < SOUND_COUNT; id++)
            list.push_back({WideString(SOUND_FILES[id].path).ToUtf8(), SOUND_FILES[id].loops, recipes[id]});
        return list;
    }();
    return effects;
}

std::vector<uint8_t> RenderSoundEffect(const SoundEffect& effect)
{
    // The recipe is run afresh for each call, converted to 16-bit PCM and written as a mono WAV at
    // SOUND_EFFECT_RATE.
    return EncodeWav(ToPcm16(effect.make()), SOUND_EFFECT_RATE, 1);
}
