// Oscillator and frequency shift kernels: the tone's refusals, values and
// carried phase, the tone made a run at a time, the complex multiply without
// fused multiply-add, the reduced relative frequency, the shifter's phase
// across blocks, and blocks shifted on threads, several calls pending.
#include "engine/oscillator.h"
#include "exactfloat.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <random>
#include <vector>

using engine::cf32;
using engine::kTwoPi;

// Compares the tone, multiply and shift kernels with values worked out here, mostly bit for bit,
// since a block boundary or a thread must not change a single output bit. The phase ties the calls
// together: generateTone takes it by reference and leaves the phase of the next value, and
// FrequencyShifter carries it from block to block, so blocks must be passed in stream order.
// Started shifts write into the caller's buffer until their TaskGroup has been waited for, so
// results are read after the waits. The metatype declaration lets lists of run and block sizes be
// columns of the data tables.
Q_DECLARE_METATYPE(std::vector<int>)

namespace {

bool sameBits(const std::vector<cf32> &a, const std::vector<cf32> &b)
{
    // The sizes are compared first so that memcmp stays within both buffers. Comparing bytes also
    // tells 0.0 from -0.0, which == would not.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(cf32)) == 0;
}

// IQ values in which every int16 value comes in I and in Q.
std::vector<int16_t> everyValue(std::ptrdiff_t samples)
{
    std::vector<int16_t> values(2 * std::size_t(samples));
    for (std::size_t k = 0; k < values.size(); ++k)
        values[k] = int16_t(k / 2 + (k % 2) * 12345);
    return values;
}

} // namespace

class TestOscillator : public QObject
{
    Q_OBJECT

private slots:
    void toneRefuses_data()
    {
        QTest::addColumn<float>("magnitude");
        QTest::addColumn<float>("freq");
        QTest::addColumn<float>("phase");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("buffer");
        const float nan = std::numeric_limits<float>::quiet_NaN();
        QTest::newRow("magnitude 0") << 0.0f << 0.1f << 1.0f << 8 << true;
        QTest::newRow("magnitude negative") << -1.0f << 0.1f << 1.0f << 8 << true;
        QTest::newRow("freq negative") << 1.0f << -0.1f << 1.0f << 8 << true;
        QTest::newRow("freq 1.0") << 1.0f << 1.0f << 1.0f << 8 << true;
        QTest::newRow("freq 1.5") << 1.0f << 1.5f << 1.0f << 8 << true;
        QTest::newRow("freq NaN") << 1.0f << nan << 1.0f << 8 << true;
        QTest::newRow("phase negative") << 1.0f << 0.1f << -0.1f << 8 << true;
        // float(2*pi) is about 6.2831855, slightly above 2*pi in double, so it already lies
        // outside the half-open range of phases.
        QTest::newRow("phase float(2pi)") << 1.0f << 0.1f << float(kTwoPi) << 8 << true;
        QTest::newRow("phase NaN") << 1.0f << 0.1f << nan << 8 << true;
        QTest::newRow("count 0") << 1.0f << 0.1f << 1.0f << 0 << true;
        QTest::newRow("count negative") << 1.0f << 0.1f << 1.0f << -3 << true;
        QTest::newRow("no buffer") << 1.0f << 0.1f << 1.0f << 8 << false;
    }

    void toneRefuses()
    {
        QFETCH(float, magnitude);
        QFETCH(float, freq);
        QFETCH(float, phase);
        QFETCH(int, count);
        QFETCH(bool, buffer);
        // The 7s mark the buffer, so a refusal that wrote anything before returning would show.
        std::vector<cf32> out(8, cf32{7.0f, 7.0f});
        float p = phase;
        QVERIFY(!engine::generateTone(buffer ? out.data() : nullptr, count, magnitude, freq, p));
        // Compared as bytes because the NaN phase of one row is unequal even to itself.
        QCOMPARE(std::memcmp(&p, &phase, sizeof p), 0);
        for (const cf32 &v : out)
            QVERIFY(v.re == 7.0f && v.im == 7.0f);
    }

