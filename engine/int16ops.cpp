#include "engine/int16ops.h"

namespace engine {

void addSaturate(const int16_t *a, const int16_t *b, int16_t *sum, std::ptrdiff_t count)
{
    for (std::ptrdiff_t k = 0; k < count; ++k) {
        int s = int(a[k]) + int(b[k]);
        s = s < INT16_MIN ? INT16_MIN : s;
        s = s > INT16_MAX ? INT16_MAX : s;
        sum[k] = static_cast<int16_t>(s);
    }
}

void splitComplex(const int16_t *iq, int16_t *re, int16_t *im, std::ptrdiff_t samples)
{
    for (std::ptrdiff_t k = 0; k < samples; ++k) {
        re[k] = iq[2 * k];
        im[k] = iq[2 * k + 1];
    }
}

} // namespace engine
