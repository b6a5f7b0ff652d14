// Complex FIR filter with real taps: worked examples, agreement with a
// double-precision reference for both methods and every kernel, independence
// from the split into calls and from the thread count, calls started while
// earlier ones are pending, the delay line across calls, and the refusal of
// bad tap counts.
#include "engine/fir.h"
#include "engine/variants.h"

#include <QtTest>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <deque>
#include <random>
#include <stdexcept>
#include <vector>

using engine::cf32;
using engine::FirFilter;
using engine::FirMethod;
using engine::FirOptions;

// Lets FirMethod travel through the test tables as a QVariant. The macro has to stand at global
// scope, outside the unnamed namespace, and before the first column of this type.
Q_DECLARE_METATYPE(engine::FirMethod)

namespace {

// The job's block: 10 MiB of int16 I/Q.
constexpr std::ptrdiff_t kJobBlock = 2621440;

std::vector<cf32> randomSignal(std::ptrdiff_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> value(-32768, 32767);
    std::vector<cf32> x(static_cast<std::size_t>(n));
    for (cf32 &s : x)
        s = {float(value(rng)), float(value(rng))};
    return x;
}

// Taps are spread evenly from -1 up to 1. They stay double here because the filter's constructor
// takes doubles.
std::vector<double> randomTaps(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<double> h(static_cast<std::size_t>(n));
    for (double &t : h)
        t = value(rng);
    return h;
}

std::vector<cf32> toSamples(const QVector<float> &interleaved)
{
    std::vector<cf32> x(static_cast<std::size_t>(interleaved.size() / 2));
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = {interleaved[int(2 * i)], interleaved[int(2 * i + 1)]};
    return x;
}

// Full-scale random IQ values, with the extremes among them.
std::vector<std::int16_t> randomIq(std::ptrdiff_t samples, unsigned seed)
{
    std::vector<std::int16_t> values(2 * std::size_t(samples));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> value(-32768, 32767);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = std::int16_t(i % 97 == 0 ? (i % 2 ? 32767 : -32768) : value(rng));
    return values;
}

// Calls f(at, count) for consecutive calls over `samples` whose sizes cycle
// through `calls`.
template <class F>
void forEachCall(std::ptrdiff_t samples, const QVector<int> &calls, F f)
{
    // The last call is cut to what is left: 12 samples with sizes {4, 1} give calls of 4, 1, 4, 1
    // and 2. The list must not be empty and needs a positive size, or the loop could not move on.
    std::ptrdiff_t done = 0;
    for (int c = 0; done < samples; c = (c + 1) % calls.size()) {
        const std::ptrdiff_t count = std::min<std::ptrdiff_t>(calls[c], samples - done);
        f(done, count);
        done += count;
    }
}

// Filters IQ values with the filter in calls whose sizes cycle through
// `calls`: with filterIq, or for pending > 0 with startIq, waiting for the
// oldest call whenever more than `pending` are in flight.
void filterIqCalls(FirFilter &filter, std::vector<std::int16_t> &values, const QVector<int> &calls, int pending)
{
    // A deque keeps references to its other elements valid while groups are added at the back and
    // removed at the front. Each started call was given a reference to its group, so the groups
    // must not move while calls are in flight.
    std::deque<engine::TaskGroup> inFlight;
    forEachCall(std::ptrdiff_t(values.size() / 2), calls, [&](std::ptrdiff_t at, std::ptrdiff_t count) {
        if (pending == 0) {
            // One sample is two int16 values, hence the 2 * at for a position counted in samples.
            filter.filterIq(values.data() + 2 * at, count);
            return;
        }
        inFlight.emplace_back();
        filter.startIq(values.data() + 2 * at, count, inFlight.back());
        // Waiting comes before removal, so a group is finished when it is destroyed. A `pending`
        // larger than the number of calls means that nothing is waited for until all have been
        // started.
        while (int(inFlight.size()) > pending) {
            inFlight.front().wait();
            inFlight.pop_front();
        }
    });
    // The callers compare the values right after this returns, so the remaining calls must have
    // finished writing.
    for (engine::TaskGroup &call : inFlight)
        call.wait();
}

// Filters x with a fresh filter, in calls whose sizes cycle through `calls`.
std::vector<cf32> filtered(const std::vector<double> &taps, FirOptions options,
                           std::vector<cf32> x, const QVector<int> &calls = {})
{
    // Each run builds its own filter, so no delay line carries over from another run. The signal
    // is taken by value and filtered in that copy, which leaves the caller's input usable for the
    // next run.
    FirFilter filter(taps, options);
    const std::ptrdiff_t n = std::ptrdiff_t(x.size());
    if (calls.isEmpty()) {
        filter.filterInPlace(x.data(), n);
        return x;
    }
    forEachCall(n, calls, [&](std::ptrdiff_t at, std::ptrdiff_t count) { filter.filterInPlace(x.data() + at, count); });
    return x;
}

// Output m computed in double precision from the taps rounded to float.
cf32 referenceAt(const std::vector<double> &taps, const std::vector<cf32> &x, std::ptrdiff_t m)
{
    double re = 0.0;
    double im = 0.0;
    // Output m is the sum of h[k] * x[m - k]. The bound k <= m counts samples before the start as
    // zero, so the first outputs use fewer taps.
    for (std::ptrdiff_t k = 0; k < std::ptrdiff_t(taps.size()) && k <= m; ++k) {
        // Rounding the tap first keeps the conversion from double to float out of the measured
        // difference.
        const double h = float(taps[std::size_t(k)]);
        re += h * x[std::size_t(m - k)].re;
        im += h * x[std::size_t(m - k)].im;
    }
    return {float(re), float(im)};
}

// Allowed difference from the exact output: well above the rounding error of
// single-precision sums of N products of full-scale inputs with these taps
// (which grows about as sqrt(N) * |h|), far below the effect of a wrong tap.
double tolerance(const std::vector<double> &taps)
{
    // A single tap of 1.0 allows 2e-6 * 1 * 1 * 32768, about 0.066. For 64 random taps from -1 to
    // 1 the energy is near 21, and the allowance comes to about 2.4.
    double energy = 0.0;
    for (double t : taps)
        energy += t * t;
    return 2e-6 * std::sqrt(double(taps.size())) * std::sqrt(energy) * 32768.0;
}

// Largest difference between two outputs, over both parts of every sample.
double maxDifference(const std::vector<cf32> &a, const std::vector<cf32> &b)
{
    // The loop runs over a, so b must have at least as many samples.
    double worst = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        worst = std::max({worst, std::fabs(double(a[i].re) - b[i].re), std::fabs(double(a[i].im) - b[i].im)});
    return worst;
}

// Comparing memory is stricter than comparing numbers: 0.0 and -0.0 count as different here.
bool sameBits(const std::vector<cf32> &a, const std::vector<cf32> &b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(cf32)) == 0;
}