    void toneValues_data()
    {
        QTest::addColumn<float>("magnitude");
        QTest::addColumn<float>("freq");
        QTest::addColumn<float>("phase");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("tolerance");
        QTest::newRow("freq 0 from 0") << 1.0f << 0.0f << 0.0f << 5 << 0.0;
        // -0.0 is not less than zero, so it has to pass the check that refuses negative
        // frequencies.
        QTest::newRow("freq -0.0 as 0") << 1.0f << -0.0f << 0.0f << 5 << 0.0;
        QTest::newRow("one value") << 1.0f << 0.3f << 2.0f << 1 << 1e-7;
        QTest::newRow("two values") << 1.0f << 0.3f << 2.0f << 2 << 1e-7;
        QTest::newRow("0.125 from 1.0") << 1.0f << 0.125f << 1.0f << 1000 << 1e-7;
        QTest::newRow("0.999 near the top") << 1.0f << 0.999f << 6.2f << 3333 << 1e-7;
        // The tolerance grows with the magnitude, as rounding errors scale with the values.
        QTest::newRow("magnitude 3") << 3.0f << 0.2f << 0.5f << 100 << 3e-7;
        QTest::newRow("slow, a whole block") << 1.0f << 1e-6f << 4.0f << 262144 << 5e-7;
    }

    // Each value against magnitude * exp(j*(phase + 2*pi*freq*k)) in double,
    // and the carried phase against the exact phase after `count` values.
    void toneValues()
    {
        QFETCH(float, magnitude);
        QFETCH(float, freq);
        QFETCH(float, phase);
        QFETCH(int, count);
        QFETCH(double, tolerance);
        // One element more than asked for, to catch a write past the count.
        std::vector<cf32> out(std::size_t(count) + 1, cf32{7.0f, 7.0f});
        float p = phase;
        QVERIFY(engine::generateTone(out.data(), count, magnitude, freq, p));
        double worst = 0;
        for (int k = 0; k < count; ++k) {
            // Whole cycles are dropped before multiplying by 2*pi, which keeps the angle small and
            // the reference accurate. At freq 0.999 and k = 3332 the product is about 3328.668, of
            // which 0.668 of a cycle is left.
            const double a = double(phase) + kTwoPi * (double(freq) * k - std::floor(double(freq) * k));
            worst = qMax(worst, std::abs(out[k].re - magnitude * std::cos(a)));
            worst = qMax(worst, std::abs(out[k].im - magnitude * std::sin(a)));
        }
        QVERIFY2(worst <= tolerance, qPrintable(QString::number(worst)));
        QVERIFY(out[std::size_t(count)].re == 7.0f); // nothing past the count
        // The carried phase must itself be acceptable to the next call, which refuses anything
        // outside this range.
        QVERIFY(p >= 0.0f && double(p) < kTwoPi);
        // For 0.125 from 1.0 and 1000 values, the turns are 0.159155 + 125; the fraction times
        // 2*pi is 1.0 again.
        const double turns = double(phase) / kTwoPi + double(freq) * count;
        const double exact = kTwoPi * (turns - std::floor(turns));
        // The remainder measures the distance the short way round the circle. A phase of 1e-7
        // against an exact 6.2831852 is then off by about 2e-7, not by nearly a whole turn.
        const double off = std::remainder(double(p) - exact, kTwoPi);
        QVERIFY2(std::abs(off) < 1e-6, qPrintable(QString::number(off)));
    }

    void phaseAfterThreeQuarterTurnsIsSinglePrecision()
    {
        cf32 out[3];
        float p = 0.0f;
        QVERIFY(engine::generateTone(out, 3, 1.0f, 0.25f, p));
        // Three steps of a quarter turn: the phase left behind belongs to the value after the last
        // one. The last value itself stands at half a turn.
        QCOMPARE_EXACT(p, float(3.0 * kTwoPi / 4.0));
    }

