#include "engine/lowpass.h"

#include <cmath>

namespace engine {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Ideal low-pass response at offset t from the centre.
double sinc(double fc, double t)
{
    if (t == 0.0)
        return 2.0 * fc;
    return std::sin(2.0 * kPi * fc * t) / (kPi * t);
}

// Triangle over k = 0..n-1: 0 at both ends, 1 at the centre.
double bartlett(int k, int n)
{
    return 1.0 - std::fabs(2.0 * k / (n - 1) - 1.0);
}

} // namespace

std::vector<double> designLowpass(int tapCount, double fc)
{
    if (tapCount < 5 || tapCount > 65535 || !(fc > 0.0 && fc < 0.5))
        return {};
    const int n = tapCount;
    const int half = n / 2;
    const double centre = (n - 1) / 2.0;
    std::vector<double> h(std::size_t(n), 0.0);
    // The first half and, for odd n, the centre; the sum counts the half twice.
    double sum = 0.0;
    for (int k = 0; k < half; ++k) {
        h[k] = sinc(fc, k - centre) * bartlett(k, n);
        sum += h[k];
    }
    sum *= 2.0;
    if (n % 2 == 1) {
        h[half] = sinc(fc, 0.0) * bartlett(half, n);
        sum += h[half];
    }
    const double gain = 1.0 / std::fabs(sum);
    for (int k = 0; k < (n + 1) / 2; ++k) {
        h[k] *= gain;
        h[n - 1 - k] = h[k];
    }
    return h;
}

} // namespace engine