// The direct form's variants; rows name them as FirOptions takes them, kBest
// (empty) being the widest the CPU has.
const std::vector<engine::Variant<engine::FirDirectFn>> &kernels()
{
    return engine::firDirectVariants().list();
}

const QByteArray kBest;

// False for a kernel this CPU does not have: its rows would repeat another's.
bool kernelAvailable(const QByteArray &name)
{
    // The lookup may give nothing or a variant of another name, so only an exact match of the
    // names counts as available.
    const auto *variant = engine::firDirectVariants().upTo(name.toStdString());
    return name == kBest || (variant && name == variant->name);
}

// fetchOptions reads these two columns by name and type, so both must change together. Rows stream
// their values in column order, which makes the place of this call among the other addColumn calls
// matter.
void addOptionColumns()
{
    QTest::addColumn<FirMethod>("method");
    QTest::addColumn<QByteArray>("kernel");
}

// The current row's method and kernel; false if the CPU lacks the kernel.
bool fetchOptions(FirOptions &options)
{
    // The caller does the skipping, because QSKIP only returns from the function it stands in. The
    // last option is the thread count that threadCounts varies.
    QFETCH(FirMethod, method);
    QFETCH(QByteArray, kernel);
    options = {method, kernel.toStdString(), 0};
    return kernelAvailable(kernel);
}