    // A next phase just below 2*pi that rounds up to float(2*pi) in single
    // precision becomes 0, so the next block is generated rather than refused.
    void phaseRoundingToTwoPiBecomesZero()
    {
        const float start = std::nextafter(float(kTwoPi), 0.0f); // below 2*pi as double
        QVERIFY(double(start) < kTwoPi);
        // Floats lie about 4.8e-7 apart here, and start is about 3.0e-7 below 2*pi. The step aims
        // 3e-8 below 2*pi, which is about 2.7e-7 from start but 2.1e-7 from float(2*pi), so
        // rounding goes up.
        const float freq = float((kTwoPi - double(start) - 3e-8) / kTwoPi);
        const double next = kTwoPi * double(freq) + double(start);
        // Checks that the chosen numbers really produce the case: below 2*pi in double, not below
        // it once rounded to float.
        QVERIFY(next < kTwoPi && double(float(next)) >= kTwoPi);
        cf32 out[1];
        float p = start;
        QVERIFY(engine::generateTone(out, 1, 1.0f, freq, p));
        QCOMPARE_EXACT(p, 0.0f);
        QVERIFY(engine::generateTone(out, 1, 1.0f, freq, p));
    }

    void toneInRuns_data()
    {
        QTest::addColumn<float>("magnitude");
        QTest::addColumn<float>("freq");
        QTest::addColumn<float>("phase");
        QTest::addColumn<int>("count");
        QTest::addColumn<std::vector<int>>("runs"); // sizes, in turn
        QTest::newRow("runs of 1") << 1.0f << 0.1234567f << 0.0f << 5000 << std::vector<int>{1};
        // The run of 0 must leave the generator's state as it was.
        QTest::newRow("uneven runs") << 1.0f << 0.3f << 2.5f << 300001 << std::vector<int>{1, 2, 3, 4093, 2048, 0, 65536};
        QTest::newRow("near the top, runs of 2047") << 1.0f << 0.999f << 6.2f << 100000 << std::vector<int>{2047};
        QTest::newRow("slow, a million values in runs of 4096") << 1.0f << 1e-6f << 4.0f << 1000000 << std::vector<int>{4096};
        QTest::newRow("magnitude 3, runs of 2049") << 3.0f << 0.5f << 1.0f << 100000 << std::vector<int>{2049};
        QTest::newRow("freq 0, one run") << 1.0f << 0.0f << 0.0f << 1000 << std::vector<int>{1000};
    }

    // A run at a time, the tone's values are, bit for bit, those of one call
    // of generateTone, however the runs fall.
    void toneInRuns()
    {
        QFETCH(float, magnitude);
        QFETCH(float, freq);
        QFETCH(float, phase);
        QFETCH(int, count);
        QFETCH(std::vector<int>, runs);
        std::vector<cf32> whole(static_cast<std::size_t>(count));
        float p = phase;
        QVERIFY(engine::generateTone(whole.data(), count, magnitude, freq, p));
        std::vector<cf32> inRuns(std::size_t(count), cf32{7.0f, 7.0f});
        engine::ToneGenerator tone(magnitude, freq, phase);
        // The sizes are used over and over until count is reached. A run of 0 does not move `at`,
        // so a list needs at least one positive size or the loop would not end.
        for (int at = 0, i = 0; at < count; i = (i + 1) % int(runs.size())) {
            // Cuts the last run to what is left: after four rounds of the uneven sizes and the
            // first six of a fifth, 7122 values remain where 65536 are listed.
            const int n = std::min(runs[std::size_t(i)], count - at);
            tone.generate(inRuns.data() + at, n);
            at += n;
        }
        QVERIFY(sameBits(inRuns, whole));
    }

    void multiply_data()
    {
        QTest::addColumn<float>("tre");
        QTest::addColumn<float>("tim");
        QTest::addColumn<float>("xre");
        QTest::addColumn<float>("xim");
        QTest::addColumn<float>("re");
        QTest::addColumn<float>("im");
        const float a = 1.0f + 1.0f / 4096.0f; // a*a needs 25 bits: rounds to 1 + 2^-11
        QTest::newRow("by one") << 1.0f << 0.0f << 3.0f << -4.0f << 3.0f << -4.0f;
        QTest::newRow("by j") << 0.0f << 1.0f << 3.0f << 4.0f << -4.0f << 3.0f;
        QTest::newRow("by -j") << 0.0f << -1.0f << 100.0f << 0.0f << 0.0f << -100.0f;
        // (0.5 - 2j) * (6 + 3j) = (3 + 6) + (1.5 - 12)j = 9 - 10.5j.
        QTest::newRow("general") << 0.5f << -2.0f << 6.0f << 3.0f << 9.0f << -10.5f;
        // Rounded products: a*a - a*a is exactly 0; a fused multiply-add would
        // leave the rounding error 2^-24.
        QTest::newRow("no fused multiply-add") << a << a << a << a << 0.0f << 2.0f + 1.0f / 1024.0f;
    }

