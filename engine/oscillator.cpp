#include "engine/oscillator.h"

#include "engine/simd.h"
#include "engine/tasks.h"
#include "engine/variants.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Written so that NaN arguments are refused as well.
bool toneAccepts(int count, float magnitude, float freq, float phase)
{
    return magnitude > 0.0f && freq >= 0.0f && freq < 1.0f && phase >= 0.0f && double(phase) < kTwoPi
           && count >= 1;
}

// The phase a tone of `count` values leaves for the next call: the phase of
// value `count`, reduced into [0, 2*pi) before it is rounded to single
// precision; a rounding that lands on 2*pi gives 0.
float phaseAfter(int count, float freq, float phase)
{
    double s = (double(count) * kTwoPi) * double(freq) + double(phase);
    s = s - std::floor(s * 0.15915494309189535) * kTwoPi;
    const float next = float(s);
    return (next < 0.0f || double(next) >= kTwoPi) ? 0.0f : next;
}

} // namespace

bool generateTone(cf32 *dst, int count, float magnitude, float freq, float &phase)
{
    if (!toneAccepts(count, magnitude, freq, phase) || !dst)
        return false;
    ToneGenerator(magnitude, freq, phase).generate(dst, count);
    phase = phaseAfter(count, freq, phase);
    return true;
}

ToneGenerator::ToneGenerator(float magnitude, float freq, float phase)
{
    const double m = magnitude;
    const double phi = phase;
    const double w = kTwoPi * double(freq);
    c_ = 2.0 * std::cos(w);
    re0_ = m * std::cos(phi);
    im0_ = m * std::sin(phi);
    re1_ = m * std::cos(phi + w);
    im1_ = m * std::sin(phi + w);
}

void ToneGenerator::generate(cf32 *dst, int count)
{
    const double c = c_;
    double re0 = re0_;
    double im0 = im0_;
    double re1 = re1_;
    double im1 = im1_;
    for (int k = 0; k < count; ++k) {
        dst[k] = {float(re0), float(im0)};
        const double re = c * re1 - re0;
        const double im = c * im1 - im0;
        re0 = re1;
        im0 = im1;
        re1 = re;
        im1 = im;
    }
    re0_ = re0;
    im0_ = im0;
    re1_ = re1;
    im1_ = im1;
}

void multiplyComplex(cf32 *samples, const cf32 *factors, int count)
{
    for (int k = 0; k < count; ++k) {
        const cf32 x = samples[k];
        const cf32 t = factors[k];
        samples[k].re = t.re * x.re - t.im * x.im;
        samples[k].im = t.re * x.im + t.im * x.re;
    }
}

float relativeFrequency(int freq, int sampleRate)
{
    // The whole cycles come off exactly in integers; the remainder and the
    // rate are then each rounded to single precision and divided in single
    // precision (operands above 2^24 lose their low bits before the division).
    const int rest = freq % sampleRate;
    const float rate = float(sampleRate);
    const float r = float(rest) / rate;
    if (r < 1.0f && r > -1.0f)
        return r;
    // Within a rounding step of a whole cycle: one more cycle off, again in
    // integers, so that the small remainder keeps its full precision.
    const int near = rest > 0 ? rest - sampleRate : rest + sampleRate;
    return float(near) / rate;
}

namespace {

// ---- the mix of IQ bytes with an oscillator

void mixIqPlain(void *bytes, const cf32 *factors, std::ptrdiff_t samples)
{
    inFloatRuns(
        static_cast<unsigned char *>(bytes), 2 * samples,
        [factors](float *values, std::ptrdiff_t first, std::ptrdiff_t n) {
            multiplyComplex(reinterpret_cast<cf32 *>(values), factors + first / 2, int(n / 2));
        },
        floatToInt16TruncatePlain);
}

// multiplyComplex between the two conversions, on four samples: with the
// factor's real part doubled into both lanes of a sample and its imaginary
// part likewise, and the sample's halves swapped, one multiply gives
// (t.re * x.re, t.re * x.im), another (t.im * x.im, t.im * x.re), and the
// alternating subtract/add the product's two parts, each step rounded as in
// the plain loop.
QX_AVX2 inline __m256i mixFour(const unsigned char *bytes, const cf32 *factors)
{
    const __m256 x = avx2::loadInt16(bytes);
    const __m256 t = _mm256_loadu_ps(&factors->re);
    const __m256 a = _mm256_mul_ps(_mm256_moveldup_ps(t), x);
    const __m256 b = _mm256_mul_ps(_mm256_movehdup_ps(t), _mm256_permute_ps(x, 0xB1));
    // Finite and far below 2^31: |x| <= 32768 and the oscillator stays near
    // the unit circle.
    return avx2::truncateBounded(_mm256_addsub_ps(a, b));
}

// Eight samples at a time.
QX_AVX2 void mixIqAvx2(void *bytes, const cf32 *factors, std::ptrdiff_t samples)
{
    auto *p = static_cast<unsigned char *>(bytes);
    std::ptrdiff_t k = 0;
    for (; k + 8 <= samples; k += 8) {
        unsigned char *at = p + kSampleBytes * k;
        avx2::storeInt16(at, mixFour(at, factors + k), mixFour(at + 16, factors + k + 4));
    }
    mixIqPlain(p + kSampleBytes * k, factors + k, samples - k);
}

} // namespace

