// qxLevel end to end: the worked examples, whole files against an independent
// evaluation (bytes before Seek kept, peak measured from Seek on with -32768
// as 32768, values scaled in single precision and rounded half to even with
// saturation), block counts of both passes, the stops, checks and settings.
#include "faultchecks.h"
#include "mainwindow.h"
#include "numberchecks.h"
#include "programrun.h"
#include "startmessages.h"
#include "toolharness.h"

#include <QtTest>

#include <cmath>

namespace {

ProgramSettings settings()
{
    return ProgramSettings(QStringLiteral("qxLevel"));
}

JobRun normalise(const QString &input, const QString &seek, const QString &maximum, const QString &output)
{
    return runJob<MainWindow>({{"lineEditFileName", input}, {"lineEditSeek", seek}, {"lineEditMaximum", maximum}},
                              output);
}

// The expected output: the bytes before seek as they are; from seek on every
// whole 16-bit value v becomes v * (maximum / peak) in single precision, rounded
// to nearest with halves to even, limited to the int16 range, NaN as 0; a last
// odd byte as it is.
QByteArray normalised(const QByteArray &input, qint64 seek, float maximum)
{
    const int start = int(qMin<qint64>(seek, input.size()));
    const QList<int> values = int16Values(input.mid(start));
    int peak = 0;
    for (int v : values)
        peak = qMax(peak, qAbs(v));
    const float scale = maximum / float(peak);
    QByteArray out = input;
    for (int i = 0; i < values.size(); ++i) {
        const float product = float(values[i]) * scale;
        const float r = std::isnan(product) ? 0.0f : qBound(-32768.0f, std::nearbyint(product), 32767.0f);
        const int v = int(r);
        out[start + 2 * i] = char(v & 0xff);
        out[start + 2 * i + 1] = char((v >> 8) & 0xff);
    }
    return out;
}

QStringList blockLines(qint64 blocks)
{
    QStringList list;
    for (qint64 i = 0; i < blocks; ++i)
        list << QStringLiteral("block: %1").arg(i);
    return list;
}

// What the status bar shows of a sequence of messages: a message equal to the
// one before it changes nothing there, and no change is recorded.
QStringList shown(const QStringList &messages)
{
    QStringList list;
    for (const QString &m : messages)
        if (list.isEmpty() || list.last() != m)
            list << m;
    return list;
}

qint64 blocksOf(qint64 bytes, qint64 block)
{
    return (qMax<qint64>(bytes, 0) + block - 1) / block;
}

// Three blocks and a bit, cut short during the measuring pass.
FaultJob levelJob()
{
    return singleInputJob("rec.iq", 3 * kDefaultBlockSize + 6, kDefaultBlockSize + 1000, "lineEditFileName",
                          {{"lineEditSeek", "0"}, {"lineEditMaximum", "1400"}});
}

} // namespace

class TestQxLevel : public QObject
{
    Q_OBJECT

private slots:
    // Nothing in Qt's log at start (no connectSlotsByName warning).
    void noMessagesAtStart() { checkNoMessagesAtStart<MainWindow>(); }
    // Digit-group separators cannot be typed into a number field, whatever the locale.
    void separatorsCannotBeTyped() { checkSeparatorsCannotBeTyped<MainWindow>(); }

    void faults_data() { addJobFaultRows(); }
    void faults() { checkJobFault<MainWindow>(levelJob()); }
    void settingsFaults_data() { addSettingsFaultRows(); }
    void settingsFaults() { checkSettingsFault<MainWindow>("qxLevel"); }

    void cleanup() { settings().clear(); }

