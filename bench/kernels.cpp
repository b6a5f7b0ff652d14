// The engine's kernels beside the peer a user would pick for the same work
// (VOLK, the vector library of flowgraph DSP), on one IQ block: 262144
// samples, the programs' default 1 MiB block. Rates are in items per second
// (samples, values or bytes, as each benchmark's label says); bench/run.py
// reads them as JSON and sets ours beside the peer's. Each kernel that has
// variants is measured once more per variant this processor runs, as
// variant/<kernel>/<variant>.
#include "engine/aligned.h"
#include "engine/bits.h"
#include "engine/fir.h"
#include "engine/int16ops.h"
#include "engine/iq.h"
#include "engine/level.h"
#include "engine/oscillator.h"
#include "engine/variants.h"

#include <benchmark/benchmark.h>
#include <volk/volk.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using engine::AlignedBuffer;
using engine::cf32;

// Each benchmark fills its buffers before the timed loop, runs one kernel call or one VOLK chain
// per iteration, and reports its item count afterwards, so setup and allocation stay out of the
// rate. Inputs come from fixed seeds, which gives our kernel and its peer the same data. The
// functions ending in With take the kernel as an argument, so one loop serves both the public
// function and its variants. Those rows are registered from main, because which variants run is
// known only on the machine; the others are registered by macro.
constexpr int kSamples = 262144;
constexpr int kValues = 2 * kSamples;

// Full-range random int16 values, the same on every run.
AlignedBuffer<int16_t> randomValues(std::size_t count)
{
    // The buffer starts uninitialised; the loop below writes every element.
    AlignedBuffer<int16_t> v(count);
    std::mt19937 gen(1);
    // The cast keeps the low 16 bits of each 32-bit draw, so 0x0001FFFF becomes -1.
    for (std::size_t i = 0; i < count; ++i)
        v[i] = int16_t(gen());
    // AlignedBuffer cannot be copied, so the result is moved or built in place, never duplicated.
    return v;
}

// Uniform values from -scale to scale, repeatable through a fixed seed that differs from the one
// in randomValues.
AlignedBuffer<float> randomFloats(std::size_t count, float scale)
{
    AlignedBuffer<float> v(count);
    std::mt19937 gen(2);
    std::uniform_real_distribution<float> d(-scale, scale);
    for (std::size_t i = 0; i < count; ++i)
        v[i] = d(gen);
    return v;
}

// Call it after the timed loop, when iterations() holds the final count: 100 iterations of kValues
// make 52428800 items, which the library divides by the measured time.
void setItems(benchmark::State &state, std::int64_t perIteration)
{
    state.SetItemsProcessed(state.iterations() * perIteration);
}

// ---- conversions ----

void int16ToFloatWith(benchmark::State &state, engine::Int16ToFloatFn *int16ToFloat)
{
    auto in = randomValues(kValues);
    AlignedBuffer<float> out(kValues);
    for (auto _ : state) {
        int16ToFloat(in.data(), out.data(), kValues);
        // Makes the compiler treat the output as used; without it the stores could be dropped as
        // dead and the loop would time nothing.
        benchmark::DoNotOptimize(out.data());
    }
    setItems(state, kValues);
}

void volk_int16ToFloat(benchmark::State &state)
{
    auto in = randomValues(kValues);
    AlignedBuffer<float> out(kValues);
    for (auto _ : state) {
        // VOLK takes the output first and the input second, the reverse of our kernels. It divides
        // by the scalar, so 1.0f leaves the values as they are.
        volk_16i_s32f_convert_32f(out.data(), in.data(), 1.0f, kValues);
        benchmark::DoNotOptimize(out.data());
    }
    setItems(state, kValues);
}

// Serves the truncating and the rounding kernels alike, since both have the same signature.
void floatToInt16With(benchmark::State &state, engine::FloatToInt16Fn *floatToInt16)
{
    // The range goes past int16 on purpose of the test data: about 18 % of the values, such as
    // 39000, lie outside -32768..32767, so the out-of-range path is exercised too.
    auto in = randomFloats(kValues, 40000.0f);
    AlignedBuffer<int16_t> out(kValues);
    for (auto _ : state) {
        floatToInt16(in.data(), out.data(), kValues);
        benchmark::DoNotOptimize(out.data());
    }
    setItems(state, kValues);
}

