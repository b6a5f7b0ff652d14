// qxLowpass end to end: the design it filters with for given sample rate,
// bandwidth and tap count (seen in the impulse response), the output against
// the filter in double precision across blocks, output names, its checks and
// their order (a tap count below 5 refused), its settings, the faults every
// program must survive and an input beyond 4 GiB. The FIR job itself
// (blocks, partial samples, stop, failures) is shared with qxTapFilter and
// tested there.
#include "engine/lowpass.h"
#include "faultchecks.h"
#include "firchecks.h"
#include "mainwindow.h"
#include "numberchecks.h"
#include "programrun.h"
#include "startmessages.h"
#include "toolharness.h"

#include <QtTest>

#include <vector>

using Taps = std::vector<double>;
Q_DECLARE_METATYPE(Taps)

namespace {

ProgramSettings settings()
{
    return ProgramSettings(QStringLiteral("qxLowpass"));
}

JobRun lowpass(const QString &input, const QString &rate, const QString &bandwidth, const QString &taps,
               const QString &output)
{
    return runJob<MainWindow>({{"lineEditFileName", input},
                               {"lineEditSamplerateIn", rate},
                               {"lineEditBandwidthOut", bandwidth},
                               {"lineEditTaps", taps}},
                              output);
}

// Two blocks and a bit, cut short during the second block.
FaultJob lowpassJob()
{
    return singleInputJob("rec.iq", 2 * kFirBlockSize + 6, kFirBlockSize + 1000, "lineEditFileName",
                          {{"lineEditSamplerateIn", "48000"}, {"lineEditBandwidthOut", "12000"}, {"lineEditTaps", "64"}});
}

} // namespace

class TestQxLowpass : public QObject
{
    Q_OBJECT

private slots:
    // Nothing in Qt's log at start (no connectSlotsByName warning).
    void noMessagesAtStart() { checkNoMessagesAtStart<MainWindow>(); }
    // Digit-group separators cannot be typed into a number field, whatever the locale.
    void separatorsCannotBeTyped() { checkSeparatorsCannotBeTyped<MainWindow>(); }

    void faults_data() { addJobFaultRows(); }
    void faults() { checkJobFault<MainWindow>(lowpassJob()); }
    void settingsFaults_data() { addSettingsFaultRows(); }
    void settingsFaults() { checkSettingsFault<MainWindow>("qxLowpass"); }

    void cleanup() { settings().clear(); }