// Whether two outputs differ by at most `allowed`; prints the difference if not.
bool near(const std::vector<cf32> &a, const std::vector<cf32> &b, double allowed)
{
    // The difference is printed here because a failing QVERIFY in the caller shows only its
    // expression, not the numbers.
    const double diff = maxDifference(a, b);
    if (diff > allowed)
        qWarning("outputs differ by %g (allowed %g)", diff, allowed);
    return diff <= allowed;
}

} // namespace

// Most tests run the same input along two paths and compare the results, exactly where the
// arithmetic should be the same and within tolerance() where only the rounding may differ. Each
// slot ending in _data supplies the rows for the slot it is named after.
class TestFir : public QObject
{
    Q_OBJECT

private slots:
    // A filter made for a kernel this CPU has runs that kernel, so that the
    // rows below test the one they name.
    void namedKernelIsUsed_data()
    {
        QTest::addColumn<QByteArray>("kernel");
        for (const auto &k : kernels())
            QTest::newRow(k.name) << QByteArray(k.name);
    }

    void namedKernelIsUsed()
    {
        QFETCH(QByteArray, kernel);
        if (!kernelAvailable(kernel))
            QSKIP("this CPU lacks the kernel's instruction set");
        // The filter is asked for the name of the kernel it chose. If it fell back to another one,
        // the direct rows below could pass without running the kernel in their name.
        QCOMPARE(FirFilter({1.0}, {FirMethod::Direct, kernel.toStdString(), 1}).kernel(), kernel.constData());
    }

    void examples_data()
    {
        QTest::addColumn<QVector<double>>("taps");
        QTest::addColumn<QVector<float>>("input");    // I, Q interleaved
        QTest::addColumn<QVector<float>>("expected"); // I, Q interleaved
        addOptionColumns();
        QTest::addColumn<double>("tolerance");
        struct Example {
            const char *name;
            QVector<double> taps;
            QVector<float> input;
            QVector<float> expected;
        };
        // The ramp holds both int16 extremes, so passing it through unchanged also covers
        // full-scale values.
        const QVector<float> ramp{100, 30, 20000, -20000, -5, 7, 1, 2, 3, 4, 5, 6, -32768, 32767};
        const Example examples[] = {
            {"taps 1,0 pass the input unchanged", {1, 0}, ramp, ramp},
            {"taps 0,1 delay by one sample",
             {0, 1},
             {100, 30, 20000, -20000, -5, 7},
             {0, 0, 100, 30, 20000, -20000}},
            {"taps 0.5,0.5 on a constant",
             {0.5, 0.5},
             {100, 0, 100, 0, 100, 0, 100, 0},
             {50, 0, 100, 0, 100, 0, 100, 0}},
            {"taps 1,2,3 on an impulse give the taps",
             {1, 2, 3},
             {0, 0, 1, -1, 0, 0, 0, 0, 0, 0},
             {0, 0, 1, -1, 2, -2, 3, -3, 0, 0}},
            {"single tap scales", {-0.25}, {4, -8, 1000, 3}, {-1, 2, -250, -0.75}},
        };
        for (const Example &e : examples) {
            // A tolerance of 0.0 makes examples() compare bits. The kernels are variants of the
            // direct form only, so each example gets one row per kernel there but a single fast
            // row, with a small allowance.
            for (const auto &k : kernels())
                QTest::addRow("%s, direct %s", e.name, k.name)
                    << e.taps << e.input << e.expected << FirMethod::Direct << QByteArray(k.name) << 0.0;
            QTest::addRow("%s, fast", e.name)
                << e.taps << e.input << e.expected << FirMethod::FastConvolution << kBest << 0.01;
        }
    }

    // Small exact cases: the direct form gives them exactly, fast convolution
    // to within its rounding.
    void examples()
    {
        QFETCH(QVector<double>, taps);
        QFETCH(QVector<float>, input);
        QFETCH(QVector<float>, expected);
        QFETCH(double, tolerance);
        FirOptions options;
        if (!fetchOptions(options))
            QSKIP("this CPU lacks the kernel's instruction set");
        const std::vector<cf32> out =
            filtered(std::vector<double>(taps.begin(), taps.end()), options, toSamples(input));
        const std::vector<cf32> want = toSamples(expected);
        // An exact row also compares the lengths, through sameBits; the others go by the largest
        // difference.
        QVERIFY(tolerance == 0.0 ? sameBits(out, want) : near(out, want, tolerance));
    }

