// What the kernels' variants (variants.h) share inside the engine: the
// attribute that compiles a function for AVX2, the AVX2 steps several
// kernels use, and the plain conversions the fused block kernels are made of.
// Every variant gives the same result, bit for bit, as the plain loop: the
// same single-precision operations in the same order, never fused (AVX2 code
// has no fused multiply-add).
#pragma once

#include "engine/iq.h"

#include <algorithm>
#include <cstddef>

#if !defined(__x86_64__) || !defined(__GNUC__)
#error "the engine's vector variants are x86-64 code for GCC or clang"
#endif

#include <immintrin.h>

#define QX_AVX2 __attribute__((target("avx2")))

namespace engine {

// The plain variants of the conversions (iq.cpp, level.cpp).
void int16ToFloatPlain(const void *src, float *dst, std::ptrdiff_t count);
void floatToInt16TruncatePlain(const float *src, void *dst, std::ptrdiff_t count);
void floatToInt16RoundPlain(const float *src, void *dst, std::ptrdiff_t count);

// Works on `count` int16 values at `bytes` in place as floats, a run at a
// time: each run is converted exactly (int16ToFloatPlain), handed to
// work(values, first, n) with the index of its first value, and written back
// by back(values, bytes, n) (a plain float -> int16 conversion). The plain
// variant of the fused block kernels.
template <class Work, class Back>
void inFloatRuns(unsigned char *bytes, std::ptrdiff_t count, Work work, Back back)
{
    constexpr std::ptrdiff_t kRun = 1024; // values; even, so runs hold whole samples
    alignas(64) float run[kRun];
    for (std::ptrdiff_t first = 0; first < count; first += kRun) {
        const std::ptrdiff_t n = std::min(kRun, count - first);
        int16ToFloatPlain(bytes + 2 * first, run, n);
        work(run, first, n);
        back(run, bytes + 2 * first, n);
    }
}

namespace avx2 {

// Eight int16 values (16 bytes at any address) converted exactly to floats.
QX_AVX2 inline __m256 loadInt16(const unsigned char *bytes)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes));
    return _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(v));
}

// floatToInt16Truncate's steps on eight floats: NaN lanes to +0, clamped to
// the int16 range in float, converted with truncation (int32 lanes).
QX_AVX2 inline __m256i truncate(__m256 v)
{
    v = _mm256_and_ps(v, _mm256_cmp_ps(v, v, _CMP_ORD_Q));
    v = _mm256_min_ps(_mm256_max_ps(v, _mm256_set1_ps(-32768.0f)), _mm256_set1_ps(32767.0f));
    return _mm256_cvttps_epi32(v);
}

// The same for floats known to be finite and below 2^31 in magnitude, stored
// by storeInt16: truncated to int32 here, the pack's saturation there gives
// what clamping first would.
QX_AVX2 inline __m256i truncateBounded(__m256 v)
{
    return _mm256_cvttps_epi32(v);
}

// Sixteen int32 lanes stored as int16 with saturation, low then high (32
// bytes at any address).
QX_AVX2 inline void storeInt16(unsigned char *bytes, __m256i low, __m256i high)
{
    // The pack works within 128-bit lanes: the permute puts the quarters in order.
    const __m256i packed = _mm256_packs_epi32(low, high);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(bytes), _mm256_permute4x64_epi64(packed, 0xD8));
}

} // namespace avx2

} // namespace engine
