#include "engine/level.h"

#include "engine/simd.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

// Adding and taking away 1.5 * 2^23 leaves the nearest integer, halves to
// even, for every |v| <= 2^22 (the sum's spacing is 1 and the constant is
// even); larger magnitudes stay beyond the int16 range and are clamped after
// it. Rounding first keeps the loop free of branches.
constexpr float kRound = 12582912.0f;

void roundPlain(const float *src, unsigned char *bytes, std::ptrdiff_t count)
{
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        float v = (src[i] + kRound) - kRound;
        v = (v == v) ? v : 0.0f;
        v = v < -32768.0f ? -32768.0f : v;
        v = v > 32767.0f ? 32767.0f : v;
        const int16_t r = static_cast<int16_t>(static_cast<int32_t>(v));
        std::memcpy(bytes + 2 * i, &r, sizeof r);
    }
}

#ifdef QX_HAVE_AVX2_PATH
// The plain loop's steps on eight values.
QX_AVX2 inline __m256i roundEight(__m256 v)
{
    const __m256 round = _mm256_set1_ps(kRound);
    v = _mm256_sub_ps(_mm256_add_ps(v, round), round);
    v = _mm256_and_ps(v, _mm256_cmp_ps(v, v, _CMP_ORD_Q));
    v = _mm256_min_ps(_mm256_max_ps(v, _mm256_set1_ps(-32768.0f)), _mm256_set1_ps(32767.0f));
    return _mm256_cvttps_epi32(v);
}

// Sixteen values at a time, packed as in floatToInt16Truncate; gives the
// number of values done.
QX_AVX2 std::ptrdiff_t roundAvx2(const float *src, unsigned char *bytes, std::ptrdiff_t count)
{
    std::ptrdiff_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i packed = _mm256_packs_epi32(roundEight(_mm256_loadu_ps(src + i)),
                                                  roundEight(_mm256_loadu_ps(src + i + 8)));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(bytes + 2 * i),
                            _mm256_permute4x64_epi64(packed, 0xD8));
    }
    return i;
}
#endif

} // namespace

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

void floatToInt16Round(const float *src, void *dst, std::ptrdiff_t count)
{
    auto *bytes = static_cast<unsigned char *>(dst);
    std::ptrdiff_t done = 0;
#ifdef QX_HAVE_AVX2_PATH
    if (cpuHasAvx2())
        done = roundAvx2(src, bytes, count);
#endif
    roundPlain(src + done, bytes + 2 * done, count - done);
}

} // namespace engine
