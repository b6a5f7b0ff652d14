#include "engine/oscillator.h"

#include "engine/aligned.h"
#include "engine/simd.h"
#include "engine/tasks.h"
#include "engine/variants.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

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

    const double m = magnitude;
    const double phi = phase;
    phase = phaseAfter(count, freq, phase);

    const double w = kTwoPi * double(freq);
    const double c = 2.0 * std::cos(w);
    double re0 = m * std::cos(phi);
    double im0 = m * std::sin(phi);
    dst[0] = {float(re0), float(im0)};
    if (count == 1)
        return true;
    double re1 = m * std::cos(phi + w);
    double im1 = m * std::sin(phi + w);
    dst[1] = {float(re1), float(im1)};
    for (int k = 2; k < count; ++k) {
        const double re = c * re1 - re0;
        const double im = c * im1 - im0;
        dst[k] = {float(re), float(im)};
        re0 = re1;
        im0 = im1;
        re1 = re;
        im1 = im;
    }
    return true;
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

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The factors exp(-j*2*pi*r*k) of one block, k = 0 .. count-1, from `phase`:
// for r > 0 the conjugate of the tone at r, otherwise the tone at -r itself
// (r = 0 passes -0.0, which the generator takes as 0); zeros where the
// generator refuses.
void generateFactors(cf32 *dst, int count, float r, float phase)
{
    if (!generateTone(dst, count, 1.0f, r > 0.0f ? r : -r, phase))
        std::fill(dst, dst + count, cf32{0.0f, 0.0f});
    else if (r > 0.0f)
        invertBlock(dst, count);
}

// The phase generateFactors leaves after `count` values (unchanged where the
// generator refuses).
float phaseAfterFactors(int count, float r, float phase)
{
    const float freq = r > 0.0f ? r : -r;
    return toneAccepts(count, 1.0f, freq, phase) ? phaseAfter(count, freq, phase) : phase;
}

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

// The oscillators of the current block and of the blocks ahead, used in turn.
struct FrequencyShifter::Lookahead {
    struct Slot {
        AlignedBuffer<cf32> factors;
        float phase = 0.0f;        // the phase its factors start at
        std::future<void> queued;  // valid from queueing until the block takes it
    };

    Lookahead(int slotCount, int maxSamples) : slots(std::size_t(slotCount)), threads(slotCount - 1)
    {
        for (Slot &slot : slots)
            slot.factors.resize(std::size_t(maxSamples));
    }

    std::vector<Slot> slots;
    std::size_t current = 0;
    TaskThreads threads; // destroyed first: no task outlives the slots
};

FrequencyShifter::FrequencyShifter(float r, int maxSamples) : r_(r), maxSamples_(std::max(maxSamples, 1))
{
    // Three blocks ahead keep up with the loop; more only push the oscillators
    // the loop reads out of the processor's cache.
    constexpr std::size_t kAheadBytes = 16 * 1048576;
    constexpr std::size_t kMostAhead = 3;
    const std::size_t ahead = std::min(kMostAhead, kAheadBytes / (sizeof(cf32) * std::size_t(maxSamples_)));
    ahead_ = std::make_unique<Lookahead>(int(1 + ahead), maxSamples_);
}

FrequencyShifter::~FrequencyShifter() = default;

const cf32 *FrequencyShifter::oscillator(int count)
{
    std::vector<Lookahead::Slot> &slots = ahead_->slots;
    Lookahead::Slot &slot = slots[ahead_->current];
    const bool queued = slot.queued.valid();
    if (queued)
        slot.queued.get();
    if (!queued || !sameBits(slot.phase, phase_))
        generateFactors(slot.factors.data(), count, r_, phase_);
    phase_ = phaseAfterFactors(count, r_, phase_);

    // The blocks ahead, each from the phase a full block before it leaves;
    // those already queued from that phase stay.
    float phase = phase_;
    for (std::size_t i = 1; i < slots.size(); ++i) {
        Lookahead::Slot &next = slots[(ahead_->current + i) % slots.size()];
        if (!next.queued.valid() || !sameBits(next.phase, phase)) {
            if (next.queued.valid())
                next.queued.get();
            next.phase = phase;
            cf32 *dst = next.factors.data();
            const int n = maxSamples_;
            const float r = r_;
            next.queued = ahead_->threads.run([dst, n, r, phase] { generateFactors(dst, n, r, phase); });
        }
        phase = phaseAfterFactors(maxSamples_, r_, phase);
    }
    ahead_->current = (ahead_->current + 1) % slots.size();
    return slot.factors.data();
}

void FrequencyShifter::shift(cf32 *samples, int count)
{
    if (count < 1)
        return;
    multiplyComplex(samples, oscillator(count), count);
}

void FrequencyShifter::shiftIq(void *bytes, int count)
{
    if (count < 1)
        return;
    const cf32 *factors = oscillator(count);
    mixIqVariants().best()(bytes, factors, count);
}

} // namespace engine