void volk_floatToInt16(benchmark::State &state)
{
    auto in = randomFloats(kValues, 40000.0f);
    AlignedBuffer<int16_t> out(kValues);
    for (auto _ : state) {
        volk_32f_s32f_convert_16i(out.data(), in.data(), 1.0f, kValues);
        benchmark::DoNotOptimize(out.data());
    }
    setItems(state, kValues);
}

// ---- the IQ programs' block kernels, on the bytes of a block, beside the
// same work done with VOLK (to floats, the operation, back to int16) ----

void invertIqWith(benchmark::State &state, engine::InvertIqFn *invertIq)
{
    // The block is input and output at once: each iteration works on the result of the one before.
    auto block = randomValues(kValues);
    for (auto _ : state) {
        invertIq(block.data(), kSamples);
        benchmark::DoNotOptimize(block.data());
    }
    setItems(state, kSamples);
}

void volk_invertIq(benchmark::State &state)
{
    auto block = randomValues(kValues);
    AlignedBuffer<float> values(kValues);
    // The same memory seen as complex samples: 524288 floats are 262144 pairs, so the conjugate
    // works in place between the two conversions.
    auto *samples = reinterpret_cast<lv_32fc_t *>(values.data());
    for (auto _ : state) {
        volk_16i_s32f_convert_32f(values.data(), block.data(), 1.0f, kValues);
        volk_32fc_conjugate_32fc(samples, samples, kSamples);
        volk_32f_s32f_convert_16i(block.data(), values.data(), 1.0f, kValues);
        benchmark::DoNotOptimize(block.data());
    }
    // Counted in samples, as in invertIqWith, though the conversions count values.
    setItems(state, kSamples);
}

void scaleInt16With(benchmark::State &state, engine::ScaleInt16Fn *scaleInt16)
{
    auto block = randomValues(kValues);
    for (auto _ : state) {
        // The factor 1.0f keeps the data at full range over any number of passes; 0.5f applied in
        // place would shrink 32767 to about nothing after sixteen.
        scaleInt16(block.data(), kValues, 1.0f);
        benchmark::DoNotOptimize(block.data());
    }
    setItems(state, kValues);
}

void volk_scaleInt16(benchmark::State &state)
{
    auto block = randomValues(kValues);
    AlignedBuffer<float> values(kValues);
    for (auto _ : state) {
        volk_16i_s32f_convert_32f(values.data(), block.data(), 1.0f, kValues);
        // A float holds every int16 exactly, so with a factor of 1.0f the block comes back
        // unchanged and each iteration sees the same data.
        volk_32f_s32f_multiply_32f(values.data(), values.data(), 1.0f, kValues);
        volk_32f_s32f_convert_16i(block.data(), values.data(), 1.0f, kValues);
        benchmark::DoNotOptimize(block.data());
    }
    setItems(state, kValues);
}

void splitComplexWith(benchmark::State &state, engine::SplitComplexFn *splitComplex)
{
    auto in = randomValues(kValues);
    // One array per component, each half as long as the interleaved input.
    AlignedBuffer<int16_t> re(kSamples), im(kSamples);
    for (auto _ : state) {
        splitComplex(in.data(), re.data(), im.data(), kSamples);
        benchmark::DoNotOptimize(re.data());
        benchmark::DoNotOptimize(im.data());
    }
    setItems(state, kSamples);
}

void volk_deinterleave(benchmark::State &state)
{
    auto in = randomValues(kValues);
    AlignedBuffer<int16_t> re(kSamples), im(kSamples);
    for (auto _ : state) {
        // The count is in complex samples: 262144 of them cover all 524288 values of the input.
        volk_16ic_deinterleave_16i_x2(re.data(), im.data(), reinterpret_cast<const lv_16sc_t *>(in.data()),
                                      kSamples);
        benchmark::DoNotOptimize(re.data());
        benchmark::DoNotOptimize(im.data());
    }
    setItems(state, kSamples);
}

