// Runtime choice of a kernel's vector path. The build targets any x86-64 (and
// other processors through the plain loops); a kernel with an AVX2 path
// compiles it with QX_AVX2 and takes it only where the processor has AVX2.
// Every path gives the same result, bit for bit, as the plain loop.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
#define QX_HAVE_AVX2_PATH 1
#define QX_AVX2 __attribute__((target("avx2")))
#include <immintrin.h>
#endif

namespace engine {

inline bool cpuHasAvx2()
{
#ifdef QX_HAVE_AVX2_PATH
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

} // namespace engine
