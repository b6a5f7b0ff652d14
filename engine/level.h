// Level measurement and scaling of 16-bit values.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

// The smallest and the largest of `count` little-endian int16 values at `src`
// (any byte address). For a count below 1 nothing is written and false is given.
bool minMaxInt16(const void *src, std::ptrdiff_t count, int16_t &smallest, int16_t &largest);

// The largest magnitude among `count` int16 values, in int so that -32768
// counts as 32768; 0 for a count below 1.
int peakMagnitude(const void *src, std::ptrdiff_t count);

// Each of `count` floats multiplied in place by factor, in single precision.
void scaleBlock(float *buf, std::ptrdiff_t count, float factor);

// Float to int16 rounded to the nearest integer, halves to the even neighbour
// (2.5 gives 2, -3.5 gives -4), saturating at the int16 range (infinities
// included); NaN gives 0. Writes `count` little-endian int16 values at `dst`.
void floatToInt16Round(const float *src, void *dst, std::ptrdiff_t count);

// Each of `count` little-endian int16 values at `bytes` scaled in place: for
// each value exactly int16ToFloat, scaleBlock and floatToInt16Round in turn,
// done in the processor's registers without a float block.
void scaleInt16(void *bytes, std::ptrdiff_t count, float factor);

} // namespace engine