void addSaturateWith(benchmark::State &state, engine::AddSaturateFn *addSaturate)
{
    // Both calls use the same seed, so a and b are equal and each sum is twice a value. About half
    // of the sums leave the int16 range, as 20000 + 20000 = 40000 does.
    auto a = randomValues(kValues);
    auto b = randomValues(kValues);
    AlignedBuffer<int16_t> sum(kValues);
    for (auto _ : state) {
        addSaturate(a.data(), b.data(), sum.data(), kValues);
        benchmark::DoNotOptimize(sum.data());
    }
    setItems(state, kValues);
}

// The kernel returns its result instead of writing a buffer, so the returned value itself is what
// must be kept alive.
void ours_peakMagnitude(benchmark::State &state)
{
    auto in = randomValues(kValues);
    for (auto _ : state)
        benchmark::DoNotOptimize(engine::peakMagnitude(in.data(), kValues));
    setItems(state, kValues);
}

// ---- oscillator and mixer ----

void ours_generateTone(benchmark::State &state)
{
    AlignedBuffer<cf32> tone(kSamples);
    float phase = 0.0f;
    for (auto _ : state) {
        engine::generateTone(tone.data(), kSamples, 1.0f, 0.1234567f, phase);
        benchmark::DoNotOptimize(tone.data());
    }
    setItems(state, kSamples);
}

// Block after block on the calling thread, as each of qxFreqShift's threads
// shifts the blocks it takes: each block's oscillator made a run at a time.
void ours_shiftIq(benchmark::State &state)
{
    auto block = randomValues(kValues);
    // Built once outside the loop, so the cost of its setup is not in the rate.
    engine::FrequencyShifter shifter(0.1234567f, kSamples);
    for (auto _ : state) {
        shifter.shiftIq(block.data(), kSamples);
        benchmark::DoNotOptimize(block.data());
    }
    setItems(state, kSamples);
}

// The mix alone, on one oscillator block made beforehand.
void mixIqWith(benchmark::State &state, engine::MixIqFn *mixIq)
{
    auto block = randomValues(kValues);
    AlignedBuffer<cf32> factors(kSamples);
    float phase = 0.0f;
    // Filled once and only read afterwards, so every pass mixes with the same factors and no
    // oscillator work is timed.
    engine::generateTone(factors.data(), kSamples, 1.0f, 0.1234567f, phase);
    for (auto _ : state) {
        mixIq(block.data(), factors.data(), kSamples);
        benchmark::DoNotOptimize(block.data());
    }
    setItems(state, kSamples);
}

void volk_shiftIq(benchmark::State &state)
{
    auto block = randomValues(kValues);
    AlignedBuffer<float> values(kValues);
    auto *samples = reinterpret_cast<lv_32fc_t *>(values.data());
    // A unit-length step of -0.7757 radians, or -44.4 degrees, per sample: the oscillator makes a
    // full turn in about 8.1 samples. The unit length keeps the signal's size.
    const lv_32fc_t increment = std::polar(1.0f, -6.2831853f * 0.1234567f);
    // The rotator updates this through its pointer, so the oscillator runs on from one block to
    // the next.
    lv_32fc_t phase(1.0f, 0.0f);
    for (auto _ : state) {
        volk_16i_s32f_convert_32f(values.data(), block.data(), 1.0f, kValues);
        volk_32fc_s32fc_x2_rotator_32fc(samples, samples, increment, &phase, kSamples);
        volk_32f_s32f_convert_16i(block.data(), values.data(), 1.0f, kValues);
        benchmark::DoNotOptimize(block.data());
    }
    setItems(state, kSamples);
}

// ---- FIR filter (complex samples, real taps) ----

std::vector<float> lowpassTaps(int count)
{
    std::vector<float> taps(count);
    // With 16 taps, tap 0 is 0.0625 and tap 6 is 0.0625 * 1.06 = 0.06625. The taps are not
    // symmetric, so their order matters to the result.
    for (int k = 0; k < count; ++k)
        taps[k] = 1.0f / float(count) * (1.0f + 0.01f * float(k % 7));
    return taps;
}

