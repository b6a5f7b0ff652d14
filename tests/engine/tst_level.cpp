// Level kernels: min/max and peak of int16 values, scaling, and the rounding,
// saturating float -> int16 conversion.
#include "engine/iq.h"
#include "engine/level.h"
#include "exactfloat.h"

#include <QtTest>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

// Copying with memcpy avoids any alignment or aliasing demand on the byte buffer. An odd last byte
// is dropped: 7 bytes give 3 values.
std::vector<int16_t> fromBytes(const std::vector<unsigned char> &bytes)
{
    std::vector<int16_t> v(bytes.size() / 2);
    std::memcpy(v.data(), bytes.data(), 2 * v.size());
    return v;
}

// Runs the rounding kernel into a byte buffer, as its callers here do. The 0xEE fill reads back as
// -4370 wherever the kernel leaves a value unwritten.
std::vector<int16_t> rounded(const std::vector<float> &in)
{
    std::vector<unsigned char> out(2 * in.size(), 0xEE);
    engine::floatToInt16Round(in.data(), out.data(), std::ptrdiff_t(in.size()));
    return fromBytes(out);
}

} // namespace

class TestLevel : public QObject
{
    Q_OBJECT

private slots:
    // The peak is the larger of the two magnitudes and needs an int: -32768 has magnitude 32768,
    // which int16_t cannot hold.
    void peak_data()
    {
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<int>("smallest");
        QTest::addColumn<int>("largest");
        QTest::addColumn<int>("peak");
        QTest::newRow("mixed") << QList<int>{3, -1000, 999, 0} << -1000 << 999 << 1000;
        QTest::newRow("positive largest") << QList<int>{-5, 1000, 7} << -5 << 1000 << 1000;
        QTest::newRow("all negative") << QList<int>{-3, -7, -2} << -7 << -2 << 7;
        QTest::newRow("all positive") << QList<int>{3, 7, 2} << 2 << 7 << 7;
        QTest::newRow("-32768 counts 32768") << QList<int>{-32768, 32767, 5} << -32768 << 32767 << 32768;
        QTest::newRow("-32768 alone") << QList<int>{-32768} << -32768 << -32768 << 32768;
        QTest::newRow("zeros") << QList<int>{0, 0} << 0 << 0 << 0;
    }

    void peak()
    {
        QFETCH(QList<int>, values);
        QFETCH(int, smallest);
        QFETCH(int, largest);
        QFETCH(int, peak);
        // Amid zeros at several offsets of runs longer than a vector, from an
        // odd byte address.
        for (int pad : {0, 1, 5, 40}) {
            // With pad 0 the values stand alone. Otherwise zeros on both sides move them to
            // another lane and take part in the minimum and maximum.
            std::vector<int16_t> v(std::size_t(pad), int16_t(0));
            for (int x : values)
                v.push_back(int16_t(x));
            v.insert(v.end(), std::size_t(pad), int16_t(0));
            std::vector<unsigned char> bytes(1 + 2 * v.size());
            std::memcpy(bytes.data() + 1, v.data(), 2 * v.size());
            const std::ptrdiff_t count = std::ptrdiff_t(v.size());
            // These starting zeros must not leak into the result: for 3, 7, 2 without padding the
            // minimum has to be 2, not 0.
            int16_t lo = 0;
            int16_t hi = 0;
            QVERIFY(engine::minMaxInt16(bytes.data() + 1, count, lo, hi));
            // Padding zeros pull the limits towards 0, so 3, 7, 2 then has minimum 0. The peak
            // needs no such correction, because a magnitude is never below 0.
            QCOMPARE(int(lo), pad ? qMin(smallest, 0) : smallest);
            QCOMPARE(int(hi), pad ? qMax(largest, 0) : largest);
            QCOMPARE(engine::peakMagnitude(bytes.data() + 1, count), peak);
        }
    }

    void emptyRunWritesNothing()
    {
        const int16_t v[1] = {5};
        int16_t lo = 77;
        int16_t hi = 88;
        // An empty or negative run has no minimum, so the kernel returns false and leaves lo and
        // hi alone. The peak of an empty run is 0, the same as for a run of zeros.
        QVERIFY(!engine::minMaxInt16(v, 0, lo, hi));
        QVERIFY(!engine::minMaxInt16(v, -2, lo, hi));
        QCOMPARE(int(lo), 77);
        QCOMPARE(int(hi), 88);
        QCOMPARE(engine::peakMagnitude(v, 0), 0);
    }

    void scaleBlockMultipliesInSinglePrecision()
    {
        std::vector<float> v{1.0f, -1000.0f, 3.0f, 0.1f, 7.0f};
        engine::scaleBlock(v.data(), 4, 2.5f);
        QCOMPARE_EXACT(v[0], 2.5f);
        QCOMPARE_EXACT(v[1], -2500.0f);
        QCOMPARE_EXACT(v[2], 7.5f);
        // 0.1f * 2.5f has no exact float result, so this value depends on the product being
        // rounded once, in single precision. Plain QCOMPARE would accept nearly equal floats.
        QCOMPARE_EXACT(v[3], 0.1f * 2.5f);
        QCOMPARE_EXACT(v[4], 7.0f); // beyond the count
    }

