#include "engine/iq.h"

#include "engine/simd.h"

#include <cstring>

namespace engine {

namespace {

void truncatePlain(const float *src, unsigned char *bytes, std::ptrdiff_t count)
{
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        float v = src[i];
        v = (v == v) ? v : 0.0f;                 // NaN gives 0
        v = v < -32768.0f ? -32768.0f : v;       // saturate, infinities included
        v = v > 32767.0f ? 32767.0f : v;
        const int16_t r = static_cast<int16_t>(static_cast<int32_t>(v)); // truncates toward zero
        std::memcpy(bytes + 2 * i, &r, sizeof r);
    }
}

#ifdef QX_HAVE_AVX2_PATH
// The plain loop's steps on eight values: NaN lanes masked to +0, the value
// clamped in float, then converted with truncation.
QX_AVX2 inline __m256i truncateEight(__m256 v)
{
    v = _mm256_and_ps(v, _mm256_cmp_ps(v, v, _CMP_ORD_Q));
    v = _mm256_min_ps(_mm256_max_ps(v, _mm256_set1_ps(-32768.0f)), _mm256_set1_ps(32767.0f));
    return _mm256_cvttps_epi32(v);
}

// Sixteen values at a time, packed to int16 (they are in range by then, so
// the pack's own saturation never acts). Gives the number of values done;
// the caller finishes the rest.
QX_AVX2 std::ptrdiff_t truncateAvx2(const float *src, unsigned char *bytes, std::ptrdiff_t count)
{
    std::ptrdiff_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i packed = _mm256_packs_epi32(truncateEight(_mm256_loadu_ps(src + i)),
                                                  truncateEight(_mm256_loadu_ps(src + i + 8)));
        // The pack works within 128-bit lanes: put the four 64-bit quarters in order.
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(bytes + 2 * i),
                            _mm256_permute4x64_epi64(packed, 0xD8));
    }
    return i;
}
#endif

} // namespace

int usableBlockSize(long long requested)
{
    const long long rounded = requested - requested % kSampleBytes;
    if (rounded <= 0 || rounded >= (1LL << 30))
        return 0;
    return static_cast<int>(rounded);
}

void int16ToFloat(const void *src, float *dst, std::ptrdiff_t count)
{
    const auto *bytes = static_cast<const unsigned char *>(src);
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        int16_t v;
        std::memcpy(&v, bytes + 2 * i, sizeof v);
        dst[i] = static_cast<float>(v);
    }
}

void floatToInt16Truncate(const float *src, void *dst, std::ptrdiff_t count)
{
    auto *bytes = static_cast<unsigned char *>(dst);
    std::ptrdiff_t done = 0;
#ifdef QX_HAVE_AVX2_PATH
    if (cpuHasAvx2())
        done = truncateAvx2(src, bytes, count);
#endif
    truncatePlain(src + done, bytes + 2 * done, count - done);
}

void invertBlock(cf32 *buf, int count)
{
    // A sign-bit flip rather than a negation: exact for every value, NaN and zeros included.
    for (int i = 0; i < count; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &buf[i].im, sizeof bits);
        bits ^= 0x80000000u;
        std::memcpy(&buf[i].im, &bits, sizeof bits);
    }
}

} // namespace engine