    void matchesReference_data()
    {
        QTest::addColumn<int>("tapCount");
        addOptionColumns();
        QTest::addColumn<int>("length");
        // The length 20011 is odd, so a kernel that handles several samples at a time is left with
        // a remainder.
        for (int n : {1, 2, 7, 31, 64, 127, 300})
            for (const auto &k : kernels())
                QTest::addRow("%d taps, direct %s", n, k.name) << n << FirMethod::Direct << QByteArray(k.name) << 20011;
        // Forcing fast convolution on a single tap covers a size for which the automatic choice
        // takes the direct form.
        for (int n : {1, 64, 300, 1024, 4097})
            QTest::addRow("%d taps, fast", n) << n << FirMethod::FastConvolution << kBest << 40009;
        // 65535 is the largest accepted tap count; badTapCountsRefused shows that 65536 throws.
        QTest::newRow("65535 taps, fast") << 65535 << FirMethod::FastConvolution << kBest << 300007;
        QTest::newRow("64 taps, automatic") << 64 << FirMethod::Automatic << kBest << 20011;
        QTest::newRow("1024 taps, automatic") << 1024 << FirMethod::Automatic << kBest << 40009;
    }

    // Random taps and full-scale random input against the double-precision
    // sum (every output, or an even spread of them for long filters).
    void matchesReference()
    {
        QFETCH(int, tapCount);
        QFETCH(int, length);
        FirOptions options;
        if (!fetchOptions(options))
            QSKIP("this CPU lacks the kernel's instruction set");
        // The seed is the tap count, so rows with the same count test the same taps whatever their
        // method or kernel.
        const std::vector<double> taps = randomTaps(tapCount, unsigned(tapCount));
        const std::vector<cf32> x = randomSignal(length, 7);
        const std::vector<cf32> y = filtered(taps, options, x);
        // Caps the reference at roughly 20 million products for long filters. 300 taps over 20011
        // samples give 6 million and a stride of 1, while 65535 taps over 300007 samples give a
        // stride of 983, so about 306 outputs are checked. The product is formed in ptrdiff_t
        // because it can exceed a 32-bit int.
        const std::ptrdiff_t stride = std::max<std::ptrdiff_t>(1, std::ptrdiff_t(tapCount) * length / 20000000);
        const double allowed = tolerance(taps);
        for (std::ptrdiff_t m = 0; m < length; m += stride) {
            const cf32 want = referenceAt(taps, x, m);
            const double diff = std::max(std::fabs(double(y[m].re) - want.re), std::fabs(double(y[m].im) - want.im));
            if (diff > allowed)
                QFAIL(qPrintable(QString("output %1 is off by %2 (allowed %3)").arg(m).arg(diff).arg(allowed)));
        }
    }

