// qxBitExpand end to end: the bit text written for the examples, the round
// trip with every byte value, block boundaries and the progress bar,
// output names, the refusal to write over the input, stop, output failures,
// large inputs, start-up and settings, images.
#include "bittoolchecks.h"
#include "faultchecks.h"
#include "mainwindow.h"
#include "progresswatch.h"
#include "startmessages.h"
#include "toolharness.h"

#include <QtTest>

namespace {

// Output of more than two write chunks; the input cut short in its second block.
FaultJob expandJob()
{
    return singleInputJob("rec.raw", 300 * 1024 + 5, 1500, "fileNameLineEdit");
}

} // namespace

class TestQxBitExpand : public QObject
{
    Q_OBJECT

private slots:
    // Nothing in Qt's log at start (no connectSlotsByName warning).
    void noMessagesAtStart() { checkNoMessagesAtStart<MainWindow>(); }

    void faults_data() { addJobFaultRows(); }
    void faults() { checkJobFault<MainWindow>(expandJob()); }
    void settingsFaults_data() { addSettingsFaultRows(); }
    void settingsFaults() { checkSettingsFault<MainWindow>("qxBitExpand"); }

    void examples_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("0x12") << QByteArray("\x12") << QByteArray("01001000");
        QTest::newRow("0x01") << QByteArray("\x01") << QByteArray("10000000");
        QTest::newRow("0x80") << QByteArray("\x80") << QByteArray("00000001");
        QTest::newRow("0x0F") << QByteArray("\x0F") << QByteArray("11110000");
        QTest::newRow("0x41 0x42") << QByteArray("AB") << QByteArray("1000001001000010");
        QTest::newRow("0xFF 0x00") << QByteArray("\xFF\x00", 2) << QByteArray("1111111100000000");
    }

    void examples()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, text);
        Scratch dir;
        const QString in = dir.write("x.raw", bytes);
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("fileNameLineEdit", in);
        h.pressStart();
        QCOMPARE(Scratch::read(dir.path("x.bin")), text); // no newline
        QCOMPARE(h.statuses, blockStatuses(1));
        QCOMPARE(Scratch::read(in), bytes);
    }

    // Blocks of 1024 bytes, one status and one progress step each; the bar
    // ends full and is removed and deleted after the job.
    void blocks_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("blocks");
        QTest::newRow("empty") << 0 << 0;
        QTest::newRow("1 byte") << 1 << 1;
        QTest::newRow("1024 bytes") << 1024 << 1;
        QTest::newRow("1025 bytes") << 1025 << 2;
        QTest::newRow("3 blocks and a bit") << 3 * 1024 + 100 << 4;
    }

    void blocks()
    {
        QFETCH(int, size);
        QFETCH(int, blocks);
        Scratch dir;
        const QByteArray data = randomBytes(size, 3);
        const QString in = dir.write("b.raw", data);
        dir.write("b.bin", "older output, replaced");
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        ProgressWatch watch(&w);
        h.setText("fileNameLineEdit", in);
        h.pressStart();
        const QByteArray out = Scratch::read(dir.path("b.bin"));
        QCOMPARE(out.size(), 8 * size);
        QCOMPARE(out, bitText(data));
        QCOMPARE(h.statuses, blockStatuses(blocks));
        QList<ProgressState> expected;
        for (int i = 0; i < blocks; ++i)
            expected << ProgressState{0, size, qMin(size, (i + 1) * 1024)};
        expected << ProgressState{0, size, size}; // at "Completed"
        QCOMPARE(watch.states, expected);
        QVERIFY(watch.bar && watch.bar->isHidden());
        ProgressWatch::deleteScheduled();
        QVERIFY(!watch.bar);
        QCOMPARE(Scratch::read(in), data);
    }

    void roundTrip()
    {
        checkRoundTrip<MainWindow, BitTextTestWindow<Ui::MainWindow, BitTextWindow::Direction::Compact>>();
    }

    void outputNames_data()
    {
        QTest::addColumn<QString>("inputName");
        QTest::addColumn<QString>("outputName");
        QTest::newRow("capture.raw") << "capture.raw" << "capture.bin";
        QTest::newRow("several dots") << "capture.iq.raw" << "capture.iq.bin";
        QTest::newRow("stream.bit") << "stream.bit" << "stream.bin";
        QTest::newRow("no dot") << "dump" << "dump.bin";
        QTest::newRow("dot first") << ".profile" << ".bin";
        QTest::newRow("other case is another file") << "rec.BIN" << "rec.bin";
    }

    void outputNames()
    {
        QFETCH(QString, inputName);
        QFETCH(QString, outputName);
        checkOutputName<MainWindow>(inputName, outputName, "A", "10000010");
    }

    // An output name that names the input (by name or through a link) is
    // refused before anything is opened for writing.
    void outputIsInput_data() { addOutputIsInputRows(".bin"); }

    void outputIsInput() { checkOutputIsInputRefused<MainWindow>(randomBytes(2000, 5)); }

    void stopKeepsFinishedBlocks()
    {
        Scratch dir;
        const QByteArray data = randomBytes(5000, 8);
        const QString in = dir.write("s.raw", data);
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        ProgressWatch watch(&w);
        h.setText("fileNameLineEdit", in);
        h.pressStartOnStatus("block: 1");
        h.pressStart();
        QCOMPARE(h.statuses, blockStatuses(2));
        QCOMPARE(Scratch::read(dir.path("s.bin")), bitText(data.left(2048)));
        QVERIFY(watch.bar && watch.bar->isHidden());
        // The next press starts a new job that replaces the output.
        h.clear();
        h.pressStart();
        QCOMPARE(h.lastStatus(), QStringLiteral("Completed"));
        QCOMPARE(Scratch::read(dir.path("s.bin")), bitText(data));
    }

    void outputNotCreated()
    {
        Scratch dir;
        const QString in = dir.write("n.raw", "abc");
        QVERIFY(QDir(dir.path(QString())).mkdir("n.bin"));
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("fileNameLineEdit", in);
        h.pressStart();
        QCOMPARE(h.errorTexts(), QStringList{"File " + dir.path("n.bin") + " not created"});
        QVERIFY(h.statuses.isEmpty());
        QVERIFY(!w.findChild<QProgressBar *>());
        QCOMPARE(Scratch::read(in), QByteArray("abc"));
    }

    void writeFailureIsReported()
    {
        if (!QFileInfo(QStringLiteral("/dev/full")).isWritable())
            QSKIP("no /dev/full");
        Scratch dir;
        const QByteArray data = randomBytes(3000, 4);
        const QString in = dir.write("f.raw", data);
        QVERIFY(QFile::link("/dev/full", dir.path("f.bin")));
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("fileNameLineEdit", in);
        h.pressStart();
        QCOMPARE(h.lastStatus(), QStringLiteral("Failed"));
        QVERIFY(!h.statuses.contains("Completed"));
        QCOMPARE(h.errorTexts(), QStringList{"File " + dir.path("f.bin") + " not written"});
        QCOMPARE(Scratch::read(in), data);
    }

    // An input of 5 GiB (sparse): the bar's range counts 4-byte units so that
    // it fits, and the first block moves it by its share.
    void progressOfLargeInput()
    {
        Scratch dir;
        const qint64 size = 5LL << 30;
        {
            QFile big(dir.path("big.raw"));
            QVERIFY(big.open(QIODevice::WriteOnly));
            QVERIFY(big.resize(size));
        }
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        ProgressWatch watch(&w);
        h.setText("fileNameLineEdit", dir.path("big.raw"));
        h.pressStartOnStatus("block: 0");
        h.pressStart();
        QCOMPARE(h.statuses, blockStatuses(1));
        QCOMPARE(watch.states.first(), (ProgressState{0, int(size >> 2), 1024 >> 2}));
        QCOMPARE(Scratch::read(dir.path("big.bin")), QByteArray(8192, '0'));
        QCOMPARE(QFileInfo(dir.path("big.raw")).size(), size);
    }

    void startUpAndSettings() { checkSharedSettingsOnly<MainWindow>("qxBitExpand"); }

    void formAndImages()
    {
        checkBitToolForm<MainWindow>("down_bits.png", ":/img/xpandimg_x128.png", "xpandimg_x128.png",
                                     "qxBitExpand - unpack byte data to bit stream 0101<br>");
    }
};

QX_TEST_MAIN(TestQxBitExpand)
#include "tst_qxbitexpand.moc"
