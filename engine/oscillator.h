// Complex oscillator and frequency shift of complex sample blocks.
#pragma once

#include "engine/iq.h"
#include "engine/tasks.h"

#include <cstddef>

namespace engine {

// 2*pi in double precision, the constant the oscillator and its phase use.
constexpr double kTwoPi = 6.283185307179586;

// Writes `count` values of the oscillator magnitude * exp(j*(phase + 2*pi*freq*k)),
// k = 0 .. count-1 (ToneGenerator's), and advances `phase` to the phase of
// value `count`, reduced into [0, 2*pi) and held in single precision between
// calls.
// Refuses, writing nothing and leaving `phase` as it is, when magnitude <= 0,
// freq is outside [0, 1), phase is outside [0, 2*pi), count < 1 or dst is null;
// gives false then.
bool generateTone(cf32 *dst, int count, float magnitude, float freq, float &phase);

// The values of generateTone, a run at a time: the recurrence
// v[k] = 2*cos(w)*v[k-1] - v[k-2] (w = 2*pi*freq) in double precision, started
// from the cosine and sine of phase and phase + w, each value rounded to
// single precision only when stored. Its state goes on from one run to the
// next, so runs of any lengths give, bit for bit, the values one call of
// generateTone gives from the same phase. For arguments generateTone accepts.
class ToneGenerator
{
public:
    ToneGenerator(float magnitude, float freq, float phase);

    // Writes the next `count` values.
    void generate(cf32 *dst, int count);

private:
    double c_;   // 2*cos(w)
    double re0_; // the next value
    double im0_;
    double re1_; // the one after it
    double im1_;
};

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
// generateTone's from the phase the block before left (its conjugate for
// r > 0). Each block's oscillator is made a run at a time and used at once,
// while the run is in the processor's cache.
class FrequencyShifter
{
public:
    // r in (-1, 1); the job's blocks hold blockSamples samples, the last
    // possibly fewer. startIq's blocks go to `threads` threads (0:
    // taskThreadCount(0), tasks.h).
    FrequencyShifter(float r, int blockSamples, int threads = 0);
    FrequencyShifter(const FrequencyShifter &) = delete;
    FrequencyShifter &operator=(const FrequencyShifter &) = delete;

    // Shifts the next block, `count` samples (count <= blockSamples), in
    // place on the calling thread.
    void shift(cf32 *samples, int count);
    // The same on `count` IQ samples as read from a file, in place: for each
    // sample exactly int16ToFloat, shift and truncateToInt16 in turn, done in
    // the processor's registers without a float block.
    void shiftIq(void *bytes, int count);
    // The next blocks, one after another in `samples` IQ samples (the last
    // possibly shorter), each shifted as shiftIq shifts it; started: the
    // blocks' phases follow here at once, the blocks go to the threads, a few
    // small ones or one large one per task added to `pending`, and the bytes
    // hold the shifted samples once pending.wait() has returned; until then
    // they must stay, untouched. Calls go in stream order and may be pending
    // several at once on distinct buffers. The destructor waits for the
    // blocks still queued.
    void startIq(void *bytes, std::ptrdiff_t samples, TaskGroup &pending);

    // The phase the next block starts at.
    float phase() const { return phase_; }

private:
    float r_;
    int blockSamples_;
    float phase_ = 0.0f;
    TaskThreads threads_;
};

} // namespace engine
