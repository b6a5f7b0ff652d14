// Complex FIR filtering with real taps, block by block and in place.
#pragma once

#include "engine/iq.h"
#include "engine/tasks.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// How the outputs are computed. Automatic picks the direct form for short
// filters and fast convolution for long ones.
enum class FirMethod { Automatic, Direct, FastConvolution };

struct FirOptions {
    FirMethod method = FirMethod::Automatic;
    // The direct form's variant, by its name in firDirectVariants()
    // (variants.h); empty: the widest the processor runs. A variant the
    // processor cannot run falls back to the next narrower one it runs.
    std::string kernel;
    int threads = 0; // the filter's threads; 0: taskThreadCount(0) (tasks.h)
};

// The filter state of one job: the taps and the delay line that carries the
// last input samples from one call into the next. Output m of the whole stream
// is y[m] = sum_{k=0}^{N-1} h[k] * x[m-k] (x before the first sample is 0),
// applied to the real and imaginary parts alike, with products and sums in
// single precision.
//
// Determinism: the direct form gives bit-identical outputs for any split of
// the stream into calls and any thread count. Fast convolution works on
// segments at fixed stream positions (segment lengths are powers of two up to
// 2^19, so they divide the 2621440-sample job block): its outputs are
// bit-identical for any thread count and for calls that end on such block
// boundaries; a call ending inside a segment computes that segment's tail
// before its later inputs are known, which can change the last bits only.
class FirFilter {
public:
    // taps: h[0] weights the newest sample; each tap is rounded to float.
    // Throws std::invalid_argument unless 1 <= taps.size() <= 65535 and the
    // kernel is empty or a variant's name. The delay line starts at zero.
    explicit FirFilter(const std::vector<double> &taps, FirOptions options = {});
    ~FirFilter();
    FirFilter(const FirFilter &) = delete;
    FirFilter &operator=(const FirFilter &) = delete;

    // Each call's outputs are cut into ranges that the filter's threads take
    // as they come free; a call returns once all of its ranges are done.
    // Replaces x[0..count) by the filter's outputs. count <= 0 does nothing.
    void filterInPlace(cf32 *x, std::ptrdiff_t count);
    // The same on `samples` IQ samples as read from a file, in place: for
    // each exactly int16ToFloat, the filter and truncateToInt16 in turn,
    // chunk by chunk, without a float copy of the whole block.
    void filterIq(void *bytes, std::ptrdiff_t samples);
    // filterIq, started: what must follow the stream is done here at once,
    // the ranges are added to `pending`, and the bytes hold the outputs once
    // pending.wait() has returned; until then they must stay, untouched. Calls
    // go in stream order and may be pending several at once on distinct
    // buffers: the threads go on with a call's ranges while an earlier call's
    // last ranges finish. The destructor waits for the ranges still queued.
    void startIq(void *bytes, std::ptrdiff_t samples, TaskGroup &pending);

    int tapCount() const;
    FirMethod method() const;  // Direct or FastConvolution, as chosen
    const char *kernel() const; // the name of the direct form's variant in use

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Tap count from which FirMethod::Automatic uses fast convolution.
constexpr int kFirFastConvolutionMinTaps = 80;

} // namespace engine
