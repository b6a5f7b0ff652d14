// Kernels on plain signed 16-bit values: saturating sum and the split of
// interleaved I/Q values into separate I and Q arrays.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

// sum[k] = a[k] + b[k], computed exactly and clamped to -32768..32767, for the
// first `count` values. `sum` may be `a` or `b`. A count below 1 does nothing.
void addSaturate(const int16_t *a, const int16_t *b, int16_t *sum, std::ptrdiff_t count);

// For the first `samples` interleaved (I, Q) pairs of `iq`: re[k] = iq[2k],
// im[k] = iq[2k + 1], copied bit for bit. A count below 1 does nothing.
void splitComplex(const int16_t *iq, int16_t *re, int16_t *im, std::ptrdiff_t samples);

} // namespace engine
