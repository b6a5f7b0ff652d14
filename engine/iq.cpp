#include "engine/iq.h"

#include <cstring>

namespace engine {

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
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        float v = src[i];
        v = (v == v) ? v : 0.0f;                 // NaN gives 0
        v = v < -32768.0f ? -32768.0f : v;       // saturate, infinities included
        v = v > 32767.0f ? 32767.0f : v;
        const int16_t r = static_cast<int16_t>(static_cast<int32_t>(v)); // truncates toward zero
        std::memcpy(bytes + 2 * i, &r, sizeof r);
    }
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
