/*
 * Adds int16 arrays with clamping and splits interleaved I/Q pairs into two arrays, each by a
 * scalar loop and by an AVX2 version with identical results. The public calls take best() from
 * their variant table and forward the arguments unchanged. The AVX2 versions process whole vectors
 * and pass the remainder to the scalar loop, so a count need not be a multiple of the vector
 * width.
 */
#include "engine/int16ops.h"

#include "engine/simd.h"
#include "engine/variants.h"

namespace engine {

// ---- saturating sum

namespace {

void addSaturatePlain(const int16_t *a, const int16_t *b, int16_t *sum, std::ptrdiff_t count)
{
    for (std::ptrdiff_t k = 0; k < count; ++k) {
        // Widened to int first, so the clamps see the true sum: 30000 + 10000 is 40000 and is
        // stored as 32767.
        int s = int(a[k]) + int(b[k]);
        s = s < INT16_MIN ? INT16_MIN : s;
        s = s > INT16_MAX ? INT16_MAX : s;
        sum[k] = static_cast<int16_t>(s);
    }
}

// The processor's saturating 16-bit add is exactly the clamped sum.
QX_AVX2 void addSaturateAvx2(const int16_t *a, const int16_t *b, int16_t *sum, std::ptrdiff_t count)
{
    std::ptrdiff_t k = 0;
    for (; k + 16 <= count; k += 16) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(a + k));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(b + k));
        // Both inputs are loaded before this store to the same positions, which is what lets sum
        // be a or b.
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(sum + k), _mm256_adds_epi16(x, y));
    }
    // For count 20 the loop stops at k = 16 and 4 values remain; a count below 1 arrives here
    // unchanged and does nothing.
    addSaturatePlain(a + k, b + k, sum + k, count - k);
}

} // namespace

const Variants<AddSaturateFn> &addSaturateVariants()
{
    // Built once, on the first call, so the returned reference stays valid afterwards.
    static const Variants<AddSaturateFn> variants{"addSaturate",
                                                  {{"plain", addSaturatePlain, 0},
                                                   {"avx2", addSaturateAvx2, kAvx2}}};
    return variants;
}

void addSaturate(const int16_t *a, const int16_t *b, int16_t *sum, std::ptrdiff_t count)
{
    addSaturateVariants().best()(a, b, sum, count);
}

// ---- I/Q split

namespace {

void splitComplexPlain(const int16_t *iq, int16_t *re, int16_t *im, std::ptrdiff_t samples)
{
    for (std::ptrdiff_t k = 0; k < samples; ++k) {
        re[k] = iq[2 * k];
        im[k] = iq[2 * k + 1];
    }
}

// Eight samples at a time: a byte shuffle gathers each 128-bit lane's I
// values in its low half and Q values in its high half, a 64-bit permute
// puts the I halves first.
QX_AVX2 void splitComplexAvx2(const int16_t *iq, int16_t *re, int16_t *im, std::ptrdiff_t samples)
{
    const __m256i gather = _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15,
                                            0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15);
    std::ptrdiff_t k = 0;
    for (; k + 8 <= samples; k += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(iq + 2 * k));
        // After the shuffle the 64-bit quarters hold I0-3, Q0-3, I4-7, Q4-7; 0xD8 picks quarters
        // 0, 2, 1, 3, giving I0-7 then Q0-7.
        const __m256i split = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, gather), 0xD8);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(re + k), _mm256_castsi256_si128(split));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(im + k), _mm256_extracti128_si256(split, 1));
    }
    // The source advances by two values per sample, the outputs by one.
    splitComplexPlain(iq + 2 * k, re + k, im + k, samples - k);
}

} // namespace

const Variants<SplitComplexFn> &splitComplexVariants()
{
    static const Variants<SplitComplexFn> variants{"splitComplex",
                                                   {{"plain", splitComplexPlain, 0},
                                                    {"avx2", splitComplexAvx2, kAvx2}}};
    return variants;
}

void splitComplex(const int16_t *iq, int16_t *re, int16_t *im, std::ptrdiff_t samples)
{
    splitComplexVariants().best()(iq, re, im, samples);
}

} // namespace engine
