// Low-pass FIR tap design: a windowed sinc.
#pragma once

#include <vector>

namespace engine {

// Taps of a symmetric low-pass filter with cut-off `fc` in cycles per sample
// (0 < fc < 0.5; the pass band is -fc to +fc): the ideal response
// sin(2*pi*fc*t) / (pi*t) around the centre t = 0 (2*fc at t = 0) under a
// Bartlett window (0 at both ends), scaled to unit sum (gain 1 at 0 Hz) and
// mirrored so that h[N-1-k] == h[k] exactly.
// Returns an empty vector (no design) when tapCount is outside 5..65535 or fc
// outside (0, 0.5).
std::vector<double> designLowpass(int tapCount, double fc);

} // namespace engine
