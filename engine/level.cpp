#include "engine/level.h"

#include "engine/simd.h"
#include "engine/variants.h"

#include <algorithm>
#include <cstring>

namespace engine {

bool minMaxInt16(const void *src, std::ptrdiff_t count, int16_t &smallest, int16_t &largest)
{
    if (count < 1)
        return false;
    const auto *bytes = static_cast<const unsigned char *>(src);
    int16_t lo = INT16_MAX;
    int16_t hi = INT16_MIN;
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        int16_t v;
        std::memcpy(&v, bytes + 2 * i, sizeof v);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    smallest = lo;
    largest = hi;
    return true;
}

int peakMagnitude(const void *src, std::ptrdiff_t count)
{
    int16_t lo = 0;
    int16_t hi = 0;
    if (!minMaxInt16(src, count, lo, hi))
        return 0;
    return std::max(-int(lo), int(hi)); // lo <= hi, so this is the larger magnitude
}

void scaleBlock(float *buf, std::ptrdiff_t count, float factor)
{
    for (std::ptrdiff_t i = 0; i < count; ++i)
        buf[i] *= factor;
}

// ---- float -> int16, rounding

namespace {

// Adding and taking away 1.5 * 2^23 leaves the nearest integer, halves to
// even, for every |v| <= 2^22 (the sum's spacing is 1 and the constant is
// even); larger magnitudes stay beyond the int16 range and are clamped after
// it. Rounding first keeps the loop free of branches.
constexpr float kRound = 12582912.0f;

} // namespace

void floatToInt16RoundPlain(const float *src, void *dst, std::ptrdiff_t count)
{
    auto *bytes = static_cast<unsigned char *>(dst);
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        float v = (src[i] + kRound) - kRound;
        v = (v == v) ? v : 0.0f;
        v = v < -32768.0f ? -32768.0f : v;
        v = v > 32767.0f ? 32767.0f : v;
        const int16_t r = static_cast<int16_t>(static_cast<int32_t>(v));
        std::memcpy(bytes + 2 * i, &r, sizeof r);
    }
}

namespace {

// The plain loop's steps on eight values: rounded to an integer in float, then
// masked, clamped and converted as the truncating conversion does (exact now).
QX_AVX2 inline __m256i roundEight(__m256 v)
{
    const __m256 round = _mm256_set1_ps(kRound);
    return avx2::truncate(_mm256_sub_ps(_mm256_add_ps(v, round), round));
}

// Sixteen values at a time.
QX_AVX2 void floatToInt16RoundAvx2(const float *src, void *dst, std::ptrdiff_t count)
{
    auto *bytes = static_cast<unsigned char *>(dst);
    std::ptrdiff_t i = 0;
    for (; i + 16 <= count; i += 16)
        avx2::storeInt16(bytes + 2 * i, roundEight(_mm256_loadu_ps(src + i)),
                         roundEight(_mm256_loadu_ps(src + i + 8)));
    floatToInt16RoundPlain(src + i, bytes + 2 * i, count - i);
}

} // namespace

const Variants<FloatToInt16Fn> &floatToInt16RoundVariants()
{
    static const Variants<FloatToInt16Fn> variants{"floatToInt16Round",
                                                   {{"plain", floatToInt16RoundPlain, 0},
                                                    {"avx2", floatToInt16RoundAvx2, kAvx2}}};
    return variants;
}

void floatToInt16Round(const float *src, void *dst, std::ptrdiff_t count)
{
    floatToInt16RoundVariants().best()(src, dst, count);
}

// ---- scaling of int16 values

namespace {

void scaleInt16Plain(void *bytes, std::ptrdiff_t count, float factor)
{
    inFloatRuns(
        static_cast<unsigned char *>(bytes), count,
        [factor](float *values, std::ptrdiff_t, std::ptrdiff_t n) { scaleBlock(values, n, factor); },
        floatToInt16RoundPlain);
}

// Sixteen values at a time.
QX_AVX2 void scaleInt16Avx2(void *bytes, std::ptrdiff_t count, float factor)
{
    auto *p = static_cast<unsigned char *>(bytes);
    const __m256 f = _mm256_set1_ps(factor);
    std::ptrdiff_t i = 0;
    for (; i + 16 <= count; i += 16) {
        unsigned char *at = p + 2 * i;
        avx2::storeInt16(at, roundEight(_mm256_mul_ps(avx2::loadInt16(at), f)),
                         roundEight(_mm256_mul_ps(avx2::loadInt16(at + 16), f)));
    }
    scaleInt16Plain(p + 2 * i, count - i, factor);
}

} // namespace

const Variants<ScaleInt16Fn> &scaleInt16Variants()
{
    static const Variants<ScaleInt16Fn> variants{"scaleInt16",
                                                 {{"plain", scaleInt16Plain, 0},
                                                  {"avx2", scaleInt16Avx2, kAvx2}}};
    return variants;
}

void scaleInt16(void *bytes, std::ptrdiff_t count, float factor)
{
    scaleInt16Variants().best()(bytes, count, factor);
}

} // namespace engine
