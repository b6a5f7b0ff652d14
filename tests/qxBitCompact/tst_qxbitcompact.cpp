// qxBitCompact end to end: the reading rules (examples, other characters,
// line breaks, incomplete groups), block boundaries and the progress bar, the
// round trip with bit text of every byte value, output names, the refusal to
// write over the input, stop, large inputs, start-up and settings, images.
#include "bittoolchecks.h"
#include "faultchecks.h"
#include "mainwindow.h"
#include "progresswatch.h"
#include "startmessages.h"
#include "toolharness.h"

#include <QtTest>

constexpr int kBlock = 8388608; // characters per block

namespace {

// Bit text of two blocks and a bit; cut short inside the second block.
FaultJob compactJob()
{
    FaultJob job;
    job.inputs = {{"rec.txt", bitText(randomBytes(2 * 1048576 + 100, 31))}};
    job.fields = {{"fileNameLineEdit", "rec.txt"}};
    job.shrunkInput = "rec.txt";
    job.shrinkTo = 8 * 1048576 + 8000;
    return job;
}

} // namespace

class TestQxBitCompact : public QObject
{
    Q_OBJECT

private slots:
    // Nothing in Qt's log at start (no connectSlotsByName warning).
    void noMessagesAtStart() { checkNoMessagesAtStart<MainWindow>(); }

    void faults_data() { addJobFaultRows(); }
    void faults() { checkJobFault<MainWindow>(compactJob()); }
    void settingsFaults_data() { addSettingsFaultRows(); }
    void settingsFaults() { checkSettingsFault<MainWindow>("qxBitCompact"); }

