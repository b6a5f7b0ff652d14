// IQ block conversion: interleaved signed 16-bit I/Q values <-> complex floats.
#pragma once

#include <cstddef>
#include <cstdint>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "IQ files are little-endian; the kernels read them natively");

namespace engine {

// One complex sample in working form: real part (from I) first, then imaginary (from Q).
struct cf32 {
    float re;
    float im;
};
static_assert(sizeof(cf32) == 8, "cf32 must be two packed floats");

// Bytes of one IQ sample in a file: I then Q, each int16 little-endian.
constexpr int kSampleBytes = 4;

// The block size actually used for a "Params/BlockSize" value: rounded down to
// a whole number of samples; 0 when the value cannot be used (0 or less after
// rounding, or 1 GiB and more, whose work buffers would not fit).
int usableBlockSize(long long requested);

// Each of `count` int16 values converted exactly to float. The source may be
// any byte address (it is a block as read from the file).
void int16ToFloat(const void *src, float *dst, std::ptrdiff_t count);

// Float to int16 by truncation toward zero, saturating at the int16 range:
// above 32767 (and +inf) gives 32767, below -32768 (and -inf) gives -32768,
// NaN gives 0. Writes `count` little-endian int16 values at `dst`.
void floatToInt16Truncate(const float *src, void *dst, std::ptrdiff_t count);

// The back-conversion of a block: the first `samples` complex values written
// over the first 4*samples bytes of the byte block by floatToInt16Truncate.
inline void truncateToInt16(const cf32 *src, std::ptrdiff_t samples, void *bytes)
{
    if (samples > 0)
        floatToInt16Truncate(reinterpret_cast<const float *>(src), bytes, 2 * samples);
}

// Spectrum inversion: the imaginary part of each of the first `count` values
// has its sign bit flipped (so +0.0 becomes -0.0 and NaN stays NaN).
void invertBlock(cf32 *buf, int count);

// Spectrum inversion of `samples` IQ samples in place, on the bytes as read
// from a file: for each sample exactly int16ToFloat, invertBlock and
// floatToInt16Truncate in turn (so I stays, Q is negated and -32768 becomes
// 32767), done in the processor's registers without a float block.
void invertIqBlock(void *bytes, std::ptrdiff_t samples);

} // namespace engine
