#include "engine/iq.h"

#include "engine/simd.h"
#include "engine/variants.h"

#include <cstring>

namespace engine {

int usableBlockSize(long long requested)
{
    const long long rounded = requested - requested % kSampleBytes;
    if (rounded <= 0 || rounded >= (1LL << 30))
        return 0;
    return static_cast<int>(rounded);
}

void invertBlock(cf32 *buf, int count)
{
    // A sign-bit flip rather than a negation: exact for every value, NaN and
    // zeros included. A sample is one 64-bit word whose upper half is the
    // imaginary part, so the flip is one exclusive-or per sample.
    auto *bytes = reinterpret_cast<unsigned char *>(buf);
    for (int i = 0; i < count; ++i) {
        uint64_t word;
        std::memcpy(&word, bytes + sizeof(cf32) * i, sizeof word);
        word ^= 0x8000000000000000u;
        std::memcpy(bytes + sizeof(cf32) * i, &word, sizeof word);
    }
}

// ---- int16 -> float

void int16ToFloatPlain(const void *src, float *dst, std::ptrdiff_t count)
{
    const auto *bytes = static_cast<const unsigned char *>(src);
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        int16_t v;
        std::memcpy(&v, bytes + 2 * i, sizeof v);
        dst[i] = static_cast<float>(v);
    }
}

namespace {

// Sixteen values at a time.
QX_AVX2 void int16ToFloatAvx2(const void *src, float *dst, std::ptrdiff_t count)
{
    const auto *bytes = static_cast<const unsigned char *>(src);
    std::ptrdiff_t i = 0;
    for (; i + 16 <= count; i += 16) {
        _mm256_storeu_ps(dst + i, avx2::loadInt16(bytes + 2 * i));
        _mm256_storeu_ps(dst + i + 8, avx2::loadInt16(bytes + 2 * i + 16));
    }
    int16ToFloatPlain(bytes + 2 * i, dst + i, count - i);
}

} // namespace

const Variants<Int16ToFloatFn> &int16ToFloatVariants()
{
    static const Variants<Int16ToFloatFn> variants{"int16ToFloat",
                                                   {{"plain", int16ToFloatPlain, 0},
                                                    {"avx2", int16ToFloatAvx2, kAvx2}}};
    return variants;
}

void int16ToFloat(const void *src, float *dst, std::ptrdiff_t count)
{
    int16ToFloatVariants().best()(src, dst, count);
}

// ---- float -> int16, truncating

void floatToInt16TruncatePlain(const float *src, void *dst, std::ptrdiff_t count)
{
    auto *bytes = static_cast<unsigned char *>(dst);
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        float v = src[i];
        v = (v == v) ? v : 0.0f;                 // NaN gives 0
        v = v < -32768.0f ? -32768.0f : v;       // saturate, infinities included
        v = v > 32767.0f ? 32767.0f : v;
        const int16_t r = static_cast<int16_t>(static_cast<int32_t>(v)); // truncates toward zero
        std::memcpy(bytes + 2 * i, &r, sizeof r);
    }
}

namespace {

// Sixteen values at a time.
QX_AVX2 void floatToInt16TruncateAvx2(const float *src, void *dst, std::ptrdiff_t count)
{
    auto *bytes = static_cast<unsigned char *>(dst);
    std::ptrdiff_t i = 0;
    for (; i + 16 <= count; i += 16)
        avx2::storeInt16(bytes + 2 * i, avx2::truncate(_mm256_loadu_ps(src + i)),
                         avx2::truncate(_mm256_loadu_ps(src + i + 8)));
    floatToInt16TruncatePlain(src + i, bytes + 2 * i, count - i);
}

} // namespace

const Variants<FloatToInt16Fn> &floatToInt16TruncateVariants()
{
    static const Variants<FloatToInt16Fn> variants{"floatToInt16Truncate",
                                                   {{"plain", floatToInt16TruncatePlain, 0},
                                                    {"avx2", floatToInt16TruncateAvx2, kAvx2}}};
    return variants;
}

void floatToInt16Truncate(const float *src, void *dst, std::ptrdiff_t count)
{
    floatToInt16TruncateVariants().best()(src, dst, count);
}

// ---- spectrum inversion on IQ bytes

namespace {

void invertIqPlain(void *bytes, std::ptrdiff_t samples)
{
    inFloatRuns(
        static_cast<unsigned char *>(bytes), 2 * samples,
        [](float *values, std::ptrdiff_t, std::ptrdiff_t n) { invertBlock(reinterpret_cast<cf32 *>(values), int(n / 2)); },
        floatToInt16TruncatePlain);
}

// Eight samples at a time. For values that come from int16 the three steps
// are integer ones: the conversion is exact, the sign flip negates exactly,
// and truncating the integral result gives it back, saturated. So I stays and
// Q becomes -Q, with -(-32768) saturating to 32767: a saturating subtraction
// from zero in the Q lanes.
QX_AVX2 void invertIqAvx2(void *bytes, std::ptrdiff_t samples)
{
    auto *p = static_cast<unsigned char *>(bytes);
    const __m256i zero = _mm256_setzero_si256();
    std::ptrdiff_t k = 0;
    for (; k + 8 <= samples; k += 8) {
        auto *v8 = reinterpret_cast<__m256i *>(p + kSampleBytes * k);
        const __m256i v = _mm256_loadu_si256(v8);
        // Blend mask 0xAA: the odd 16-bit lanes of each half, the Q values.
        _mm256_storeu_si256(v8, _mm256_blend_epi16(v, _mm256_subs_epi16(zero, v), 0xAA));
    }
    invertIqPlain(p + kSampleBytes * k, samples - k);
}

} // namespace

const Variants<InvertIqFn> &invertIqBlockVariants()
{
    static const Variants<InvertIqFn> variants{"invertIqBlock",
                                               {{"plain", invertIqPlain, 0},
                                                {"avx2", invertIqAvx2, kAvx2}}};
    return variants;
}

void invertIqBlock(void *bytes, std::ptrdiff_t samples)
{
    invertIqBlockVariants().best()(bytes, samples);
}

} // namespace engine