    void multiply()
    {
        QFETCH(float, tre);
        QFETCH(float, tim);
        QFETCH(float, xre);
        QFETCH(float, xim);
        QFETCH(float, re);
        QFETCH(float, im);
        // Several in a row, so the vectorised loop and its tail both take part.
        std::vector<cf32> x(19, cf32{xre, xim});
        const std::vector<cf32> t(19, cf32{tre, tim});
        // Multiplies x in place by t. The count stops one short of both vectors, so the last
        // element shows whether the loop's tail runs over.
        engine::multiplyComplex(x.data(), t.data(), 18);
        for (int k = 0; k < 18; ++k) {
            QCOMPARE_EXACT(x[k].re, re);
            QCOMPARE_EXACT(x[k].im, im);
        }
        QCOMPARE_EXACT(x[18].re, xre);
    }

    void relativeFrequency_data()
    {
        QTest::addColumn<int>("freq");
        QTest::addColumn<int>("rate");
        QTest::addColumn<float>("expected");
        QTest::newRow("1000 at 8000") << 1000 << 8000 << 0.125f;
        QTest::newRow("-2000 at 8000") << -2000 << 8000 << -0.25f;
        QTest::newRow("0") << 0 << 8000 << 0.0f;
        QTest::newRow("12345 at 48000: single division") << 12345 << 48000 << 12345.0f / 48000.0f;
        QTest::newRow("7999 at 8000") << 7999 << 8000 << 7999.0f / 8000.0f;
        QTest::newRow("8000 at 8000: none") << 8000 << 8000 << 0.0f;
        QTest::newRow("-8000 at 8000: none") << -8000 << 8000 << 0.0f;
        QTest::newRow("9000 at 8000 like 1000") << 9000 << 8000 << 0.125f;
        // The reduction keeps the sign of the frequency: -9000 leaves -1000, not 7000.
        QTest::newRow("-9000 at 8000 like -1000") << -9000 << 8000 << -0.125f;
        QTest::newRow("17000 at 8000") << 17000 << 8000 << 0.125f;
        QTest::newRow("100 at 3") << 100 << 3 << 1.0f / 3.0f;
        QTest::newRow("anything at 1") << 123456789 << 1 << 0.0f;
        // Quotients whose nearest float is 1.0: one whole cycle off.
        QTest::newRow("999999999 at 1e9") << 999999999 << 1000000000 << float(-1e-9);
        // The quotient would round to -1.0, outside the open range, so a whole cycle is added:
        // -0.999999999 + 1 = 1e-9.
        QTest::newRow("-999999999 at 1e9") << -999999999 << 1000000000 << float(1e-9);
        QTest::newRow("1410065406 at 1410065407")
            << 1410065406 << 1410065407 << float(-1.0 / 1410065407.0);
        // Operands above 2^24: the remainder and the rate are each rounded to
        // single precision, then divided in single precision (here 2^24+1
        // becomes 2^24, and the quotient is a half either way).
        QTest::newRow("2^24+1 at 2^25") << 16777217 << 33554432 << float(16777217.0 / 33554432.0);
        // Rows where that rounding shows: a quotient rounded once from the
        // exact operands would differ in the last bit or two.
        QTest::newRow("2^24+1 at 2^24+3: operands 2^24 and 2^24+4")
            << 16777217 << 16777219 << 16777216.0f / 16777220.0f;
        QTest::newRow("-(2^24+1) at 2^24+3") << -16777217 << 16777219 << -16777216.0f / 16777220.0f;
        // Floats of this size are 16 apart for the first operand and 64 apart for the second, so
        // 152172663 becomes 152172656 and 904629223 becomes 904629248 before the division.
        QTest::newRow("152172663 at 904629223") << 152172663 << 904629223 << 152172656.0f / 904629248.0f;
        // Three times the rate is taken off first, 1379339240 - 1090674978 = 288664262, and that
        // remainder is what gets rounded. Rounding the frequency before reducing it could give
        // another result.
        QTest::newRow("1379339240 at 363558326, reduced to 288664262")
            << 1379339240 << 363558326 << 288664256.0f / 363558336.0f;
        QTest::newRow("-710587362 at 401777749, reduced to -308809613")
            << -710587362 << 401777749 << -308809600.0f / 401777760.0f;
    }