const Variants<MixIqFn> &mixIqVariants()
{
    static const Variants<MixIqFn> variants{"mixIq", {{"plain", mixIqPlain, 0}, {"avx2", mixIqAvx2, kAvx2}}};
    return variants;
}

namespace {

// ---- the shift, block by block

// The frequency of the tone whose values, conjugated for r > 0, are the
// factors exp(-j*2*pi*r*k): r for r > 0, otherwise -r (r = 0 gives -0.0,
// which the generator takes as 0).
float toneFrequency(float r)
{
    return r > 0.0f ? r : -r;
}

// Shifts one block of `count` samples whose factors start at `phase`, a run
// at a time: apply(at, factors, n) multiplies samples [at, at + n) by the
// factors, which are made just before, so that they are still in the
// processor's cache. The factors are those of the tone at toneFrequency(r),
// conjugated for r > 0; zeros where the generator refuses.
template <class Apply>
void shiftBlock(int count, float r, float phase, Apply apply)
{
    constexpr int kRun = 2048;
    alignas(64) cf32 factors[kRun];
    const float freq = toneFrequency(r);
    const bool accepted = toneAccepts(count, 1.0f, freq, phase);
    ToneGenerator tone(1.0f, freq, phase);
    if (!accepted)
        std::fill(factors, factors + kRun, cf32{0.0f, 0.0f});
    for (int at = 0; at < count; at += kRun) {
        const int n = std::min(kRun, count - at);
        if (accepted) {
            tone.generate(factors, n);
            if (r > 0.0f)
                invertBlock(factors, n);
        }
        apply(at, factors, n);
    }
}

// The phase the next block starts at after a block of `count` samples
// (unchanged where the generator refuses).
float phaseAfterFactors(int count, float r, float phase)
{
    const float freq = toneFrequency(r);
    return toneAccepts(count, 1.0f, freq, phase) ? phaseAfter(count, freq, phase) : phase;
}

// Calls block(at, count, phase) for each block of `samples`, in order: blocks
// of blockSamples from `at` 0 on, the last possibly shorter, each with the
// phase its factors start at. Gives the phase after the last.
template <class Block>
float forEachBlock(std::ptrdiff_t samples, int blockSamples, float r, float phase, Block block)
{
    for (std::ptrdiff_t at = 0; at < samples; at += blockSamples) {
        const int count = int(std::min<std::ptrdiff_t>(blockSamples, samples - at));
        block(at, count, phase);
        phase = phaseAfterFactors(count, r, phase);
    }
    return phase;
}

void shiftIqBlock(unsigned char *bytes, int count, float r, float phase)
{
    MixIqFn *const mixIq = mixIqVariants().best();
    shiftBlock(count, r, phase, [bytes, mixIq](int at, const cf32 *factors, int n) {
        mixIq(bytes + kSampleBytes * at, factors, n);
    });
}

// Samples of work per task: blocks are gathered until a task has at least
// this many, so that a task's start costs little beside its work; a larger
// block is a task of its own, its oscillator being one serial recurrence.
constexpr std::ptrdiff_t kTaskSamples = 65536;

} // namespace

FrequencyShifter::FrequencyShifter(float r, int blockSamples, int threads)
    : r_(r), blockSamples_(std::max(blockSamples, 1)), threads_(taskThreadCount(threads))
{
}

void FrequencyShifter::shift(cf32 *samples, int count)
{
    if (count < 1)
        return;
    shiftBlock(count, r_, phase_, [samples](int at, const cf32 *factors, int n) {
        multiplyComplex(samples + at, factors, n);
    });
    phase_ = phaseAfterFactors(count, r_, phase_);
}

void FrequencyShifter::shiftIq(void *bytes, int count)
{
    if (count < 1)
        return;
    shiftIqBlock(static_cast<unsigned char *>(bytes), count, r_, phase_);
    phase_ = phaseAfterFactors(count, r_, phase_);
}

// Each task walks its blocks' phases again from its first block's phase:
// the same steps, so the same phases as here.
void FrequencyShifter::startIq(void *bytes, std::ptrdiff_t samples, TaskGroup &pending)
{
    unsigned char *const p = static_cast<unsigned char *>(bytes);
    const auto queue = [this, p, &pending](std::ptrdiff_t begin, std::ptrdiff_t end, float phase) {
        const int blockSamples = blockSamples_;
        const float r = r_;
        pending.add(threads_.run([p, begin, end, blockSamples, r, phase] {
            forEachBlock(end - begin, blockSamples, r, phase, [p, begin, r](std::ptrdiff_t at, int count, float from) {
                shiftIqBlock(p + kSampleBytes * (begin + at), count, r, from);
            });
        }));
    };
    std::ptrdiff_t taskBegin = 0;
    float taskPhase = phase_;
    phase_ = forEachBlock(samples, blockSamples_, r_, phase_, [&](std::ptrdiff_t at, int, float phase) {
        if (at - taskBegin >= kTaskSamples) {
            queue(taskBegin, at, taskPhase);
            taskBegin = at;
            taskPhase = phase;
        }
    });
    if (samples > taskBegin)
        queue(taskBegin, samples, taskPhase);
}

} // namespace engine