// The flowgraph way: one VOLK dot product per output over the delay line and
// the block (taps stored reversed, so the dot product is the convolution).
void volk_firDirect(benchmark::State &state)
{
    const int taps = int(state.range(0));
    const std::vector<float> h = lowpassTaps(taps);
    AlignedBuffer<float> reversed(taps);
    std::reverse_copy(h.begin(), h.end(), reversed.data());
    // The last output still needs taps - 1 samples after its own start. With 16 taps that makes
    // 262159 samples: output 262143 reads samples 262143 to 262158, the last one.
    auto in = randomFloats(2 * (kSamples + taps - 1), 1000.0f);
    AlignedBuffer<cf32> out(kSamples);
    const auto *x = reinterpret_cast<const lv_32fc_t *>(in.data());
    auto *y = reinterpret_cast<lv_32fc_t *>(out.data());
    for (auto _ : state) {
        // A sample takes 8 bytes, so x + n is 64-byte aligned only at every eighth n; the kernel
        // called here must accept unaligned input.
        for (int n = 0; n < kSamples; ++n)
            volk_32fc_32f_dot_prod_32fc(y + n, x + n, reversed.data(), unsigned(taps));
        benchmark::DoNotOptimize(out.data());
    }
    setItems(state, kSamples);
}

void firWith(benchmark::State &state, const engine::FirOptions &options)
{
    const std::vector<float> h = lowpassTaps(int(state.range(0)));
    // The constructor takes double taps, hence the widening copy. Construction is not timed, and
    // one filter object serves all iterations.
    engine::FirFilter filter(std::vector<double>(h.begin(), h.end()), options);
    // The taps sum to about 1, so filtering the block over and over keeps its size.
    auto in = randomFloats(kValues, 1000.0f);
    auto *block = reinterpret_cast<cf32 *>(in.data());
    for (auto _ : state) {
        filter.filterInPlace(block, kSamples);
        benchmark::DoNotOptimize(block);
    }
    setItems(state, kSamples);
}

// Runs with the default options, whereas the variant rows fix the method and the variant by name.
void ours_fir(benchmark::State &state)
{
    firWith(state, {});
}

// ---- bit text and bit order (bytes of binary data per second) ----

constexpr int kBitBytes = 1048576;

void ours_expandBits(benchmark::State &state)
{
    // Half as many int16 values as bytes: 524288 values give the 1048576 bytes read below.
    auto in = randomValues(kBitBytes / 2);
    std::vector<char> text(std::size_t(kBitBytes) * engine::kBitsPerByte);
    for (auto _ : state) {
        // Each byte becomes eight characters, lowest bit first: 5 becomes "10100000".
        engine::expandBits(reinterpret_cast<const unsigned char *>(in.data()), kBitBytes, text.data());
        benchmark::DoNotOptimize(text.data());
    }
    setItems(state, kBitBytes);
}