    void relativeFrequency()
    {
        QFETCH(int, freq);
        QFETCH(int, rate);
        QFETCH(float, expected);
        const float r = engine::relativeFrequency(freq, rate);
        QCOMPARE_EXACT(r, expected);
        // generateTone refuses a frequency of 1.0, so a relative frequency that rounded to one
        // whole cycle would leave the shifter without a tone.
        QVERIFY(r > -1.0f && r < 1.0f);
    }

    void shifterAcrossBlocks_data()
    {
        QTest::addColumn<float>("r");
        QTest::addColumn<std::vector<int>>("blocks");
        QTest::addColumn<QList<int>>("expected");
        // For r > 0 the tone is conjugated and turns through 1, -j, -1, j, which takes (100, 0) to
        // (100, 0), (0, -100), (-100, 0), (0, 100). A negative r turns the other way.
        const QList<int> down{100, 0, 0, -100, -100, 0, 0, 100};
        const QList<int> up{100, 0, 0, 100, -100, 0, 0, -100};
        QTest::newRow("r 0.25, one block") << 0.25f << std::vector<int>{4} << down;
        QTest::newRow("r 0.25, blocks 3+1") << 0.25f << std::vector<int>{3, 1} << down;
        QTest::newRow("r 0.25, blocks 1+1+2") << 0.25f << std::vector<int>{1, 1, 2} << down;
        QTest::newRow("r -0.25, one block") << -0.25f << std::vector<int>{4} << up;
        QTest::newRow("r -0.25, blocks 3+1") << -0.25f << std::vector<int>{3, 1} << up;
        // A refused r gives silence rather than the input passed through unshifted.
        QTest::newRow("refused r 1.0: zeros") << 1.0f << std::vector<int>{3, 1}
                                              << QList<int>{0, 0, 0, 0, 0, 0, 0, 0};
    }

    // Four samples (100, 0) shifted and truncated to int16 as the programs do.
    void shifterAcrossBlocks()
    {
        QFETCH(float, r);
        QFETCH(std::vector<int>, blocks);
        QFETCH(QList<int>, expected);
        std::vector<cf32> x(4, cf32{100.0f, 0.0f});
        engine::FrequencyShifter shifter(r, 4);
        int at = 0;
        for (int n : blocks) {
            shifter.shift(x.data() + at, n);
            at += n;
        }
        std::vector<int16_t> out(8);
        // Truncation makes this strict: a product of 99.99999 would come out as 99, so the
        // quarter-turn values have to be accurate enough to give a full 100.
        engine::truncateToInt16(x.data(), 4, out.data());
        QCOMPARE(QList<int>(out.begin(), out.end()), expected);
    }

    void shifterCarriesPhaseOfThreeSamples()
    {
        std::vector<cf32> x(3, cf32{1.0f, 0.0f});
        engine::FrequencyShifter up(0.25f, 3);
        engine::FrequencyShifter down(-0.25f, 3);
        up.shift(x.data(), 3);
        down.shift(x.data(), 3);
        QCOMPARE_EXACT(up.phase(), float(3.0 * kTwoPi / 4.0));
        // Both directions carry the same positive phase, as it advances by the size of r and the
        // sign decides about conjugation.
        QCOMPARE_EXACT(down.phase(), float(3.0 * kTwoPi / 4.0));
        up.shift(x.data(), 0); // an empty block changes nothing
        QCOMPARE_EXACT(up.phase(), float(3.0 * kTwoPi / 4.0));
    }

