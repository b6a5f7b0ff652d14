// The variants of the engine's kernels. A kernel with vector code has a plain
// variant (loops for any x86-64, vectorised by the compiler for its baseline)
// and beside it variants for wider instruction sets, each giving the same
// bytes as the plain one. One query of the processor serves every kernel: a
// kernel's public function calls the widest variant this processor runs. The
// tables below list every variant, so that tests and benchmarks can run each
// one by name.
#pragma once

#include "engine/iq.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace engine {

// Instruction sets beyond the x86-64 baseline that a variant may need.
enum CpuFeature : unsigned {
    kAvx2 = 1u << 0,
    kFma = 1u << 1,
    kAvx512f = 1u << 2,
    kAvx = 1u << 3,
};

// The CpuFeature bits of this processor (with the system's support for the
// wider registers), asked once.
unsigned cpuFeatures();

// A thread starts with the vector registers of the thread that made it. When
// their upper halves are in use there (Qt's drawing code leaves them so on
// the window's thread), every SSE instruction of the new thread, the plain
// kernels' among them, waits on them: such a thread computes at about half
// speed. Called first in every thread that runs kernels: marks the upper
// halves unused where the processor has them.
void clearUpperVectorState();

template <class Fn>
struct Variant {
    const char *name; // "plain", "avx2", "avx512"
    Fn *function;
    unsigned needs; // CpuFeature bits

    bool runsHere() const { return (needs & ~cpuFeatures()) == 0; }
};

// A kernel's variants: the plain one first, then ever wider ones.
template <class Fn>
class Variants {
public:
    Variants(const char *kernel, std::initializer_list<Variant<Fn>> variants)
        : kernel_(kernel), list_(variants), best_(upTo()->function)
    {
    }

    const char *kernel() const { return kernel_; } // the kernel's name
    const std::vector<Variant<Fn>> &list() const { return list_; }
    // The widest variant this processor runs.
    Fn *best() const { return best_; }

    // The widest variant this processor runs among the one called `name` and
    // the narrower ones; among all for an empty name. Null for a name that is
    // not in the list.
    const Variant<Fn> *upTo(std::string_view name = {}) const
    {
        const Variant<Fn> *found = nullptr;
        for (const Variant<Fn> &v : list_) {
            if (v.runsHere())
                found = &v;
            if (name == v.name)
                return found;
        }
        return name.empty() ? found : nullptr;
    }

private:
    const char *kernel_;
    std::vector<Variant<Fn>> list_;
    Fn *best_;
};

// The kernels that have variants, with the signatures of their public
// functions (see iq.h, level.h, int16ops.h, bits.h).
using Int16ToFloatFn = void(const void *src, float *dst, std::ptrdiff_t count);
using FloatToInt16Fn = void(const float *src, void *dst, std::ptrdiff_t count);
using InvertIqFn = void(void *bytes, std::ptrdiff_t samples);
using ScaleInt16Fn = void(void *bytes, std::ptrdiff_t count, float factor);
using AddSaturateFn = void(const int16_t *a, const int16_t *b, int16_t *sum, std::ptrdiff_t count);
using SplitComplexFn = void(const int16_t *iq, int16_t *re, int16_t *im, std::ptrdiff_t samples);
using ReverseBitsFn = void(unsigned char *bytes, std::ptrdiff_t count);

const Variants<Int16ToFloatFn> &int16ToFloatVariants();
const Variants<FloatToInt16Fn> &floatToInt16TruncateVariants();
const Variants<InvertIqFn> &invertIqBlockVariants();
const Variants<FloatToInt16Fn> &floatToInt16RoundVariants();
const Variants<ScaleInt16Fn> &scaleInt16Variants();
const Variants<AddSaturateFn> &addSaturateVariants();
const Variants<SplitComplexFn> &splitComplexVariants();
const Variants<ReverseBitsFn> &reverseBitsBlockVariants();

// FrequencyShifter::shiftIq's work on a block once its oscillator is made:
// for each of `samples` IQ samples at `bytes` (any address), in place,
// exactly int16ToFloat, multiplyComplex by factors[k] and
// floatToInt16Truncate in turn. The factors are the oscillator's: finite,
// each part at most 1 in magnitude (give or take rounding).
using MixIqFn = void(void *bytes, const cf32 *factors, std::ptrdiff_t samples);
const Variants<MixIqFn> &mixIqVariants();

// The FIR filter's direct form: writes `floats` output floats at `out`,
// out[j] = sum over k < n of taps[k] * in[j - 2k], the input being complex
// samples read as interleaved floats (in[-2(n-1)] is the oldest input used).
// A variant may read up to kFirDirectReadsPast bytes past in[floats - 1];
// the outputs never depend on what is there. The variants differ in rounding: the plain one
// rounds every product and sum, the wider ones fuse each multiply-add.
constexpr std::ptrdiff_t kFirDirectReadsPast = 64;
using FirDirectFn = void(const float *in, float *out, std::ptrdiff_t floats, const float *taps, int n);
const Variants<FirDirectFn> &firDirectVariants();

} // namespace engine