    void callSplits_data()
    {
        QTest::addColumn<int>("tapCount");
        addOptionColumns();
        QTest::addColumn<int>("length");
        QTest::addColumn<QVector<int>>("calls");
        QTest::addColumn<bool>("exact");
        // The sizes add up to 6183, so later rounds of the list begin at new positions. Single
        // samples stand next to calls of thousands.
        const QVector<int> odd{1, 3, 5, 7, 11, 13, 2049, 1, 4093};
        for (const auto &k : kernels()) {
            QTest::addRow("64 taps, direct %s, calls of 1", k.name)
                << 64 << FirMethod::Direct << QByteArray(k.name) << 5000 << QVector<int>{1} << true;
            QTest::addRow("64 taps, direct %s, odd calls", k.name)
                << 64 << FirMethod::Direct << QByteArray(k.name) << 60000 << odd << true;
        }
        // With one tap an output depends on no earlier sample, the case of an empty history.
        QTest::newRow("1 tap, odd calls") << 1 << FirMethod::Direct << kBest << 30000 << odd << true;
        // 127 taps reach back 126 samples, but a whole round of these calls brings only 5 + 100 +
        // 17 = 122. The history therefore has to be gathered from more than three calls.
        QTest::newRow("127 taps, calls shorter than the delay line")
            << 127 << FirMethod::Direct << kBest << 30000 << QVector<int>{5, 100, 17} << true;
        // Two full blocks are followed by a short last call of 1001 samples, the way a file ends.
        QTest::newRow("64 taps, direct, job blocks")
            << 64 << FirMethod::Direct << kBest << int(2 * kJobBlock + 1001) << QVector<int>{int(kJobBlock)}
            << true;
        QTest::newRow("1024 taps, fast, job blocks")
            << 1024 << FirMethod::FastConvolution << kBest << int(2 * kJobBlock + 1001)
            << QVector<int>{int(kJobBlock)} << true;
        QTest::newRow("65535 taps, fast, job blocks")
            << 65535 << FirMethod::FastConvolution << kBest << int(kJobBlock + 70001)
            << QVector<int>{int(kJobBlock)} << true;
        QTest::newRow("300 taps, fast, calls of 1")
            << 300 << FirMethod::FastConvolution << kBest << 3000 << QVector<int>{1} << false;
        QTest::newRow("1024 taps, fast, odd calls")
            << 1024 << FirMethod::FastConvolution << kBest << 60000 << odd << false;
        // The reach of 4096 samples spans about four rounds of these calls, which bring 1022
        // samples each.
        QTest::newRow("4097 taps, fast, calls shorter than the delay line")
            << 4097 << FirMethod::FastConvolution << kBest << 30000 << QVector<int>{5, 1000, 17} << false;
    }

    // The same input as one call and split into calls: bit-identical for the
    // direct form and for job blocks, otherwise within rounding.
    void callSplits()
    {
        QFETCH(int, tapCount);
        QFETCH(int, length);
        QFETCH(QVector<int>, calls);
        QFETCH(bool, exact);
        FirOptions options;
        if (!fetchOptions(options))
            QSKIP("this CPU lacks the kernel's instruction set");
        const std::vector<double> taps = randomTaps(tapCount, 3);
        const std::vector<cf32> x = randomSignal(length, 11);
        // Without a list of sizes, filtered() makes one call for the whole input.
        const std::vector<cf32> whole = filtered(taps, options, x);
        const std::vector<cf32> split = filtered(taps, options, x, calls);
        QVERIFY(exact ? sameBits(split, whole) : near(split, whole, tolerance(taps)));
    }

    void iqSamples_data()
    {
        QTest::addColumn<int>("tapCount");
        QTest::addColumn<FirMethod>("method");
        QTest::addColumn<QVector<int>>("calls");
        QTest::addColumn<int>("length");
        const QVector<int> odd{1, 3, 5, 7, 11, 13, 2049, 1, 4093};
        const QVector<int> blocks{int(kJobBlock)};
        // One full job block and a second call of 70001 samples.
        const int twoBlocks = int(kJobBlock + 70001);
        QTest::newRow("1 tap, direct, odd calls") << 1 << FirMethod::Direct << odd << 60000;
        QTest::newRow("64 taps, direct, odd calls") << 64 << FirMethod::Direct << odd << 60000;
        QTest::newRow("64 taps, direct, job blocks") << 64 << FirMethod::Direct << blocks << twoBlocks;
        QTest::newRow("1024 taps, fast, job blocks") << 1024 << FirMethod::FastConvolution << blocks << twoBlocks;
        QTest::newRow("1024 taps, fast, odd calls") << 1024 << FirMethod::FastConvolution << odd << 60000;
        QTest::newRow("4097 taps, fast, calls shorter than the delay line")
            << 4097 << FirMethod::FastConvolution << QVector<int>{5, 1000, 17} << 30000;
    }

