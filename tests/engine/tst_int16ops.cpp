// Saturating 16-bit sum and the I/Q split, against plain per-value references
// at lengths that cover the vector loops' bodies and tails.
#include "engine/int16ops.h"

#include <QtTest>

#include <random>
#include <vector>

namespace {

// The fixed seed repeats the same values on each run, so a failure can be reproduced. They span
// the full int16 range, so sums of two such vectors often clamp.
std::vector<int16_t> randomValues(std::size_t count, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> dist(-32768, 32767);
    std::vector<int16_t> v(count);
    for (auto &x : v)
        x = int16_t(dist(gen));
    return v;
}

} // namespace

class TestInt16Ops : public QObject
{
    Q_OBJECT

private slots:
    // Covers clamping at both ends, sums that land exactly on a limit, and opposite extremes that
    // need no clamp: 32767 + -32768 is -1.
    void addClamps_data()
    {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("sum");
        QTest::newRow("30000 + 10000") << 30000 << 10000 << 32767;
        QTest::newRow("-30000 + -10000") << -30000 << -10000 << -32768;
        QTest::newRow("-32768 + -1") << -32768 << -1 << -32768;
        QTest::newRow("32767 + 0") << 32767 << 0 << 32767;
        QTest::newRow("100 + -200") << 100 << -200 << -100;
        QTest::newRow("32767 + 32767") << 32767 << 32767 << 32767;
        QTest::newRow("-32768 + -32768") << -32768 << -32768 << -32768;
        QTest::newRow("32767 + -32768") << 32767 << -32768 << -1;
        QTest::newRow("32767 + 1") << 32767 << 1 << 32767;
    }

    void addClamps()
    {
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(int, sum);
        // Repeated across a whole vector width and a tail, so both paths see it.
        const std::size_t n = 37;
        // The fill 0x5555 is 21845, a sum no row expects, so an element left unwritten fails. With
        // 37 values, registers of 8 or 16 lanes leave a tail of 5.
        std::vector<int16_t> va(n, int16_t(a)), vb(n, int16_t(b)), out(n, 0x5555);
        engine::addSaturate(va.data(), vb.data(), out.data(), std::ptrdiff_t(n));
        for (std::size_t k = 0; k < n; ++k)
            QCOMPARE(int(out[k]), sum);
    }

    void addMatchesReference_data()
    {
        QTest::addColumn<int>("count");
        for (int count : {1, 7, 8, 9, 31, 64, 1001})
            QTest::newRow(qPrintable(QString::number(count))) << count;
    }

    void addMatchesReference()
    {
        QFETCH(int, count);
        // One spare element in each vector keeps an overrun by one inside the buffers, where it
        // shows as a changed guard in out.
        const auto a = randomValues(std::size_t(count) + 1, 1);
        const auto b = randomValues(std::size_t(count) + 1, 2);
        std::vector<int16_t> out(std::size_t(count) + 1, 0x1234);
        engine::addSaturate(a.data(), b.data(), out.data(), count);
        // The reference adds in int, where two int16 values cannot overflow, then clamps: 20000 +
        // 20000 is 40000, which becomes 32767.
        for (int k = 0; k < count; ++k)
            QCOMPARE(int(out[k]), qBound(-32768, int(a[k]) + int(b[k]), 32767));
        QCOMPARE(int(out[count]), 0x1234); // nothing written past the count

        // In place: the sum over one of its operands.
        auto inPlace = a;
        // Output aliases the first operand, so each input must be read before its slot is
        // overwritten. The result of the separate-buffer call above is the reference.
        engine::addSaturate(inPlace.data(), b.data(), inPlace.data(), count);
        QCOMPARE(std::vector<int16_t>(inPlace.begin(), inPlace.begin() + count),
                 std::vector<int16_t>(out.begin(), out.begin() + count));
    }

    void splitExample()
    {
        const int16_t iq[] = {100, -5, -32768, 32767};
        int16_t re[2], im[2];
        engine::splitComplex(iq, re, im, 2);
        // The hex is in little-endian order: 100 is 0x0064, stored as 64 00, and -32768 is 0x8000,
        // stored as 00 80.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(re), 4), QByteArray::fromHex("64000080"));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(im), 4), QByteArray::fromHex("fbffff7f"));
    }

    void splitMatchesReference_data()
    {
        QTest::addColumn<int>("samples");
        for (int samples : {1, 3, 8, 17, 1000})
            QTest::newRow(qPrintable(QString::number(samples))) << samples;
    }

    void splitMatchesReference()
    {
        QFETCH(int, samples);
        // The count given to splitComplex is in I/Q pairs, so the input holds twice that many
        // values.
        const auto iq = randomValues(2 * std::size_t(samples), 3);
        std::vector<int16_t> re(std::size_t(samples) + 1, 0x7777), im(std::size_t(samples) + 1, 0x7777);
        engine::splitComplex(iq.data(), re.data(), im.data(), samples);
        for (int k = 0; k < samples; ++k) {
            QCOMPARE(re[k], iq[2 * k]);
            QCOMPARE(im[k], iq[2 * k + 1]);
        }
        QCOMPARE(int(re[samples]), 0x7777);
        QCOMPARE(int(im[samples]), 0x7777);
    }

    void countBelowOneWritesNothing_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("0") << 0;
        QTest::newRow("-1") << -1;
    }

    void countBelowOneWritesNothing()
    {
        QFETCH(int, count);
        const int16_t in[4] = {1, 2, 3, 4};
        int16_t a[2] = {9, 9}, b[2] = {9, 9};
        // The count is signed, and -1 must act like 0 rather than become a huge length. A stray
        // write would show, since the sum puts 2 in a[0] and the split puts 1.
        engine::addSaturate(in, in, a, count);
        engine::splitComplex(in, a, b, count);
        QCOMPARE(int(a[0]), 9);
        QCOMPARE(int(b[0]), 9);
    }
};

QTEST_GUILESS_MAIN(TestInt16Ops)
#include "tst_int16ops.moc"
