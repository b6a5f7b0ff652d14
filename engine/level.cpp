#include "engine/level.h"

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

void floatToInt16Round(const float *src, void *dst, std::ptrdiff_t count)
{
    // Adding and taking away 1.5 * 2^23 leaves the nearest integer, halves to
    // even, for every |v| <= 2^22 (the sum's spacing is 1 and the constant is
    // even); larger magnitudes stay beyond the int16 range and are clamped
    // after it. Rounding first keeps the loop free of branches.
    constexpr float kRound = 12582912.0f;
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

} // namespace engine