    // Filtering IQ samples in place gives, byte for byte, what converting
    // them to floats, filtering those and truncating them back gives.
    void iqSamples()
    {
        QFETCH(int, tapCount);
        QFETCH(FirMethod, method);
        QFETCH(QVector<int>, calls);
        QFETCH(int, length);
        const std::vector<double> taps = randomTaps(tapCount, 7);
        const std::vector<std::int16_t> values = randomIq(length, 17);

        FirFilter viaFloats(taps, {method, {}, 0});
        std::vector<std::int16_t> expected = values;
        std::vector<cf32> block;
        // Both filters must get the same calls. Fast convolution agrees across different splits
        // only within rounding, and a tiny difference next to a whole number would truncate to
        // another int16.
        forEachCall(length, calls, [&](std::ptrdiff_t at, std::ptrdiff_t n) {
            block.resize(std::size_t(n));
            engine::int16ToFloat(expected.data() + 2 * at, reinterpret_cast<float *>(block.data()), 2 * n);
            viaFloats.filterInPlace(block.data(), n);
            engine::truncateToInt16(block.data(), n, expected.data() + 2 * at);
        });
        FirFilter direct(taps, {method, {}, 0});
        std::vector<std::int16_t> got = values;
        // With 0 pending, each call goes through filterIq and is complete before the next begins.
        filterIqCalls(direct, got, calls, 0);
        QVERIFY(got == expected);
    }

    void threadCounts_data()
    {
        QTest::addColumn<int>("tapCount");
        QTest::addColumn<FirMethod>("method");
        QTest::addColumn<QVector<int>>("calls");
        // One round is 812345 samples, so the 1600000 of the test make eight calls, the last cut
        // to 375310. The uneven sizes put the call borders at irregular positions.
        const QVector<int> uneven{99999, 300001, 12345, 400000};
        QTest::newRow("16 taps, direct") << 16 << FirMethod::Direct << uneven;
        QTest::newRow("64 taps, direct") << 64 << FirMethod::Direct << uneven;
        QTest::newRow("1024 taps, fast") << 1024 << FirMethod::FastConvolution << uneven;
        QTest::newRow("20000 taps, fast") << 20000 << FirMethod::FastConvolution << uneven;
    }

    // Splitting a call over worker threads does not change a bit, also when
    // calls start inside a fast-convolution segment.
    void threadCounts()
    {
        QFETCH(int, tapCount);
        QFETCH(FirMethod, method);
        QFETCH(QVector<int>, calls);
        const std::vector<double> taps = randomTaps(tapCount, 5);
        const std::vector<cf32> x = randomSignal(1600000, 13);
        // The single-thread run uses the same calls as the others, so the thread count is the only
        // difference and the bits can be compared.
        const std::vector<cf32> single = filtered(taps, {method, {}, 1}, x, calls);
        for (int threads : {2, 3, 5, 16}) {
            const std::vector<cf32> multi = filtered(taps, {method, {}, threads}, x, calls);
            QVERIFY2(sameBits(multi, single), qPrintable(QString("%1 threads").arg(threads)));
        }
    }

    void startedCalls_data()
    {
        QTest::addColumn<int>("tapCount");
        QTest::addColumn<FirMethod>("method");
        QTest::addColumn<QVector<int>>("calls");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("pending");
        // The 70001 at the end puts one long call after each run of short ones, so short calls
        // start while a long one may still be running.
        const QVector<int> odd{1, 3, 5, 7, 11, 13, 2049, 1, 4093, 70001};
        const QVector<int> blocks{int(kJobBlock)};
        // This length makes three calls, so with 3 pending all of them are started before the
        // first is waited for.
        const int jobLength = int(2 * kJobBlock + 70001);
        for (int threads : {1, 3, 16}) {
            QTest::addRow("64 taps, direct, job blocks, %d threads, 3 pending", threads)
                << 64 << FirMethod::Direct << blocks << jobLength << threads << 3;
            QTest::addRow("1024 taps, fast, job blocks, %d threads, 3 pending", threads)
                << 1024 << FirMethod::FastConvolution << blocks << jobLength << threads << 3;
        }
        // The 600000 samples make 80 calls, fewer than the 1000 allowed to be pending, so none is
        // waited for until all are started.
        QTest::newRow("64 taps, direct, odd calls, all pending")
            << 64 << FirMethod::Direct << odd << 600000 << 16 << 1000;
        QTest::newRow("1024 taps, fast, odd calls, all pending")
            << 1024 << FirMethod::FastConvolution << odd << 600000 << 16 << 1000;
        // The calls of 5, 1000 and 17 that follow a call of 300000 need history from it while it
        // may still be pending.
        QTest::newRow("4097 taps, fast, calls shorter than the delay line, 2 pending")
            << 4097 << FirMethod::FastConvolution << QVector<int>{5, 1000, 17, 300000} << 700000 << 3 << 2;
        QTest::newRow("65535 taps, fast, job blocks, all pending")
            << 65535 << FirMethod::FastConvolution << blocks << int(kJobBlock + 70001) << 16 << 1000;
    }