    void round_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<int>("expected");
        const float inf = std::numeric_limits<float>::infinity();
        QTest::newRow("2.5 to even") << 2.5f << 2;
        QTest::newRow("3.5 to even") << 3.5f << 4;
        QTest::newRow("-2.5 to even") << -2.5f << -2;
        QTest::newRow("-3.5 to even") << -3.5f << -4;
        QTest::newRow("0.5") << 0.5f << 0;
        QTest::newRow("1.5") << 1.5f << 2;
        QTest::newRow("-0.5") << -0.5f << 0;
        // This row and the next use the floats directly beside 2.5, so only an exact tie may go to
        // the even neighbour.
        QTest::newRow("2.4999998") << 2.4999998f << 2;
        QTest::newRow("2.5000002") << 2.5000002f << 3;
        QTest::newRow("-1.7") << -1.7f << -2;
        QTest::newRow("32766.5 to even") << 32766.5f << 32766;
        QTest::newRow("32767.4") << 32767.4f << 32767;
        // The tie goes to 32768, one past the range, and the clamp brings it back to 32767. At the
        // other end -32768.5 ties to -32768, which still fits.
        QTest::newRow("32767.5 saturates") << 32767.5f << 32767;
        QTest::newRow("32768 saturates") << 32768.0f << 32767;
        QTest::newRow("-32768.5 saturates") << -32768.5f << -32768;
        QTest::newRow("-32769 saturates") << -32769.0f << -32768;
        QTest::newRow("4194304.5 saturates") << 4194304.5f << 32767;
        QTest::newRow("-12582912 saturates") << -12582912.0f << -32768;
        QTest::newRow("3e9 saturates") << 3.0e9f << 32767;
        QTest::newRow("-3e38 saturates") << -3.0e38f << -32768;
        QTest::newRow("max float") << std::numeric_limits<float>::max() << 32767;
        QTest::newRow("+inf") << inf << 32767;
        QTest::newRow("-inf") << -inf << -32768;
        QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << 0;
        QTest::newRow("-0.0") << -0.0f << 0;
        QTest::newRow("tiny") << 1e-40f << 0;
    }

    void round()
    {
        QFETCH(float, value);
        QFETCH(int, expected);
        // A lone value, a short run and a longer one with a tail must all round alike.
        for (int count : {1, 7, 33}) {
            const std::vector<int16_t> out = rounded(std::vector<float>(std::size_t(count), value));
            for (int16_t v : out)
                QCOMPARE(int(v), expected);
        }
    }

    // The in-register scaling equals the three steps it stands for, for every
    // int16 value, with factors that keep, shrink, grow past the range and
    // flip the sign, at an odd byte address with a tail after the vector path.
    void scaleInt16EqualsFloatPath_data()
    {
        QTest::addColumn<float>("factor");
        QTest::newRow("1") << 1.0f;
        // The factor is exactly 0.5, so each odd value lands on a tie: 5 becomes 2.5 and then 2,
        // while 7 becomes 3.5 and then 4.
        QTest::newRow("16384/32768 (halves to even)") << 16384.0f / 32768.0f;
        QTest::newRow("1400/32767") << 1400.0f / 32767.0f;
        QTest::newRow("0.3") << 0.3f;
        QTest::newRow("2.7 saturates") << 2.7f;
        // Negating -32768 gives 32768, which must clamp to 32767.
        QTest::newRow("-1 flips") << -1.0f;
        // Nonzero values become infinities and saturate by sign, while 0 times infinity is NaN,
        // which must come out as 0.
        QTest::newRow("inf") << std::numeric_limits<float>::infinity();
    }

    void scaleInt16EqualsFloatPath()
    {
        QFETCH(float, factor);
        const int count = 65536 + 13;
        std::vector<unsigned char> bytes(2 * count + 3, 0x5A);
        for (int k = 0; k < count; ++k) {
            // The first 65536 values cover the whole int16 range, and the last 13 start again from
            // -32768.
            const int16_t v = int16_t(k % 65536 - 32768);
            std::memcpy(bytes.data() + 1 + 2 * k, &v, 2);
        }
        std::vector<float> floats(count);
        engine::int16ToFloat(bytes.data() + 1, floats.data(), count);
        engine::scaleBlock(floats.data(), count, factor);
        // Copied before scaleInt16 changes bytes, so the guard bytes and the last value are the
        // same in both buffers, and the final comparison also catches writes outside the run.
        std::vector<unsigned char> expected(bytes);
        engine::floatToInt16Round(floats.data(), expected.data() + 1, count - 1); // the last value stays

        engine::scaleInt16(bytes.data() + 1, count - 1, factor);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(bytes.data()), int(bytes.size())),
                 QByteArray(reinterpret_cast<char *>(expected.data()), int(expected.size())));
    }

    // Every quarter step across the int16 range and beyond, and random floats,
    // against the C library's round-to-nearest-even with the clamp applied.
    void roundAgreesWithNearbyint()
    {
        // std::nearbyint follows the current rounding mode, so the reference is round-to-even only
        // while this holds.
        QCOMPARE(std::fegetround(), FE_TONEAREST);
        std::vector<float> in;
        // Quarters in this range are exact in float, so the .5 steps are true ties. The sweep runs
        // from -33000 to 33000, past both limits.
        for (int k = -4 * 33000; k <= 4 * 33000; ++k)
            in.push_back(float(k) / 4.0f);
        std::mt19937 gen(11);
        std::uniform_real_distribution<float> wide(-70000.0f, 70000.0f);
        for (int i = 0; i < 100000; ++i)
            in.push_back(wide(gen));
        const std::vector<int16_t> out = rounded(in);
        for (std::size_t i = 0; i < in.size(); ++i) {
            const float r = std::nearbyint(in[i]);
            // Clamping comes after rounding: 32767.5 rounds to 32768 and then becomes 32767.
            const int expected = r > 32767.0f ? 32767 : r < -32768.0f ? -32768 : int(r);
            // A plain test keeps the loop light, and nine significant digits are enough to
            // identify the failing float exactly.
            if (out[i] != expected)
                QFAIL(qPrintable(QStringLiteral("%1 gave %2").arg(double(in[i]), 0, 'g', 9).arg(out[i])));
        }
    }
};

QTEST_GUILESS_MAIN(TestLevel)
#include "tst_level.moc"