    void shifterAtZeroCopies()
    {
        std::mt19937 gen(3);
        std::vector<cf32> x(1000);
        // Converted integers contain no -0.0, so the byte comparison below asks for exactly the
        // input back.
        for (cf32 &v : x)
            v = {float(int16_t(gen())), float(int16_t(gen()))};
        const std::vector<cf32> before = x;
        engine::FrequencyShifter shifter(0.0f, 600);
        shifter.shift(x.data(), 600);
        shifter.shift(x.data() + 600, 400);
        QCOMPARE(std::memcmp(x.data(), before.data(), x.size() * sizeof(cf32)), 0);
        QCOMPARE_EXACT(shifter.phase(), 0.0f);
    }

    // The shifts equal the definition worked out block by block here
    // (generateTone from the phase the block before left, conjugated for
    // r > 0, multiplyComplex, truncation), over every int16 value in I and in
    // Q, for blocks of which some are shorter than the shifter's block size:
    // on floats, on IQ bytes, and started one block per call, every call
    // pending until the end.
    void shiftEqualsDefinition_data()
    {
        QTest::addColumn<float>("r");
        QTest::addColumn<int>("maxSamples");
        QTest::addColumn<std::vector<int>>("blocks");
        const std::vector<int> full{20000, 20000, 20000, 20000};
        const std::vector<int> uneven{20000, 19999, 20000, 1, 20000, 3, 20000, 997};
        QTest::newRow("r 0.1234567, full blocks") << 0.1234567f << 20000 << full;
        QTest::newRow("r 0.1234567, short blocks") << 0.1234567f << 20000 << uneven;
        QTest::newRow("r -0.3, short blocks") << -0.3f << 20000 << uneven;
        // Sample 20423 holds Q = -32768 and is turned by half a cycle to 32768, one more than
        // int16 can hold, so this row also compares how the paths treat that value.
        QTest::newRow("r 0.5 (values at +-1)") << 0.5f << 20000 << uneven;
        QTest::newRow("r 0") << 0.0f << 20000 << full;
        QTest::newRow("r 1e-6, blocks far below the block size") << 1e-6f << (1 << 22) << uneven;
    }

    void shiftEqualsDefinition()
    {
        QFETCH(float, r);
        QFETCH(int, maxSamples);
        QFETCH(std::vector<int>, blocks);
        int total = 0;
        for (int n : blocks)
            total += n;
        const std::vector<int16_t> values = everyValue(total);
        std::vector<int16_t> expected = values;
        std::vector<int16_t> viaFloats = values;
        std::vector<int16_t> onBytes = values;
        std::vector<int16_t> started = values;

        engine::FrequencyShifter floatShifter(r, maxSamples);
        engine::FrequencyShifter byteShifter(r, maxSamples);
        engine::FrequencyShifter startShifter(r, maxSamples, 3);
        // Declared after the buffers and the shifter, so it is destroyed before them. If a check
        // fails and returns early, the groups wait for their tasks while the memory those tasks
        // write to still exists.
        std::deque<engine::TaskGroup> pending;
        // Has to hold the largest block in the rows. The conversions write 2 * n floats from the
        // first re on, which relies on re and im lying side by side in cf32.
        std::vector<cf32> samples(20000);
        std::vector<cf32> tone(20000);
        float phase = 0.0f;
        int at = 0;
        for (int n : blocks) {
            engine::int16ToFloat(expected.data() + 2 * at, &samples[0].re, 2 * n);
            // Takes the size of r, because a negative frequency is refused, and moves `phase` on
            // for the next block. The direction comes from the conjugation that follows.
            QVERIFY(engine::generateTone(tone.data(), n, 1.0f, std::fabs(r), phase));
            if (r > 0.0f)
                engine::invertBlock(tone.data(), n);
            engine::multiplyComplex(samples.data(), tone.data(), n);
            engine::truncateToInt16(samples.data(), n, expected.data() + 2 * at);

            engine::int16ToFloat(viaFloats.data() + 2 * at, &samples[0].re, 2 * n);
            floatShifter.shift(samples.data(), n);
            engine::truncateToInt16(samples.data(), n, viaFloats.data() + 2 * at);

            byteShifter.shiftIq(onBytes.data() + 2 * at, n);
            pending.emplace_back();
            startShifter.startIq(started.data() + 2 * at, n, pending.back());
            at += n;
        }
        // The started blocks may be written until here, so `started` is compared after these
        // waits.
        for (engine::TaskGroup &call : pending)
            call.wait();
        QVERIFY(viaFloats == expected);
        QVERIFY(onBytes == expected);
        QVERIFY(started == expected);
        QCOMPARE_EXACT(floatShifter.phase(), phase);
        QCOMPARE_EXACT(byteShifter.phase(), phase);
        QCOMPARE_EXACT(startShifter.phase(), phase);
    }

