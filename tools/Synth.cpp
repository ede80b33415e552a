/*
 * Implements the synthesis helpers as plain functions over Signal vectors, plus two small stateful
 * classes, NoiseSource and Biquad. Filter and FilterLoop take the Biquad by value and reset that
 * copy, so they never change a caller's filter or its history. Retune is how a filter moves while
 * keeping its history.
 */
#include "tools/Synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

size_t SamplesIn(double seconds)
{
    // Zero or negative durations give no samples; 0.01 s gives 480 samples at 48000 Hz.
    return seconds <= 0 ? 0 : size_t(std::lround(seconds * SYNTH_RATE));
}

double NoiseSource::Next()
{
    // The 13/17/5 xorshift steps turn a nonzero state into another nonzero state, which is why the
    // constructor replaces a zero seed.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // A state of 1..2^32-1 divided by 2^31 lies in (0, 2), so the result lies in (-1, 1).
    return double(state) / 2147483648.0 - 1.0;
}

double NoiseSource::Between(double lo, double hi)
{
    return lo + (hi - lo) * (Next() + 1.0) * 0.5;
}

Biquad Biquad::FromCoefficients(double b0, double b1, double b2, double a0, double a1, double a2)
{
    Biquad f;
    // Dividing everything by a0 lets Process leave out the a0 term.
    f.b0 = b0 / a0;
    f.b1 = b1 / a0;
    f.b2 = b2 / a0;
    f.a1 = a1 / a0;
    f.a2 = a2 / a0;
    return f;
}

Biquad Biquad::LowPass(double hz, double q)
{
    // The cutoff as an angle per sample: 1000 Hz gives about 0.131 rad.
    double w = 2 * std::numbers::pi * hz / SYNTH_RATE;
    double alpha = std::sin(w) / (2 * q);
    double c = std::cos(w);
    return FromCoefficients((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

Biquad Biquad::HighPass(double hz, double q)
{
    double w = 2 * std::numbers::pi * hz / SYNTH_RATE;
    double alpha = std::sin(w) / (2 * q);
    double c = std::cos(w);
    return FromCoefficients((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

Biquad Biquad::BandPass(double hz, double q)
{
    double w = 2 * std::numbers::pi * hz / SYNTH_RATE;
    double alpha = std::sin(w) / (2 * q);
    double c = std::cos(w);
    return FromCoefficients(alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha);
}

void Biquad::Retune(const Biquad& other)
{
    b0 = other.b0;
    b1 = other.b1;
    b2 = other.b2;
    a1 = other.a1;
    a2 = other.a2;
}

double Biquad::Process(double x)
{
    double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

void Filter(Signal& signal, Biquad filter)
{
    filter.Reset();
    for (double& v : signal)
        v = filter.Process(v);
}

void FilterLoop(Signal& signal, Biquad filter)
{
    filter.Reset();
    // The first pass only leaves the filter in the state the loop's end produces; its output is
    // thrown away.
    for (double v : signal)
        filter.Process(v);
    for (double& v : signal)
        v = filter.Process(v);
}

Signal WhiteNoise(size_t length, uint32_t seed)
{
    NoiseSource noise(seed);
    Signal out(length);
    for (double& v : out)
        v = noise.Next();
    return out;
}

void MixInto(Signal& dst, const Signal& src, size_t offset, double gain, bool wrap)
{
    if (dst.empty())
        return;
    for (size_t i = 0; i < src.size(); i++) {
        size_t at = offset + i;
        if (at >= dst.size()) {
            if (!wrap)
                return;
            // With wrap the index goes round: a dst of 100 samples, an offset of 90 and a src of
            // 20 samples put src[10] at dst[0].
            at %= dst.size();
        }
        dst[at] += src[i] * gain;
    }
}

void Fade(Signal& signal, double inSeconds, double outSeconds)
{
    // Both lengths are capped at the signal's length. Where the fades overlap, the middle samples
    // get both factors.
    size_t in = std::min(SamplesIn(inSeconds), signal.size());
    size_t out = std::min(SamplesIn(outSeconds), signal.size());
    for (size_t i = 0; i < in; i++)
        signal[i] *= double(i) / double(in);
    for (size_t i = 0; i < out; i++)
        signal[signal.size() - 1 - i] *= double(i) / double(out);
}

void Normalize(Signal& signal, double peak)
{
    double top = 0;
    for (double v : signal)
        top = std::max(top, std::fabs(v));
    if (top == 0)
        return;
    for (double& v : signal)
        v *= peak / top;
}

void Saturate(Signal& signal, double drive)
{
    // Dividing by tanh(drive) maps an input of 1 to exactly 1.
    double scale = 1.0 / std::tanh(drive);
    for (double& v : signal)
        v = std::tanh(drive * v) * scale;
}

void RemoveMean(Signal& signal)
{
    if (signal.empty())
        return;
    double sum = 0;
    for (double v : signal)
        sum += v;
    double mean = sum / double(signal.size());
    for (double& v : signal)
        v -= mean;
}

std::vector<int16_t> ToPcm16(const Signal& signal)
{
    std::vector<int16_t> out(signal.size());
    for (size_t i = 0; i < signal.size(); i++) {
        double v = std::round(signal[i] * 32767.0);
        // NaN becomes silence; the clamp catches values beyond ±1.
        if (std::isnan(v))
            v = 0;
        out[i] = int16_t(std::clamp(v, -32768.0, 32767.0));
    }
    return out;
}