    void examples_data()
    {
        QTest::addColumn<QList<int>>("input");
        QTest::addColumn<QString>("maximum");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("maximum = peak: unchanged") << QList<int>{1000, -999, 5, 0} << "1000"
                                                   << QList<int>{1000, -999, 5, 0};
        QTest::newRow("doubled") << QList<int>{1000, -1000, 3, -7} << "2000" << QList<int>{2000, -2000, 6, -14};
        QTest::newRow("halves to even") << QList<int>{1, -1, 2, 0} << "5" << QList<int>{2, -2, 5, 0};
        QTest::newRow("halves up to even") << QList<int>{1, 3, -3, 4} << "10" << QList<int>{2, 8, -8, 10};
        QTest::newRow("above 32767 saturates") << QList<int>{32767, -32767, 16384, -16384} << "40000"
                                               << QList<int>{32767, -32768, 20001, -20001};
        QTest::newRow("maximum 0") << QList<int>{100, -50, 3, 0} << "0" << QList<int>{0, 0, 0, 0};
        QTest::newRow("maximum not a number") << QList<int>{100, -50, 3, 0} << "x" << QList<int>{0, 0, 0, 0};
        QTest::newRow("maximum empty") << QList<int>{100, -50, 3, 0} << "" << QList<int>{0, 0, 0, 0};
        QTest::newRow("negative maximum flips") << QList<int>{500, -1000, 0, 1} << "-1000"
                                                << QList<int>{-500, 1000, 0, -1};
        QTest::newRow("zeros, scale +inf") << QList<int>{0, 0, 0, 0} << "1400" << QList<int>{0, 0, 0, 0};
        QTest::newRow("zeros, scale NaN") << QList<int>{0, 0, 0, 0} << "0" << QList<int>{0, 0, 0, 0};
        // -32768 is the peak (32768): it reaches exactly the maximum.
        QTest::newRow("-32768 is the peak") << QList<int>{-32768, 100, 16384, 0} << "1400"
                                            << QList<int>{-1400, 4, 700, 0};
        QTest::newRow("-32768 to -32768") << QList<int>{-32768, 32767, 1, -1} << "32768"
                                          << QList<int>{-32768, 32767, 1, -1};
        QTest::newRow("fractional maximum") << QList<int>{10, -4, 0, 0} << "25.5" << QList<int>{26, -10, 0, 0};
    }

    void examples()
    {
        QFETCH(QList<int>, input);
        QFETCH(QString, maximum);
        QFETCH(QList<int>, expected);
        Scratch dir;
        const QString in = dir.write("s.iq", int16Bytes(input));
        const JobRun run = normalise(in, "0", maximum, dir.path("norm_s.iq"));
        QCOMPARE(int16Values(run.output), expected);
        QCOMPARE(run.statuses, shown({"block: 0", "block: 0", "Completed"}));
        QCOMPARE(Scratch::read(in), int16Bytes(input));
    }