    // Groups of eight from the start of the file; anything but '0' is a 1;
    // what follows the last whole group is ignored.
    void readingRules_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("blocks");
        QTest::newRow("10000010") << QByteArray("10000010") << QByteArray("A") << 1;
        QTest::newRow("two bytes") << QByteArray("1000001001000010") << QByteArray("AB") << 1;
        QTest::newRow("0x00 0xFF") << QByteArray("0000000011111111") << QByteArray("\x00\xFF", 2) << 1;
        QTest::newRow("CR LF after the group") << QByteArray("10000010\r\n") << QByteArray("A") << 1;
        QTest::newRow("line feed as bit 7") << QByteArray("1000001\n") << QByteArray("\xC1") << 1;
        QTest::newRow("line break inside") << QByteArray("1000\n01000000010") << QByteArray("\x51\x40") << 1;
        QTest::newRow("letters") << QByteArray("abcdefgh") << QByteArray("\xFF") << 1;
        QTest::newRow("zero bytes and blanks") << QByteArray("\0 0\0 0\0 ", 8) << QByteArray("\xDB") << 1;
        QTest::newRow("11 characters") << QByteArray("10000000111") << QByteArray("\x01") << 1;
        QTest::newRow("1 character") << QByteArray("1") << QByteArray() << 1;
        QTest::newRow("7 characters") << QByteArray("1111111") << QByteArray() << 1;
        QTest::newRow("empty") << QByteArray() << QByteArray() << 0;
    }

    void readingRules()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, bytes);
        QFETCH(int, blocks);
        Scratch dir;
        const QString in = dir.write("t.txt", text);
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        ProgressWatch watch(&w);
        h.setText("fileNameLineEdit", in);
        h.pressStart();
        QCOMPARE(Scratch::read(dir.path("t.bit")), bytes);
        QVERIFY(QFileInfo::exists(dir.path("t.bit")));
        QCOMPARE(h.statuses, blockStatuses(blocks));
        const int produced = bytes.size();
        QCOMPARE(watch.states.last(), (ProgressState{0, produced, produced}));
        QVERIFY(h.errorTexts().isEmpty());
        QCOMPARE(Scratch::read(in), text);
    }

    // Blocks of 8388608 characters; the groups run on across the block
    // boundary; the bar counts the bytes produced.
    void blocks_data()
    {
        QTest::addColumn<int>("characters");
        QTest::addColumn<int>("blocks");
        QTest::newRow("one block") << kBlock << 1;
        QTest::newRow("5 characters more: ignored") << kBlock + 5 << 2;
        QTest::newRow("3 groups more") << kBlock + 24 << 2;
    }

    void blocks()
    {
        QFETCH(int, characters);
        QFETCH(int, blocks);
        Scratch dir;
        const QByteArray data = randomBytes(characters / 8, 21);
        QByteArray text = bitText(data);
        text.append(QByteArray(characters % 8, '1'));
        const QString in = dir.write("big.txt", text);
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        ProgressWatch watch(&w);
        h.setText("fileNameLineEdit", in);
        h.pressStart();
        QCOMPARE(h.statuses, blockStatuses(blocks));
        QCOMPARE(Scratch::read(dir.path("big.bit")), data);
        const int total = characters / 8;
        QList<ProgressState> expected;
        for (int i = 0; i < blocks; ++i)
            expected << ProgressState{0, total, qMin(total, (i + 1) * (kBlock / 8))};
        expected << ProgressState{0, total, total}; // at "Completed"
        QCOMPARE(watch.states, expected);
        QVERIFY(watch.bar && watch.bar->isHidden());
        ProgressWatch::deleteScheduled();
        QVERIFY(!watch.bar);
        QCOMPARE(Scratch::read(in), text);
    }

    void roundTrip()
    {
        checkRoundTrip<BitTextTestWindow<Ui::MainWindow, BitTextWindow::Direction::Expand>, MainWindow>();
    }

    void outputNames_data()
    {
        QTest::addColumn<QString>("inputName");
        QTest::addColumn<QString>("outputName");
        QTest::newRow("stream.bin") << "stream.bin" << "stream.bit";
        QTest::newRow("bits.txt") << "bits.txt" << "bits.bit";
        QTest::newRow("several dots") << "a.b.txt" << "a.b.bit";
        QTest::newRow("rec.iq.bin") << "rec.iq.bin" << "rec.iq.bit";
        QTest::newRow("no dot") << "dump" << "dump.bit";
        QTest::newRow("dot first") << ".profile" << ".bit";
        QTest::newRow("other case is another file") << "rec.BIT" << "rec.bit";
    }

    void outputNames()
    {
        QFETCH(QString, inputName);
        QFETCH(QString, outputName);
        checkOutputName<MainWindow>(inputName, outputName, "10000010", "A");
    }

    // An output name that names the input (by name or through a link) is
    // refused before anything is opened for writing.
    void outputIsInput_data() { addOutputIsInputRows(".bit"); }

    void outputIsInput() { checkOutputIsInputRefused<MainWindow>("1000001001000010"); }

    void stopKeepsFinishedBlocks()
    {
        Scratch dir;
        const QByteArray data = randomBytes(3 * kBlock / 8, 12);
        const QString in = dir.write("s.txt", bitText(data));
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        ProgressWatch watch(&w);
        h.setText("fileNameLineEdit", in);
        h.pressStartOnStatus("block: 0");
        h.pressStart();
        QCOMPARE(h.statuses, blockStatuses(1));
        QCOMPARE(Scratch::read(dir.path("s.bit")), data.left(kBlock / 8));
        QVERIFY(watch.bar && watch.bar->isHidden());
    }

    // A text of 17 GiB (sparse, so all zero bytes, each a set bit) gives more
    // than 2^31 bytes: the bar's range counts 2-byte units so that it fits.
    void progressOfLargeInput()
    {
        Scratch dir;
        const qint64 size = 17LL << 30;
        {
            QFile big(dir.path("big.txt"));
            QVERIFY(big.open(QIODevice::WriteOnly));
            QVERIFY(big.resize(size));
        }
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        ProgressWatch watch(&w);
        h.setText("fileNameLineEdit", dir.path("big.txt"));
        h.pressStartOnStatus("block: 0");
        h.pressStart();
        QCOMPARE(h.statuses, blockStatuses(1));
        QCOMPARE(watch.states.first(), (ProgressState{0, int((size / 8) >> 1), (kBlock / 8) >> 1}));
        QCOMPARE(Scratch::read(dir.path("big.bit")), QByteArray(kBlock / 8, '\xFF'));
        QCOMPARE(QFileInfo(dir.path("big.txt")).size(), size);
    }

    void startUpAndSettings() { checkSharedSettingsOnly<MainWindow>("qxBitCompact"); }

    void formAndImages()
    {
        checkBitToolForm<MainWindow>("down_bits.png", ":/img/cmpctimg.png", "cmpctimg.png",
                                     "qxBitCompact - pack bit stream 0101 to bytes data file<br>");
    }
};

QX_TEST_MAIN(TestQxBitCompact)
#include "tst_qxbitcompact.moc"
