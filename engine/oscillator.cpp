#include "engine/oscillator.h"

#include <algorithm>
#include <cmath>

namespace engine {

bool generateTone(cf32 *dst, int count, float magnitude, float freq, float &phase)
{
    // Written so that NaN arguments are refused as well.
    if (!(magnitude > 0.0f) || !(freq >= 0.0f && freq < 1.0f)
        || !(phase >= 0.0f && double(phase) < kTwoPi) || count < 1 || !dst)
        return false;

    const double m = magnitude;
    const double f = freq;
    const double phi = phase;

    // The phase of the next call, reduced into [0, 2*pi) before it is rounded
    // to single precision; a rounding that lands on 2*pi gives 0.
    double s = (double(count) * kTwoPi) * f + phi;
    s = s - std::floor(s * 0.15915494309189535) * kTwoPi;
    const float next = float(s);
    phase = (next < 0.0f || double(next) >= kTwoPi) ? 0.0f : next;

    const double w = kTwoPi * f;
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
    // The remainder is exact in integers and both operands are exact in
    // double, so the quotient is rounded once to double and once to float (for
    // operands below 2^24 this equals their single-precision quotient).
    const long long rest = freq % sampleRate;
    const float r = float(double(rest) / double(sampleRate));
    if (r < 1.0f && r > -1.0f)
        return r;
    // Within a rounding step of a whole cycle: one more cycle off, again in
    // integers, so that the small remainder keeps its full precision.
    const long long near = rest > 0 ? rest - sampleRate : rest + sampleRate;
    return float(double(near) / double(sampleRate));
}

FrequencyShifter::FrequencyShifter(float r, int maxSamples)
    : r_(r), oscillator_(std::size_t(std::max(maxSamples, 0)))
{
}

void FrequencyShifter::shift(cf32 *samples, int count)
{
    if (count < 1)
        return;
    // exp(-j*2*pi*r*k): for r > 0 the conjugate of the tone at r, otherwise the
    // tone at -r itself (r = 0 passes -0.0, which the generator takes as 0).
    if (!generateTone(oscillator_.data(), count, 1.0f, r_ > 0.0f ? r_ : -r_, phase_))
        std::fill(oscillator_.data(), oscillator_.data() + count, cf32{0.0f, 0.0f});
    else if (r_ > 0.0f)
        invertBlock(oscillator_.data(), count);
    multiplyComplex(samples, oscillator_.data(), count);
}

} // namespace engine