    void wholeFiles_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("seek");
        QTest::addColumn<int>("blockSize");
        QTest::addColumn<QString>("maximum");
        const QByteArray quiet = int16Bytes({3000, -2000, 1234, -2999});
        QTest::newRow("2.5 blocks + 1 byte") << randomBytes(kDefaultBlockSize * 5 / 2 + 1, 3) << 0 << kDefaultBlockSize << "1400";
        QTest::newRow("exactly one block") << randomBytes(kDefaultBlockSize, 4) << 0 << kDefaultBlockSize << "20000";
        QTest::newRow("44-byte header kept") << randomBytes(100044, 5) << 44 << kDefaultBlockSize << "1400";
        QTest::newRow("header louder than the data") << QByteArray(8, char(0x7f)) + quiet << 8 << kDefaultBlockSize << "6000";
        QTest::newRow("seek 3: values from byte 3") << randomBytes(1003, 6) << 3 << kDefaultBlockSize << "777";
        QTest::newRow("12-byte blocks, seek 7") << randomBytes(1001, 7) << 7 << 12 << "30000";
        QTest::newRow("header of several blocks") << randomBytes(1000, 8) << 50 << 12 << "1400";
        QTest::newRow("last block of one byte") << int16Bytes({10, -20, 30, -40, 50, -60}) + "\x7f" << 0 << 12 << "120";
        QTest::newRow("seek at the end: copy") << randomBytes(64, 9) << 64 << kDefaultBlockSize << "1400";
        QTest::newRow("seek past the end: copy") << randomBytes(64, 9) << 100 << kDefaultBlockSize << "1400";
        QTest::newRow("empty input") << QByteArray() << 0 << kDefaultBlockSize << "1400";
    }

    void wholeFiles()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, seek);
        QFETCH(int, blockSize);
        QFETCH(QString, maximum);
        settings().set("Params/BlockSize", blockSize);
        Scratch dir;
        const QString in = dir.write("rec.iq", data);
        const JobRun run = normalise(in, QString::number(seek), maximum, dir.path("norm_rec.iq"));
        QVERIFY(run.output == normalised(data, seek, maximum.toFloat()));
        // Pass 1 from Seek on; pass 2 the bytes before Seek, then from Seek on.
        const qint64 header = qMin<qint64>(seek, data.size());
        const qint64 rest = data.size() - header;
        QCOMPARE(run.statuses, shown(blockLines(blocksOf(rest, blockSize))
                                     + blockLines(blocksOf(header, blockSize) + blocksOf(rest, blockSize))
                                     + QStringList{"Completed"}));
        QVERIFY(Scratch::read(in) == data);
    }

    void wavHeaderIsKept()
    {
        Scratch dir;
        const QByteArray header = randomBytes(44, 1);
        const QString in = dir.write("take.wav", header + int16Bytes({100, -200, 50, 0}));
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("lineEditSeek", "3");
        w.setFileName(in);
        QCOMPARE(h.text("lineEditSeek"), QStringLiteral("44"));
        QCOMPARE(w.windowTitle(), QStringLiteral("take.wav - qxLevel"));
        h.setText("lineEditMaximum", "1000");
        h.pressStart();
        QVERIFY(Scratch::read(dir.path("norm_take.wav")) == header + int16Bytes({500, -1000, 250, 0}));
    }

    // A Seek beyond 4 GiB in a sparse input: pass 1 measures only the bytes
    // after it, one block (cut to 32 bits, Seek would have it read 5 GiB), and
    // pass 2 begins copying the bytes before it; it is stopped after two
    // blocks (its "block: 0" repeats the status shown last, which the status
    // bar does not signal again).
    void seekBeyond4GiB()
    {
        Scratch dir;
        const qint64 seek = (qint64(5) << 30) + 4;
        const QString in = dir.writeSparse("huge.iq", seek + 8, {{seek, int16Bytes({100, -200, 50, 0})}});
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("lineEditFileName", in);
        h.setText("lineEditSeek", QString::number(seek));
        h.setText("lineEditMaximum", "1000");
        h.pressStartOnStatus("block: 1");
        h.pressStart();
        QCOMPARE(h.statuses, (QStringList{"block: 0", "block: 1", "Completed"}));
        QCOMPARE(Scratch::read(dir.path("norm_huge.iq")), QByteArray(2 * kDefaultBlockSize, '\0'));
    }

    // A stop in pass 1 skips pass 2: the output exists and is empty.
    void stopDuringMeasuring()
    {
        Scratch dir;
        const QString in = dir.write("big.iq", randomBytes(4 * kDefaultBlockSize, 2));
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("lineEditFileName", in);
        h.setText("lineEditSeek", "0");
        h.setText("lineEditMaximum", "1400");
        h.pressStartOnStatus("block: 1");
        h.pressStart();
        QCOMPARE(h.statuses, (QStringList{"block: 0", "block: 1", "Completed"}));
        QVERIFY(QFile::exists(dir.path("norm_big.iq")));
        QCOMPARE(QFileInfo(dir.path("norm_big.iq")).size(), 0);
    }

    // A stop in pass 2 keeps the blocks written so far; the next Start redoes all.
    void stopDuringScaling()
    {
        Scratch dir;
        const QByteArray data = randomBytes(4 * kDefaultBlockSize, 3);
        const QString in = dir.write("big.iq", data);
        const QByteArray expected = normalised(data, 0, 1400.0f);
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("lineEditFileName", in);
        h.setText("lineEditSeek", "0");
        h.setText("lineEditMaximum", "1400");
        int seen = 0;
        connect(static_cast<QMainWindow &>(w).statusBar(), &QStatusBar::messageChanged, &h, [&](const QString &text) {
            if (text == QLatin1String("block: 1") && ++seen == 2)
                h.pressStart();
        });
        h.pressStart();
        QCOMPARE(h.statuses, blockLines(4) + blockLines(2) + QStringList{"Completed"});
        QVERIFY(Scratch::read(dir.path("norm_big.iq")) == expected.left(2 * kDefaultBlockSize));
        h.clear();
        h.pressStart();
        QCOMPARE(h.lastStatus(), QStringLiteral("Completed"));
        QVERIFY(Scratch::read(dir.path("norm_big.iq")) == expected);
        QVERIFY(Scratch::read(in) == data);
    }

    // The maximum under the C locale and German. Typed key by key, digit-group
    // separators do not stand and the job scales to the digits that do; set
    // from outside (the settings file), a text with separators is refused
    // before anything is written, rather than read as 0 or as 20. In the C
    // locale "20.000" is a decimal number: twenty.
    void maximumWithSeparators_data()
    {
        QTest::addColumn<bool>("german");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<int>("maximum"); // 0: refused
        QTest::newRow("C, typed 20,000") << false << "20,000" << true << 20000;
        QTest::newRow("German, typed 20.000") << true << "20.000" << true << 20000;
        QTest::newRow("German, typed 20,000") << true << "20,000" << true << 20000;
        QTest::newRow("C, set 20,000") << false << "20,000" << false << 0;
        QTest::newRow("German, set 20.000") << true << "20.000" << false << 0;
        QTest::newRow("German, set 20,000") << true << "20,000" << false << 0;
        QTest::newRow("C, set 20.000: twenty") << false << "20.000" << false << 20;
    }

    void maximumWithSeparators()
    {
        QFETCH(bool, german);
        QFETCH(QString, text);
        QFETCH(bool, typed);
        QFETCH(int, maximum);
        const DefaultLocale user(german ? germanLocale() : QLocale::c());
        Scratch dir;
        const QString in = dir.write("m.iq", int16Bytes({1000, -500, 252, 0}));
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("lineEditFileName", in);
        h.setText("lineEditSeek", "0");
        if (typed) {
            w.lineEditMaximum->clear();
            QTest::keyClicks(w.lineEditMaximum, text);
            QCOMPARE(w.lineEditMaximum->text(), QString::number(maximum));
        } else {
            h.setText("lineEditMaximum", text);
        }
        h.pressStart();
        const QString out = dir.path("norm_m.iq");
        if (maximum == 0) {
            QCOMPARE(h.errorTexts(), QStringList{"Incorrect parameters"});
            QVERIFY(!QFile::exists(out));
            return;
        }
        QCOMPARE(h.lastStatus(), QStringLiteral("Completed"));
        QCOMPARE(int16Values(Scratch::read(out)), (QList<int>{maximum, -maximum / 2, maximum * 252 / 1000, 0}));
    }

    void checks_data()
    {
        QTest::addColumn<QString>("file"); // "in" for the scratch input
        QTest::addColumn<QString>("seek");
        QTest::addColumn<int>("blockSize");
        QTest::addColumn<QString>("error"); // %1: the file field
        QTest::newRow("no file") << "" << "-4" << 0 << "Set file name";
        QTest::newRow("not found") << "nosuch.iq" << "-4" << 0 << "File %1 not found";
        QTest::newRow("folder") << "dir" << "-4" << 0 << "File %1 not open";
        QTest::newRow("seek negative") << "in" << "-4" << kDefaultBlockSize << "Incorrect parameters";
        QTest::newRow("block size 0") << "in" << "0" << 0 << "Incorrect parameters";
        QTest::newRow("block size 3") << "in" << "0" << 3 << "Incorrect parameters";
        QTest::newRow("block size 1 GiB") << "in" << "0" << (1 << 30) << "Incorrect parameters";
        QTest::newRow("block size negative") << "in" << "0" << -1024 << "Incorrect parameters";
        QTest::newRow("seek 1,000") << "in" << "1,000" << kDefaultBlockSize << "Incorrect parameters";
        QTest::newRow("seek 1.000") << "in" << "1.000" << kDefaultBlockSize << "Incorrect parameters";
    }

    void checks()
    {
        QFETCH(QString, file);
        QFETCH(QString, seek);
        QFETCH(int, blockSize);
        QFETCH(QString, error);
        settings().set("Params/BlockSize", blockSize);
        Scratch dir;
        const QString in = dir.write("in.iq", randomBytes(64));
        QDir(dir.path("")).mkdir("dir");
        const QString field = file == "in" ? in : file == "dir" ? dir.path("dir") : file;
        const JobRun run = normalise(field, seek, "1400", QString());
        QCOMPARE(run.errors, QStringList{error.contains("%1") ? error.arg(field) : error});
        QVERIFY(run.statuses.isEmpty());
        QCOMPARE(QDir(dir.path("")).entryList(QDir::Files), QStringList{"in.iq"});
    }

    void outputNotCreated()
    {
        Scratch dir;
        const QString in = dir.write("x.iq", randomBytes(64));
        QDir(dir.path("")).mkdir("norm_x.iq");
        const JobRun run = normalise(in, "0", "1400", QString());
        QCOMPARE(run.errors, QStringList{"File " + dir.path("norm_x.iq") + " not created"});
        QVERIFY(run.statuses.isEmpty());
    }

    void settingsRoundTrip()
    {
        Scratch dir;
        const QString in = dir.write("s.iq", randomBytes(16));
        const QString mismatch = roundTripMismatch<MainWindow>(settings(), in,
                                                                {{"lineEditSeek", "LastParam/Seek", "8"},
                                                                 {"lineEditMaximum", "LastParam/Maximum", "2500"}});
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        QVERIFY(!settings().contains("Params/BlockSize"));
    }

    void settingsDefaults()
    {
        Scratch dir;
        const QString in = dir.write("s.iq", randomBytes(16));
        settings().set("Path/RecentFile", in);
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        QCOMPARE(w.windowTitle(), QStringLiteral("s.iq - qxLevel"));
        QCOMPARE(h.text("lineEditSeek"), QStringLiteral("0"));
        QCOMPARE(h.text("lineEditMaximum"), QStringLiteral("1400"));
    }

    // Without the remembered file the maximum is still read, the Seek is not
    // (its empty field reads as 0 at Start).
    void settingsWithoutTheRecentFile()
    {
        Scratch dir;
        settings().set("Path/RecentFile", dir.path("gone.iq"));
        settings().set("LastParam/Seek", "4");
        settings().set("LastParam/Maximum", "3000");
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        QCOMPARE(w.windowTitle(), QStringLiteral("qxLevel"));
        QVERIFY(h.text("lineEditSeek").isEmpty());
        QCOMPARE(h.text("lineEditMaximum"), QStringLiteral("3000"));
        const QString in = dir.write("here.iq", int16Bytes({1, -10}));
        h.setText("lineEditFileName", in);
        h.pressStart();
        QCOMPARE(int16Values(Scratch::read(dir.path("norm_here.iq"))), (QList<int>{300, -3000}));
    }
};

QX_TEST_MAIN(TestQxLevel)
#include "tst_qxlevel.moc"
