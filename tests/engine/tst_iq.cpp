// IQ block conversion: exact int16 -> float, truncating and saturating
// float -> int16, the conjugation kernel and the block-size rule.
#include "engine/iq.h"
#include "suite.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using engine::cf32;

class TestIq : public QObject
{
    Q_OBJECT

private slots:
    void int16ToFloatIsExact()
    {
        std::vector<int16_t> values;
        for (int v = -32768; v <= 32767; ++v)
            values.push_back(int16_t(v));
        values.insert(values.end(), {-32768, 32767, -1, 0, 1, 12345, -12345}); // a tail after whole vectors
        std::vector<float> floats(values.size());
        engine::int16ToFloat(values.data(), floats.data(), std::ptrdiff_t(values.size()));
        for (std::size_t i = 0; i < values.size(); ++i)
            QCOMPARE(floats[i], float(values[i]));
    }

    void int16ToFloatFromUnalignedBytes()
    {
        const unsigned char bytes[] = {0xAA, 0x34, 0x12, 0x00, 0x80, 0xFF, 0xFF};
        float out[3];
        engine::int16ToFloat(bytes + 1, out, 3);
        QCOMPARE(out[0], 4660.0f);
        QCOMPARE(out[1], -32768.0f);
        QCOMPARE(out[2], -1.0f);
    }