void ours_compactBits(benchmark::State &state)
{
    auto in = randomValues(kBitBytes / 2);
    std::vector<char> text(std::size_t(kBitBytes) * engine::kBitsPerByte);
    // Prepares valid text before timing starts; the loop then packs it back to the original bytes,
    // "10100000" to 5.
    engine::expandBits(reinterpret_cast<const unsigned char *>(in.data()), kBitBytes, text.data());
    std::vector<unsigned char> out(kBitBytes);
    for (auto _ : state) {
        engine::compactBits(text.data(), kBitBytes, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    setItems(state, kBitBytes);
}

void reverseBitsWith(benchmark::State &state, engine::ReverseBitsFn *reverseBits)
{
    auto in = randomValues(kBitBytes / 2);
    auto *bytes = reinterpret_cast<unsigned char *>(in.data());
    for (auto _ : state) {
        // Reversal undoes itself (0x01 becomes 0x80 and then 0x01 again), so every second pass
        // restores the data.
        reverseBits(bytes, kBitBytes);
        benchmark::DoNotOptimize(bytes);
    }
    setItems(state, kBitBytes);
}

// variant/<kernel>/<variant> for each variant of the kernel this processor runs.
std::string variantRow(const char *kernel, const char *variant)
{
    // For example variant/reverseBitsBlock/avx2; both names come from the kernel's own variant
    // table.
    return std::string("variant/") + kernel + "/" + variant;
}

// Binds each variant's function as the extra argument of bench. Variants that fail runsHere() get
// no row, since calling one could stop the whole run with an illegal instruction.
template <class Fn, class Bench>
void registerVariants(const engine::Variants<Fn> &variants, Bench bench)
{
    for (const engine::Variant<Fn> &v : variants.list())
        if (v.runsHere())
            benchmark::RegisterBenchmark(variantRow(variants.kernel(), v.name).c_str(), bench, v.function);
}

// ours_<kernel>: the public functions, which call the widest variant the
// processor runs; then each variant.
void registerKernels()
{
    benchmark::RegisterBenchmark("ours_int16ToFloat", int16ToFloatWith, engine::int16ToFloat);
    benchmark::RegisterBenchmark("ours_floatToInt16Truncate", floatToInt16With, engine::floatToInt16Truncate);
    benchmark::RegisterBenchmark("ours_invertIqBlock", invertIqWith, engine::invertIqBlock);
    benchmark::RegisterBenchmark("ours_scaleInt16", scaleInt16With, engine::scaleInt16);
    benchmark::RegisterBenchmark("ours_splitComplex", splitComplexWith, engine::splitComplex);
    benchmark::RegisterBenchmark("ours_addSaturate", addSaturateWith, engine::addSaturate);
    // This row includes the choice of the variant, made on every call; the variant rows call their
    // function directly.
    benchmark::RegisterBenchmark("ours_reverseBits", reverseBitsWith, engine::reverseBitsBlock);

    registerVariants(engine::int16ToFloatVariants(), int16ToFloatWith);
    registerVariants(engine::floatToInt16TruncateVariants(), floatToInt16With);
    // The rounding kernel has variant rows only, with no ours_ row above.
    registerVariants(engine::floatToInt16RoundVariants(), floatToInt16With);
    registerVariants(engine::invertIqBlockVariants(), invertIqWith);
    registerVariants(engine::scaleInt16Variants(), scaleInt16With);
    registerVariants(engine::splitComplexVariants(), splitComplexWith);
    registerVariants(engine::addSaturateVariants(), addSaturateWith);
    registerVariants(engine::reverseBitsBlockVariants(), reverseBitsWith);
    registerVariants(engine::mixIqVariants(), mixIqWith);
    // The direct form through the filter, as qxLowpass and qxTapFilter run it.
    const auto &fir = engine::firDirectVariants();
    // FIR variants are picked by name through FirOptions rather than passed as a function, so
    // registerVariants does not fit.
    for (const auto &v : fir.list())
        if (v.runsHere())
            benchmark::RegisterBenchmark(variantRow(fir.kernel(), v.name).c_str(),
                                         [&v](benchmark::State &state) {
                                             // The lambda holds v by reference and runs only after
                                             // this function has returned, so the variant list
                                             // must outlive the registration.
                                             firWith(state, {engine::FirMethod::Direct, v.name, 0});
                                         })
                ->Arg(16)
                ->Arg(64)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
}

} // namespace

// These macros register during static initialisation, before main, under the function's own name.
BENCHMARK(volk_int16ToFloat);
BENCHMARK(volk_floatToInt16);
BENCHMARK(volk_invertIq);
BENCHMARK(volk_scaleInt16);
// The peer of ours_splitComplex, despite the different name.
BENCHMARK(volk_deinterleave);
BENCHMARK(ours_peakMagnitude);
BENCHMARK(ours_generateTone);
// Rates come from wall time instead of CPU time, and the library adds /real_time to the row's
// name.
BENCHMARK(ours_shiftIq)->UseRealTime();
BENCHMARK(volk_shiftIq);
// Wall time: our filter spreads a call over threads.
BENCHMARK(volk_firDirect)->Arg(16)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();
// Keep the tap counts equal to those of volk_firDirect, so that each row has its counterpart.
BENCHMARK(ours_fir)->Arg(16)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ours_expandBits);
BENCHMARK(ours_compactBits);

int main(int argc, char **argv)
{
    // Removes the library's own flags from argv; whatever is left counts as unrecognised in the
    // next check.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Must come before the run, which sees only what is registered by then.
    registerKernels();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