    // Calls started while earlier ones are still pending give, byte for
    // byte, what the same calls one after the other on one thread give.
    void startedCalls()
    {
        QFETCH(int, tapCount);
        QFETCH(FirMethod, method);
        QFETCH(QVector<int>, calls);
        QFETCH(int, length);
        QFETCH(int, threads);
        QFETCH(int, pending);
        const std::vector<double> taps = randomTaps(tapCount, 23);
        const std::vector<std::int16_t> values = randomIq(length, 29);
        std::vector<std::int16_t> expected = values;
        // The reference filters the same calls one by one on a single thread, so only the overlap
        // of calls and the thread count differ.
        FirFilter one(taps, {method, {}, 1});
        filterIqCalls(one, expected, calls, 0);
        std::vector<std::int16_t> got = values;
        FirFilter started(taps, {method, {}, threads});
        filterIqCalls(started, got, calls, pending);
        QVERIFY(got == expected);
    }

    // A filter that goes away with calls pending first finishes them.
    void destroyedWithCallsPending()
    {
        const std::vector<double> taps = randomTaps(1024, 31);
        const std::vector<std::int16_t> values = randomIq(4 * 300000, 37);
        const QVector<int> calls{300000};
        std::vector<std::int16_t> expected = values;
        FirFilter one(taps, {FirMethod::FastConvolution, {}, 1});
        filterIqCalls(one, expected, calls, 0);

        std::vector<std::int16_t> got = values;
        // The groups are declared outside the inner block so that they outlive the filter, and
        // there are four from the start so that none moves while a call refers to it.
        std::vector<engine::TaskGroup> inFlight(4);
        {
            FirFilter started(taps, {FirMethod::FastConvolution, {}, 3});
            for (std::size_t c = 0; c < inFlight.size(); ++c)
                started.startIq(got.data() + 2 * 300000 * c, 300000, inFlight[c]);
        }
        // The comparison must come before the waits below: it shows that the destructor itself
        // finished the calls. Waiting first would hide a filter that left work behind.
        QVERIFY(got == expected);
        for (engine::TaskGroup &call : inFlight)
            call.wait();
    }

    void delayLine_data()
    {
        QTest::addColumn<int>("tapCount");
        QTest::addColumn<FirMethod>("method");
        QTest::addColumn<int>("callSize");
        QTest::addColumn<int>("impulseAt");
        QTest::addColumn<double>("tolerance");
        // With calls of 10 and the impulse at 9, only the first tap falls into the first call; the
        // other two must come from the delay line in the next.
        QTest::newRow("3 taps, impulse last in its call") << 3 << FirMethod::Direct << 10 << 9 << 0.0;
        // The response covers outputs 12 to 75, which spread over 14 calls of 5.
        QTest::newRow("64 taps, calls of 5") << 64 << FirMethod::Direct << 5 << 12 << 0.0;
        // Ten taps appear in the first call, at outputs 990 to 999, and the other 54 in the
        // second.
        QTest::newRow("64 taps, calls of 1000") << 64 << FirMethod::Direct << 1000 << 990 << 0.0;
        QTest::newRow("1000 taps, fast, calls of 333") << 1000 << FirMethod::FastConvolution << 333 << 300 << 1e-4;
        QTest::newRow("5000 taps, fast, calls of 4096") << 5000 << FirMethod::FastConvolution << 4096 << 4095 << 1e-4;
    }

