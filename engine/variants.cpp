#include "engine/variants.h"

namespace engine {

unsigned cpuFeatures()
{
    static const unsigned features = [] {
        __builtin_cpu_init();
        unsigned f = 0;
        f |= __builtin_cpu_supports("avx2") ? kAvx2 : 0u;
        f |= __builtin_cpu_supports("fma") ? kFma : 0u;
        f |= __builtin_cpu_supports("avx512f") ? kAvx512f : 0u;
        return f;
    }();
    return features;
}

} // namespace engine
