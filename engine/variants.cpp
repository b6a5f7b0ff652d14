/*
 * Caches the processor's features as bits and tests them before running its one AVX instruction.
 */
#include "engine/variants.h"

#include <immintrin.h>

namespace engine {

namespace {

// Only this function is compiled for AVX, so callers must test kAvx first.
__attribute__((target("avx"))) void zeroUpper()
{
    _mm256_zeroupper();
}

} // namespace

unsigned cpuFeatures()
{
    // Threads arriving together wait for one initialisation.
    static const unsigned features = [] {
        __builtin_cpu_init();
        unsigned f = 0;
        f |= __builtin_cpu_supports("avx2") ? kAvx2 : 0u;
        f |= __builtin_cpu_supports("fma") ? kFma : 0u;
        f |= __builtin_cpu_supports("avx512f") ? kAvx512f : 0u;
        f |= __builtin_cpu_supports("avx") ? kAvx : 0u;
        return f;
    }();
    return features;
}

void clearUpperVectorState()
{
    if (cpuFeatures() & kAvx)
        zeroUpper();
}

} // namespace engine