    // An impulse's response continues into the following calls: the taps
    // appear in order after it, whichever call each output falls into.
    void delayLine()
    {
        QFETCH(int, tapCount);
        QFETCH(FirMethod, method);
        QFETCH(int, callSize);
        QFETCH(int, impulseAt);
        QFETCH(double, tolerance);
        std::vector<double> taps(static_cast<std::size_t>(tapCount));
        // The taps fall evenly from 1 to 1 / tapCount, all different and none zero, so a lost,
        // repeated or swapped tap shows. Even with 5000 taps neighbours differ by 0.0002, twice
        // the tolerance of that row.
        for (int k = 0; k < tapCount; ++k)
            taps[std::size_t(k)] = 1.0 - double(k) / tapCount;
        // Two call sizes of samples follow the end of the response, where the output has to be
        // back at zero.
        const int length = impulseAt + tapCount + 2 * callSize;
        std::vector<cf32> x(static_cast<std::size_t>(length), cf32{0, 0});
        x[std::size_t(impulseAt)] = {1, -2};
        const std::vector<cf32> y = filtered(taps, {method, {}, 0}, x, {callSize});
        for (int m = 0; m < length; ++m) {
            const int k = m - impulseAt;
            const double h = (k >= 0 && k < tapCount) ? float(taps[std::size_t(k)]) : 0.0;
            // Adding 2 * h cancels the expected Q of -2h, so both terms are zero for a perfect
            // output.
            const double diff = std::max(std::fabs(y[std::size_t(m)].re - h), std::fabs(y[std::size_t(m)].im + 2 * h));
            if (diff > tolerance)
                QFAIL(qPrintable(QString("output %1 is off by %2").arg(m).arg(diff)));
        }
    }

    void nonPositiveCount_data()
    {
        QTest::addColumn<FirMethod>("method");
        QTest::newRow("direct") << FirMethod::Direct;
        QTest::newRow("fast") << FirMethod::FastConvolution;
    }

    // Calls with count 0 or less leave the buffer and the delay line alone.
    void nonPositiveCount()
    {
        QFETCH(FirMethod, method);
        const std::vector<double> taps = randomTaps(200, 17);
        const std::vector<cf32> x = randomSignal(5000, 19);
        // The comparison run uses the same calls of 1000, leaving the empty calls as the only
        // difference.
        const std::vector<cf32> plain = filtered(taps, {method, {}, 0}, x, {1000});

        FirFilter filter(taps, {method, {}, 0});
        std::vector<cf32> y = x;
        for (std::size_t at = 0; at < y.size(); at += 1000) {
            const std::vector<cf32> before = y;
            filter.filterInPlace(y.data() + at, 0);
            filter.filterInPlace(y.data() + at, -7);
            // This covers the buffer. A disturbed delay line would show only in later outputs,
            // which the comparison after the loop catches.
            QVERIFY(sameBits(y, before));
            filter.filterInPlace(y.data() + at, 1000);
        }
        QVERIFY(sameBits(y, plain));
    }

    void automaticMethod_data()
    {
        QTest::addColumn<int>("tapCount");
        QTest::addColumn<FirMethod>("expected");
        QTest::newRow("1 tap") << 1 << FirMethod::Direct;
        // Both rows next to the switch are derived from the engine's constant, so they follow it
        // when it is tuned.
        QTest::newRow("below the switch") << engine::kFirFastConvolutionMinTaps - 1 << FirMethod::Direct;
        QTest::newRow("at the switch") << engine::kFirFastConvolutionMinTaps << FirMethod::FastConvolution;
        QTest::newRow("65535 taps") << 65535 << FirMethod::FastConvolution;
    }

    void automaticMethod()
    {
        QFETCH(int, tapCount);
        QFETCH(FirMethod, expected);
        // The filter is built from taps alone, so the default options have to lead to the
        // automatic choice.
        const FirFilter filter(std::vector<double>(std::size_t(tapCount), 0.5));
        QCOMPARE(filter.method(), expected);
        QCOMPARE(filter.tapCount(), tapCount);
    }

    void badTapCountsRefused_data()
    {
        QTest::addColumn<int>("tapCount");
        QTest::newRow("none") << 0;
        // One more than the largest accepted count, which matchesReference runs.
        QTest::newRow("65536") << 65536;
    }

    void badTapCountsRefused()
    {
        QFETCH(int, tapCount);
        // The constructor itself must throw, so no filter with an unusable tap count can exist.
        QVERIFY_EXCEPTION_THROWN(FirFilter(std::vector<double>(std::size_t(tapCount), 1.0)), std::invalid_argument);
    }
};

// As in the bit tests, no GUI is needed, and the moc output has to follow the class it describes.
QTEST_GUILESS_MAIN(TestFir)
#include "tst_fir.moc"
