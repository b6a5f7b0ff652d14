// The frequency shift for any frequency and sample rate the fields let
// through: the relative frequency lies in (-1, 1), and shifting samples of
// any 16-bit values gives finite values.
#include "engine/oscillator.h"
#include "fuzzinput.h"

#include <cmath>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const int freq = in.number<int>();
    const int rate = in.number<int>();
    if (rate < 1)
        return 0;
    const float r = engine::relativeFrequency(freq, rate);
    FUZZ_CHECK(std::isfinite(r) && r > -1.0f && r < 1.0f, QString::number(double(r), 'g', 9));

    std::vector<engine::cf32> samples(64);
    for (engine::cf32 &s : samples) {
        s.re = float(in.number<int16_t>());
        s.im = float(in.number<int16_t>());
    }
    // shift() runs on the calling thread: one thread for startIq is enough.
    engine::FrequencyShifter shifter(r, int(samples.size()), 1);
    for (int pass = 0; pass < 3; ++pass) {
        shifter.shift(samples.data(), int(samples.size()));
        for (const engine::cf32 &s : samples)
            FUZZ_CHECK(std::isfinite(s.re) && std::isfinite(s.im), QString::number(pass));
    }
    return 0;
}