    void design_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("bandwidth");
        QTest::addColumn<QString>("taps");
        QTest::addColumn<Taps>("expected");
        QTest::newRow("9600, 4800, 5 taps")
            << "9600" << "4800" << "5" << Taps{0, 0.194492266, 0.611015499, 0.194492266, 0};
        QTest::newRow("9600, 4800, 6 taps")
            << "9600" << "4800" << "6" << Taps{0, 1.0 / 14, 3.0 / 7, 3.0 / 7, 1.0 / 14, 0};
        // fc = bandwidth / rate * 0.5; the design itself has its own tests.
        QTest::newRow("defaults: 9600, 8000, 64") << "9600" << "8000" << "64"
                                                  << engine::designLowpass(64, 8000.0 / 9600.0 * 0.5);
        QTest::newRow("bandwidth 9599 just below 9600") << "9600" << "9599" << "7"
                                                        << engine::designLowpass(7, 9599.0 / 9600.0 * 0.5);
        QTest::newRow("bandwidth 08000 reads 8000") << "9600" << "08000" << "9"
                                                    << engine::designLowpass(9, 8000.0 / 9600.0 * 0.5);
        QTest::newRow("largest rate, smallest bandwidth")
            << "4294967295" << "1" << "11" << engine::designLowpass(11, 1.0 / 4294967295.0 * 0.5);
        QTest::newRow("largest rate, fc just below 0.5")
            << "4294967295" << "4294967294" << "13"
            << engine::designLowpass(13, 4294967294.0 / 4294967295.0 * 0.5);
        QTest::newRow("256 taps (fast convolution)") << "48000" << "3000" << "256"
                                                     << engine::designLowpass(256, 3000.0 / 48000.0 * 0.5);
    }

    // An impulse (32767, -32768) gives the taps scaled, in I and Q alike
    // (real taps: nothing of I reaches Q), within one unit.
    void design()
    {
        QFETCH(QString, rate);
        QFETCH(QString, bandwidth);
        QFETCH(QString, taps);
        QFETCH(Taps, expected);
        QCOMPARE(int(expected.size()), taps.toInt());
        Scratch dir;
        QByteArray data = int16Bytes({32767, -32768});
        data.append(QByteArray(4 * (int(expected.size()) + 3), '\0'));
        const QString in = dir.write("imp.iq", data);
        const QString out = dir.path("imp_bw" + QString::number(bandwidth.toUInt()) + ".iq");
        const JobRun run = lowpass(in, rate, bandwidth, taps, out);
        QCOMPARE(run.errors, QStringList());
        QCOMPARE(run.statuses, blockStatuses(1, "Complite"));
        const QString mismatch = firMismatch(data, expected, run.output, 1);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    void matchesReference_data()
    {
        QTest::addColumn<QString>("taps");
        QTest::newRow("64 taps (direct form)") << "64";
        QTest::newRow("96 taps (fast convolution)") << "96";
    }

    // Random data over one block and a bit: the design filters in I and Q,
    // with the delay line carried across the block boundary, within one unit
    // of the double-precision sum; a constant input comes out unchanged after
    // the filter's length (unit gain at 0 Hz, no rotation).
    void matchesReference()
    {
        QFETCH(QString, taps);
        Scratch dir;
        const QByteArray data = randomBytes(kFirBlockSize + 4 * 300 + 2, 11);
        const QString in = dir.write("r.iq", data);
        const JobRun run = lowpass(in, "48000", "12000", taps, dir.path("r_bw12000.iq"));
        QCOMPARE(run.statuses, blockStatuses(2, "Complite"));
        const QString mismatch = firMismatch(data, engine::designLowpass(taps.toInt(), 0.125), run.output, 1);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        QVERIFY(Scratch::read(in) == data);

        QList<int> constant;
        for (int i = 0; i < 300; ++i)
            constant << 1000 << -700;
        dir.write("r.iq", int16Bytes(constant));
        const QList<int> settled = int16Values(lowpass(in, "48000", "12000", taps, dir.path("r_bw12000.iq")).output);
        for (int i = 2 * taps.toInt(); i < settled.size(); i += 2) {
            QVERIFY2(qAbs(settled[i] - 1000) <= 1, qPrintable(QString::number(settled[i])));
            QVERIFY2(qAbs(settled[i + 1] + 700) <= 1, qPrintable(QString::number(settled[i + 1])));
        }
    }

    void outputNames_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("bandwidth");
        QTest::addColumn<QString>("output");
        QTest::newRow("capture.iq") << "capture.iq" << "8000" << "capture_bw8000.iq";
        QTest::newRow("last suffix only") << "capture.raw.iq" << "8000" << "capture.raw_bw8000.iq";
        QTest::newRow("no suffix: trailing dot") << "sweep" << "8000" << "sweep_bw8000.";
        QTest::newRow("the parsed bandwidth") << "capture.iq" << "08000" << "capture_bw8000.iq";
    }

    // The output beside the input, replacing an older file of its name.
    void outputNames()
    {
        QFETCH(QString, input);
        QFETCH(QString, bandwidth);
        QFETCH(QString, output);
        Scratch dir;
        const QString in = dir.write(input, int16Bytes({1000, -1000}));
        dir.write(output, "older output, replaced");
        const JobRun run = lowpass(in, "9600", bandwidth, "5", dir.path(output));
        QCOMPARE(run.statuses, blockStatuses(1, "Complite"));
        QCOMPARE(run.output, int16Bytes({0, 0})); // the first tap is 0
        QStringList expected{input, output};
        expected.sort();
        QCOMPARE(QDir(dir.path("")).entryList(QDir::Files, QDir::Name), expected);
    }

    void checks_data()
    {
        QTest::addColumn<QString>("file"); // "in": an input; "dir": a folder
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("bandwidth");
        QTest::addColumn<QString>("taps");
        QTest::addColumn<QString>("error"); // %1: the file field
        const QString incorrect = QStringLiteral("Incorrect parameters");
        QTest::newRow("no file, no fields") << "" << "" << "" << "" << "Set file name";
        QTest::newRow("missing file first") << "nosuch.iq" << "" << "" << "" << "File %1 not found";
        QTest::newRow("open check before the fields") << "dir" << "" << "" << "" << "File %1 not open";
        QTest::newRow("all fields empty") << "in" << "" << "" << "" << "Samplerate is not specified, %1";
        QTest::newRow("rate empty, the rest valid") << "in" << "" << "8000" << "64" << "Samplerate is not specified, %1";
        QTest::newRow("rate 0") << "in" << "0" << "8000" << "64" << incorrect;
        QTest::newRow("rate not a number") << "in" << "abc" << "8000" << "64" << incorrect;
        QTest::newRow("rate negative") << "in" << "-9600" << "8000" << "64" << incorrect;
        QTest::newRow("rate 4294967296 reads 0") << "in" << "4294967296" << "8000" << "64" << incorrect;
        QTest::newRow("bandwidth empty") << "in" << "9600" << "" << "64" << incorrect;
        QTest::newRow("bandwidth 0") << "in" << "9600" << "0" << "64" << incorrect;
        QTest::newRow("bandwidth equal to rate") << "in" << "9600" << "9600" << "64" << incorrect;
        QTest::newRow("bandwidth above rate") << "in" << "9600" << "9601" << "64" << incorrect;
        QTest::newRow("4 taps") << "in" << "9600" << "8000" << "4" << incorrect;
        QTest::newRow("0 taps") << "in" << "9600" << "8000" << "0" << incorrect;
        QTest::newRow("rate 9,600") << "in" << "9,600" << "8000" << "64" << incorrect;
        QTest::newRow("bandwidth 8.000") << "in" << "9600" << "8.000" << "64" << incorrect;
        QTest::newRow("taps 1,000") << "in" << "9600" << "8000" << "1,000" << incorrect;
        QTest::newRow("taps empty") << "in" << "9600" << "8000" << "" << incorrect;
        QTest::newRow("taps not a number") << "in" << "9600" << "8000" << "x" << incorrect;
        QTest::newRow("taps 65536 reads 0") << "in" << "9600" << "8000" << "65536" << incorrect;
        QTest::newRow("taps negative") << "in" << "9600" << "8000" << "-64" << incorrect;
    }

    // A refused Start shows one error box and writes nothing.
    void checks()
    {
        QFETCH(QString, file);
        QFETCH(QString, rate);
        QFETCH(QString, bandwidth);
        QFETCH(QString, taps);
        QFETCH(QString, error);
        checkRefusedStart(file, error, [&](const QString &field) {
            return lowpass(field, rate, bandwidth, taps, QString());
        });
    }

    // The three fields are read at every start (their defaults when the keys
    // are missing, whether or not the remembered file exists) and written at
    // close as they stand.
    void settingsRoundTrip()
    {
        Scratch dir;
        const QString in = dir.write("s.iq", randomBytes(16));
        const QString mismatch = roundTripMismatch<MainWindow>(settings(), in,
                                                                {{"lineEditSamplerateIn", "LastParam/SampleRateIn", "48000"},
                                                                 {"lineEditBandwidthOut", "LastParam/BandwidthOut", "12500"},
                                                                 {"lineEditTaps", "LastParam/TapsCnt", "128"}});
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    void settingsDefaults_data()
    {
        QTest::addColumn<bool>("fileExists");
        QTest::newRow("remembered file exists") << true;
        QTest::newRow("remembered file gone") << false;
    }

    void settingsDefaults()
    {
        QFETCH(bool, fileExists);
        Scratch dir;
        const QString remembered = fileExists ? dir.write("s.iq", randomBytes(16)) : dir.path("gone.iq");
        settings().set("Path/RecentFile", remembered);
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        QCOMPARE(w.windowTitle(), fileExists ? QStringLiteral("s.iq - qxLowpass") : QStringLiteral("qxLowpass"));
        QCOMPARE(h.text("lineEditSamplerateIn"), QStringLiteral("9600"));
        QCOMPARE(h.text("lineEditBandwidthOut"), QStringLiteral("8000"));
        QCOMPARE(h.text("lineEditTaps"), QStringLiteral("64"));
    }

    // Texts the fields' validators would not let through are kept as they
    // stand; Start reads them as any other text.
    void settingsTextsAsStored()
    {
        settings().set("LastParam/SampleRateIn", "-9600");
        settings().set("LastParam/TapsCnt", "70000");
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        QCOMPARE(h.text("lineEditSamplerateIn"), QStringLiteral("-9600"));
        QCOMPARE(h.text("lineEditTaps"), QStringLiteral("70000"));
    }

    // An input beyond 4 GiB (sparse) is filtered from its first byte like any
    // other (cut to 32 bits its size would be 1006 bytes); stopped after the
    // first block, the output holds what a run on that block alone writes.
    void inputBeyond4GiB()
    {
        Scratch dir;
        const QByteArray head = randomBytes(kFirBlockSize, 12);
        const QString small = dir.write("head.iq", head);
        const JobRun reference = lowpass(small, "48000", "12000", "64", dir.path("head_bw12000.iq"));
        QCOMPARE(reference.statuses, blockStatuses(1, "Complite"));
        const qint64 size = (qint64(4) << 30) + 1006;
        const QString in = dir.writeSparse("huge.iq", size, {{0, head}, {size - 6, randomBytes(6, 13)}});
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("lineEditFileName", in);
        h.setText("lineEditSamplerateIn", "48000");
        h.setText("lineEditBandwidthOut", "12000");
        h.setText("lineEditTaps", "64");
        h.pressStartOnStatus("block: 0");
        h.pressStart();
        QCOMPARE(h.statuses, blockStatuses(1, "Complite"));
        QVERIFY(Scratch::read(dir.path("huge_bw12000.iq")) == reference.output);
        QCOMPARE(QFileInfo(in).size(), size);
    }

    void formAndImages()
    {
        checkFirForm<MainWindow>(QSize(380, 203), "qxLowpass", "icon_qxLowpass.png");
    }
};

QX_TEST_MAIN(TestQxLowpass)
#include "tst_qxlowpass.moc"
