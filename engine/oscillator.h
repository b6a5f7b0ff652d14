// Complex oscillator and frequency shift of complex sample blocks.
#pragma once

#include "engine/iq.h"

#include <memory>

namespace engine {

// 2*pi in double precision, the constant the oscillator and its phase use.
constexpr double kTwoPi = 6.283185307179586;

// Writes `count` values of the oscillator magnitude * exp(j*(phase + 2*pi*freq*k)),
// k = 0 .. count-1, and advances `phase` to the phase of value `count`, reduced
// into [0, 2*pi) and held in single precision between calls.
// The values come from the double-precision recurrence v[k] = 2*cos(w)*v[k-1] - v[k-2]
// (w = 2*pi*freq) started from the cosine and sine of phase and phase + w, each
// value rounded to single precision only when stored.
// Refuses, writing nothing and leaving `phase` as it is, when magnitude <= 0,
// freq is outside [0, 1), phase is outside [0, 2*pi), count < 1 or dst is null;
// gives false then.
bool generateTone(cf32 *dst, int count, float magnitude, float freq, float &phase);

// samples[k] *= factors[k] for k < count, each product, difference and sum
// rounded to single precision (the engine is built without fused multiply-add).
void multiplyComplex(cf32 *samples, const cf32 *factors, int count);

// The relative frequency freq / sampleRate in cycles per sample, reduced by its
// integer part (a whole number of cycles per sample does not change the
// samples): the remainder and sampleRate, each converted to single precision,
// divided in single precision. sampleRate must be at least 1. The result lies
// in (-1, 1): when the division would give +-1.0 (operands above 2^24 within
// a rounding step of each other) one more whole cycle is taken off.
float relativeFrequency(int freq, int sampleRate);

// Moves the spectrum of a run of blocks down by r cycles per sample: sample K
// of the run, counted over all blocks, becomes x[K] * exp(-j*2*pi*r*K). The
// oscillator's phase runs on from block to block: each block's oscillator is
// generateTone's from the phase the block before left.
//
// While one block is worked on, the oscillators of the next blocks are
// generated ahead on worker threads, on the assumption that blocks are full
// (maxSamples); a block that starts at another phase than assumed has its
// oscillator generated when it comes. Each value is the same either way. The
// blocks ahead take at most 16 MiB; with larger blocks nothing is generated
// ahead.
class FrequencyShifter
{
public:
    // r in (-1, 1); blocks of up to maxSamples samples.
    FrequencyShifter(float r, int maxSamples);
    ~FrequencyShifter();
    FrequencyShifter(const FrequencyShifter &) = delete;
    FrequencyShifter &operator=(const FrequencyShifter &) = delete;

    // Shifts the first `count` samples (count <= maxSamples) in place.
    void shift(cf32 *samples, int count);
    // The same on `count` IQ samples as read from a file, in place: for each
    // sample exactly int16ToFloat, shift and truncateToInt16 in turn, done in
    // the processor's registers without a float block.
    void shiftIq(void *bytes, int count);

    float phase() const { return phase_; }

private:
    struct Lookahead;
    // The oscillator of the next block of `count` samples; advances the phase.
    const cf32 *oscillator(int count);

    float r_;
    int maxSamples_;
    float phase_ = 0.0f;
    std::unique_ptr<Lookahead> ahead_;
};

} // namespace engine