    void startedBlocks_data()
    {
        QTest::addColumn<float>("r");
        QTest::addColumn<int>("blockSamples");
        QTest::addColumn<int>("callSamples"); // a whole number of blocks, but for the last call
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("pending");
        for (int threads : {1, 3, 16}) {
            // 262144 samples of two int16 values make 1 MiB. The total is three full calls and a
            // last one of 100003 samples, less than a single block.
            QTest::addRow("1 MiB blocks, 4 MiB calls, last block short, %d threads", threads)
                << 0.1234567f << 262144 << 4 * 262144 << 3 * 262144 * 4 + 100003 << threads << 3;
            // The last call has 100001 samples: 33333 blocks of 3 and one of 2.
            QTest::addRow("blocks of 3, last short, %d threads", threads)
                << -0.3f << 3 << 3 * 100000 << 1000001 << threads << 2;
        }
        QTest::newRow("blocks of 1") << 0.3f << 1 << 70000 << 300000 << 16 << 1000;
        // 201 calls are made, the last of 999 samples. As 1000 may be pending, no call is waited
        // for until all have started.
        QTest::newRow("blocks of 1000, calls of one") << 0.4999f << 1000 << 1000 << 200999 << 16 << 1000;
        QTest::newRow("blocks of 16383, calls of 9") << -0.0001f << 16383 << 9 * 16383 << 400000 << 3 << 2;
        QTest::newRow("a large block, 10 MiB") << 0.1f << 2621440 << 2621440 << 2 * 2621440 + 7 << 16 << 3;
        QTest::newRow("r 0") << 0.0f << 4096 << 4 * 4096 << 100000 << 16 << 3;
        QTest::newRow("refused r 1.0: zeros") << 1.0f << 4096 << 4 * 4096 << 100000 << 3 << 3;
    }

    // Calls of several blocks started on threads, some pending while the next
    // start, give byte for byte what shiftIq gives block by block, and leave
    // the same phase.
    void startedBlocks()
    {
        QFETCH(float, r);
        QFETCH(int, blockSamples);
        QFETCH(int, callSamples);
        QFETCH(int, total);
        QFETCH(int, threads);
        QFETCH(int, pending);
        const std::vector<int16_t> values = everyValue(total);
        std::vector<int16_t> expected = values;
        engine::FrequencyShifter byBlock(r, blockSamples);
        // The reference goes through shiftIq one block at a time; the last block is cut to the
        // samples left.
        for (int at = 0; at < total; at += blockSamples)
            byBlock.shiftIq(expected.data() + 2 * at, std::min(blockSamples, total - at));

        std::vector<int16_t> got = values;
        engine::FrequencyShifter shifter(r, blockSamples, threads);
        // As it is declared last, an early return waits for the running calls before the shifter
        // and `got` go away.
        std::deque<engine::TaskGroup> inFlight;
        for (int at = 0; at < total; at += callSamples) {
            inFlight.emplace_back();
            shifter.startIq(got.data() + 2 * at, std::min(callSamples, total - at), inFlight.back());
            // Waits for the oldest call first and lets at most `pending` calls stay in flight, so
            // new calls start while earlier ones may still be running.
            while (int(inFlight.size()) > pending) {
                inFlight.front().wait();
                inFlight.pop_front();
            }
        }
        for (engine::TaskGroup &call : inFlight)
            call.wait();
        QVERIFY(got == expected);
        // An equal phase means that a further block would continue the tone at the same point,
        // whichever way the earlier ones were shifted.
        QCOMPARE_EXACT(shifter.phase(), byBlock.phase());
    }
};

QTEST_GUILESS_MAIN(TestOscillator)
#include "tst_oscillator.moc"