    void floatToInt16_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<int>("expected");
        const float inf = std::numeric_limits<float>::infinity();
        QTest::newRow("1.9 truncates") << 1.9f << 1;
        QTest::newRow("-0.9 truncates") << -0.9f << 0;
        QTest::newRow("-0.5") << -0.5f << 0;
        QTest::newRow("32767.9") << 32767.9f << 32767;
        QTest::newRow("-32768.9") << -32768.9f << -32768;
        QTest::newRow("32768 saturates") << 32768.0f << 32767;
        QTest::newRow("40000.5 saturates") << 40000.5f << 32767;
        QTest::newRow("-32769 saturates") << -32769.0f << -32768;
        QTest::newRow("65536 saturates") << 65536.0f << 32767;
        QTest::newRow("3e9 saturates") << 3.0e9f << 32767;
        QTest::newRow("-3e9 saturates") << -3.0e9f << -32768;
        QTest::newRow("+inf") << inf << 32767;
        QTest::newRow("-inf") << -inf << -32768;
        QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << 0;
        QTest::newRow("-0.0") << -0.0f << 0;
    }

    void floatToInt16()
    {
        QFETCH(float, value);
        QFETCH(int, expected);
        // Each value at every position of a vector-sized run, so vectorised and
        // scalar tails agree.
        for (int count : {1, 7, 33}) {
            std::vector<float> in(count, value);
            std::vector<unsigned char> out(2 * count, 0xEE);
            engine::floatToInt16Truncate(in.data(), out.data(), count);
            for (int i = 0; i < count; ++i) {
                int16_t v;
                std::memcpy(&v, out.data() + 2 * i, 2);
                QCOMPARE(int(v), expected);
            }
        }
    }

    // Every quarter step across the int16 range and beyond, and random floats
    // up to 1e6, against truncation with the clamp applied: the vector path
    // and the loop that finishes each run agree with the definition.
    void floatToInt16AgreesWithTrunc()
    {
        std::vector<float> in;
        for (int k = -4 * 33000; k <= 4 * 33000; ++k)
            in.push_back(float(k) / 4.0f);
        std::mt19937 gen(7);
        std::uniform_real_distribution<float> wide(-1.0e6f, 1.0e6f);
        for (int i = 0; i < 100003; ++i)
            in.push_back(wide(gen));
        std::vector<int16_t> out(in.size());
        engine::floatToInt16Truncate(in.data(), out.data(), std::ptrdiff_t(in.size()));
        for (std::size_t i = 0; i < in.size(); ++i) {
            const float t = std::trunc(in[i]);
            const int expected = t > 32767.0f ? 32767 : t < -32768.0f ? -32768 : int(t);
            if (out[i] != expected)
                QFAIL(qPrintable(QStringLiteral("%1 gave %2").arg(double(in[i]), 0, 'g', 9).arg(out[i])));
        }
    }

    void truncateToInt16WritesOnlyWholeSamples()
    {
        cf32 samples[2] = {{1.5f, -2.5f}, {100.0f, -32768.0f}};
        unsigned char bytes[10];
        std::memset(bytes, 0x77, sizeof bytes);
        engine::truncateToInt16(samples, 2, bytes);
        const unsigned char expected[] = {1, 0, 0xFE, 0xFF, 100, 0, 0x00, 0x80, 0x77, 0x77};
        QCOMPARE(QByteArray(reinterpret_cast<char *>(bytes), 10),
                 QByteArray(reinterpret_cast<const char *>(expected), 10));
        engine::truncateToInt16(samples, 0, bytes); // nothing to do
    }

    void invertBlockFlipsOnlyImaginarySign()
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        cf32 buf[5] = {{100, -5}, {0, 32767}, {-32768, -32768}, {7, 0}, {nan, nan}};
        engine::invertBlock(buf, 4);
        QCOMPARE(buf[0].re, 100.0f);
        QCOMPARE(buf[0].im, 5.0f);
        QCOMPARE(buf[1].im, -32767.0f);
        QCOMPARE(buf[2].re, -32768.0f);
        QCOMPARE(buf[2].im, 32768.0f);
        QVERIFY(std::signbit(buf[3].im)); // +0.0 became -0.0
        QVERIFY(std::isnan(buf[4].im));   // beyond the count: untouched
        QVERIFY(!std::signbit(buf[4].im));
        engine::invertBlock(buf, 0);
        engine::invertBlock(buf, -3);
        QCOMPARE(buf[0].im, 5.0f);
    }

    // The in-register inversion equals the three steps it stands for, for
    // every int16 value in both I and Q (the second run of values is shifted
    // by an odd step), at an odd byte address, with a count that leaves a tail
    // after the vector path; bytes past the count stay.
    void invertIqBlockEqualsFloatPath()
    {
        const int samples = 65536 + 5;
        std::vector<int16_t> values(2 * samples);
        for (int k = 0; k < 2 * samples; ++k)
            values[k] = int16_t(k % 65536 - 32768 + (k / 65536) * 12345);
        std::vector<unsigned char> bytes(4 * samples + 3, 0x5A);
        std::memcpy(bytes.data() + 1, values.data(), 4 * samples);

        std::vector<float> floats(2 * samples);
        engine::int16ToFloat(bytes.data() + 1, floats.data(), 2 * samples);
        engine::invertBlock(reinterpret_cast<cf32 *>(floats.data()), samples);
        std::vector<unsigned char> expected(bytes);
        engine::floatToInt16Truncate(floats.data(), expected.data() + 1, 2 * samples - 2); // the last sample stays

        engine::invertIqBlock(bytes.data() + 1, samples - 1);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(bytes.data()), int(bytes.size())),
                 QByteArray(reinterpret_cast<char *>(expected.data()), int(expected.size())));
    }

    void usableBlockSize_data()
    {
        QTest::addColumn<qlonglong>("requested");
        QTest::addColumn<int>("expected");
        QTest::newRow("default") << qint64(kDefaultBlockSize) << kDefaultBlockSize;
        QTest::newRow("rounded down") << qint64(kDefaultBlockSize + 3) << kDefaultBlockSize;
        QTest::newRow("4") << 4LL << 4;
        QTest::newRow("3 -> 0") << 3LL << 0;
        QTest::newRow("0") << 0LL << 0;
        QTest::newRow("negative") << -8LL << 0;
        QTest::newRow("just below 1 GiB") << (1LL << 30) - 1 << (1 << 30) - 4;
        QTest::newRow("1 GiB") << (1LL << 30) << 0;
    }

    void usableBlockSize()
    {
        QFETCH(qlonglong, requested);
        QFETCH(int, expected);
        QCOMPARE(engine::usableBlockSize(requested), expected);
    }
};

QTEST_GUILESS_MAIN(TestIq)
#include "tst_iq.moc"
