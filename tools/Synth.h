#pragma once
// Building blocks for the synthesised sound effects: seeded noise, filters, envelopes, mixing and
// the conversion to 16-bit samples. Signals are mono, at SYNTH_RATE, as doubles in about -1..1.
// Everything is deterministic: the same recipe gives the same samples on every run.
//
// Loops are built circularly: whatever runs past the end of a looped signal is added back at its
// start, and filters run over a loop twice so that their state at the start is the state the end
// leaves. The last sample then leads into the first as smoothly as any two neighbours.
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int32_t SYNTH_RATE = 48000;

using Signal = std::vector<double>;

// Samples in a duration, rounded to the nearest.
size_t SamplesIn(double seconds);

// Uniform white noise in -1..1 from a 32-bit xorshift generator.
class NoiseSource {
public:
    explicit NoiseSource(uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
    // The next noise value.
    double Next();
    // A value in lo..hi.
    double Between(double lo, double hi);

private:
    uint32_t state;
};

// A second-order filter section (the common biquad forms), one sample at a time.
class Biquad {
public:
    // Passes frequencies below hz.
    static Biquad LowPass(double hz, double q);
    // Passes frequencies above hz.
    static Biquad HighPass(double hz, double q);
    // Passes a band around hz (peak gain 1).
    static Biquad BandPass(double hz, double q);

    // Filters one sample.
    double Process(double x);
    // Takes other's coefficients and keeps this filter's history (for a filter that moves).
    void Retune(const Biquad& other);
    // Forgets the filter's history.
    void Reset() { x1 = x2 = y1 = y2 = 0; }

private:
    static Biquad FromCoefficients(double b0, double b1, double b2, double a0, double a1, double a2);

    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

// Filters a one-shot signal from silence.
void Filter(Signal& signal, Biquad filter);
// Filters a loop: one pass to settle the filter on the loop, a second one that is kept.
void FilterLoop(Signal& signal, Biquad filter);

// Noise of the given length, white.
Signal WhiteNoise(size_t length, uint32_t seed);

// Adds src × gain into dst from offset on; with wrap, what passes the end goes on at the start,
// else it is dropped.
void MixInto(Signal& dst, const Signal& src, size_t offset, double gain, bool wrap);
// Multiplies by a linear fade from 0 over the first seconds and to 0 over the last seconds.
void Fade(Signal& signal, double inSeconds, double outSeconds);
// Scales the signal so that its largest magnitude is peak (a silent signal stays silent).
void Normalize(Signal& signal, double peak);
// Soft saturation: tanh(drive × x) / tanh(drive).
void Saturate(Signal& signal, double drive);
// Removes the mean, so a loop carries no offset.
void RemoveMean(Signal& signal);

// Rounds to 16-bit samples, clamping at full scale.
std::vector<int16_t> ToPcm16(const Signal& signal);
