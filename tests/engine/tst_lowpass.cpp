// Low-pass tap design: the worked examples, the shape of every design
// (symmetric, zero ends, unit sum), its frequency response, and refusals.
#include "engine/lowpass.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <complex>
#include <vector>

namespace {

// Designs filters with engine::designLowpass and judges the returned taps by their values, their
// shape and the gain that gainAt works out from them. Each row carries a tap count and a cut-off
// in cycles per sample, so 0.5 is half the sample rate. Rows share no state: each one makes its
// own design. Unusable arguments are expected to come back as an empty vector.
constexpr double kPi = 3.14159265358979323846;

// |H(f)| of real taps at f cycles per sample.
double gainAt(const std::vector<double> &h, double f)
{
    // Sums the taps against a unit phasor turning f cycles per tap, so f = 0 gives the plain sum
    // of the taps.
    std::complex<double> sum = 0.0;
    for (std::size_t k = 0; k < h.size(); ++k)
        sum += h[k] * std::polar(1.0, -2.0 * kPi * f * double(k));
    return std::abs(sum);
}

} // namespace

class TestLowpass : public QObject
{
    Q_OBJECT

private slots:
    void examples_data()
    {
        QTest::addColumn<int>("taps");
        QTest::addColumn<double>("fc");
        QTest::addColumn<QVector<double>>("expected");
        // Sample rate 9600, bandwidth 4800: fc = 4800 / 9600 * 0.5.
        QTest::newRow("5 taps") << 5 << 0.25
                                << QVector<double>{0, 0.194492266, 0.611015499, 0.194492266, 0};
        // These fit a sinc under a triangular window: the sinc values at 1.5 and 0.5 samples from
        // the centre stand 1 to 3, the window 0.4 to 0.8, so the taps stand 1 to 6 and scale to
        // 1/14 and 6/14.
        QTest::newRow("6 taps") << 6 << 0.25
                                << QVector<double>{0, 1.0 / 14, 3.0 / 7, 3.0 / 7, 1.0 / 14, 0};
    }

    // The taps equal the worked values once rounded to single precision, as
    // the filter uses them.
    void examples()
    {
        QFETCH(int, taps);
        QFETCH(double, fc);
        QFETCH(QVector<double>, expected);
        const std::vector<double> h = engine::designLowpass(taps, fc);
        QCOMPARE(int(h.size()), expected.size());
        for (int k = 0; k < expected.size(); ++k)
            QCOMPARE(float(h[std::size_t(k)]), float(expected[k]));
    }

    void shape_data()
    {
        QTest::addColumn<int>("taps");
        QTest::addColumn<double>("fc");
        QTest::newRow("5, 0.25") << 5 << 0.25;
        QTest::newRow("6, 0.25") << 6 << 0.25;
        QTest::newRow("64, 8000/9600/2 (defaults)") << 64 << 8000.0 / 9600.0 * 0.5;
        QTest::newRow("65, 0.1") << 65 << 0.1;
        QTest::newRow("1001, 0.003") << 1001 << 0.003;
        QTest::newRow("7, just below 0.5") << 7 << 9599.0 / 9600.0 * 0.5;
        // The largest count expected to work; refused_data has 65536 turned down.
        QTest::newRow("65535, 0.3") << 65535 << 0.3;
        QTest::newRow("65534, 1e-4") << 65534 << 1e-4;
    }

    // Exactly symmetric, exactly zero at both ends, summing to one, with the
    // largest tap in the middle.
    void shape()
    {
        QFETCH(int, taps);
        QFETCH(double, fc);
        const std::vector<double> h = engine::designLowpass(taps, fc);
        // Comes before front() and back(), which are undefined on the empty vector of a refusal; a
        // failed QCOMPARE leaves the function.
        QCOMPARE(int(h.size()), taps);
        QCOMPARE(h.front(), 0.0);
        QCOMPARE(h.back(), 0.0);
        double sum = 0.0;
        for (int k = 0; k < taps; ++k) {
            QCOMPARE(h[std::size_t(k)], h[std::size_t(taps - 1 - k)]);
            sum += h[std::size_t(k)];
        }
        QVERIFY2(std::fabs(sum - 1.0) < 1e-12, qPrintable(QString::number(sum, 'g', 17)));
        const double peak = *std::max_element(h.begin(), h.end());
        // For 6 taps this is index 3, the right one of two equal middle taps; for 5 it is index 2,
        // the centre.
        QCOMPARE(h[std::size_t(taps / 2)], peak);
    }

    void response_data()
    {
        QTest::addColumn<int>("taps");
        QTest::addColumn<double>("fc");
        QTest::addColumn<double>("f");
        QTest::addColumn<double>("minGain");
        QTest::addColumn<double>("maxGain");
        QTest::newRow("0 Hz") << 255 << 0.1 << 0.0 << 1.0 - 1e-12 << 1.0 + 1e-12;
        QTest::newRow("half the cut-off passes") << 255 << 0.1 << 0.05 << 0.97 << 1.01;
        QTest::newRow("cut-off is the half-amplitude point") << 255 << 0.1 << 0.1 << 0.45 << 0.55;
        QTest::newRow("twice the cut-off stops") << 255 << 0.1 << 0.2 << 0.0 << 0.01;
        QTest::newRow("narrow band: cut-off") << 1001 << 0.01 << 0.01 << 0.45 << 0.55;
        QTest::newRow("narrow band: stop") << 1001 << 0.01 << 0.03 << 0.0 << 0.01;
        QTest::newRow("wide band: passes 0.4") << 511 << 0.45 << 0.4 << 0.97 << 1.03;
        QTest::newRow("wide band: cut-off") << 511 << 0.45 << 0.45 << 0.45 << 0.55;
    }

    // The pass band reaches to fc cycles per sample, not 2*fc or fc/2.
    void response()
    {
        QFETCH(int, taps);
        QFETCH(double, fc);
        QFETCH(double, f);
        QFETCH(double, minGain);
        QFETCH(double, maxGain);
        // With a cut-off at fc/2, the row at 0.05 would give about 0.5 instead of at least 0.97;
        // with one at 2*fc, the row at 0.2 would give about 0.5 instead of at most 0.01.
        const double g = gainAt(engine::designLowpass(taps, fc), f);
        QVERIFY2(g >= minGain && g <= maxGain, qPrintable(QString::number(g)));
    }

    void refused_data()
    {
        QTest::addColumn<int>("taps");
        QTest::addColumn<double>("fc");
        QTest::newRow("0 taps") << 0 << 0.25;
        QTest::newRow("1 tap") << 1 << 0.25;
        QTest::newRow("4 taps") << 4 << 0.25;
        QTest::newRow("-5 taps") << -5 << 0.25;
        QTest::newRow("65536 taps") << 65536 << 0.25;
        QTest::newRow("fc 0") << 64 << 0.0;
        QTest::newRow("fc 0.5") << 64 << 0.5;
        QTest::newRow("fc negative") << 64 << -0.1;
        // NaN makes every ordered comparison false, so a check written as fc <= 0 || fc >= 0.5
        // would let it through.
        QTest::newRow("fc NaN") << 64 << std::nan("");
    }

    void refused()
    {
        QFETCH(int, taps);
        QFETCH(double, fc);
        QVERIFY(engine::designLowpass(taps, fc).empty());
    }
};

QTEST_GUILESS_MAIN(TestLowpass)
#include "tst_lowpass.moc"
