// qxMirror end to end: output name and content from Seek on, partial samples,
// the "wav" header, several blocks, the stop, and its checks.
#include "faultchecks.h"
#include "mainwindow.h"
#include "numberchecks.h"
#include "startmessages.h"
#include "toolharness.h"

#include <QtTest>

namespace {

// Expected output: every complete sample from `seek` on conjugated with
// saturation (Q = -32768 becomes 32767), trailing bytes as they were.
QByteArray mirrored(const QByteArray &input, qint64 seek)
{
    // A seek equal to the input size gives an empty array here, so callers clamp a larger seek to
    // the size first. The copy lets the loop overwrite bytes without touching the caller's input.
    QByteArray out = input.mid(int(seek));
    // The bound takes whole 4-byte samples. For 7 bytes, i = 0 is handled and i = 4 stops the loop
    // because 8 > 7, so bytes 4 to 6 stay as copied.
    for (int i = 0; i + 4 <= out.size(); i += 4) {
        // Q is the second little-endian 16-bit value of the sample. The casts through quint8 keep
        // a negative char from spreading its sign bits: bytes fb ff give 0xfffb, which qint16
        // turns into -5.
        const int q = int(qint16(quint16(quint8(out[i + 2])) | quint16(quint8(out[i + 3])) << 8));
        // 16 bits hold no +32768, and plain negation would store -32768 again, hence the special
        // case.
        const int neg = q == -32768 ? 32767 : -q;
        out[i + 2] = char(neg & 0xff);
        out[i + 3] = char((neg >> 8) & 0xff);
    }
    return out;
}

// Three blocks and a bit, cut short inside the second block.
FaultJob mirrorJob(int size = 3 * kDefaultBlockSize + 6)
{
    return singleInputJob("rec.iq", size, kDefaultBlockSize + 1000, "lineEditFileName", {{"lineEditSeek", "0"}});
}

} // namespace

// Qt Test runs each slot once for every row of the slot with the same name plus "_data", and calls
// cleanup() after each row. The tests share the "qxMirror" settings, so a value written by one
// must be gone before the next.
class TestQxMirror : public QObject
{
    Q_OBJECT

private slots:
    // Nothing in Qt's log at start (no connectSlotsByName warning).
    void noMessagesAtStart() { checkNoMessagesAtStart<MainWindow>(); }
    // Digit-group separators cannot be typed into a number field, whatever the locale.
    void separatorsCannotBeTyped() { checkSeparatorsCannotBeTyped<MainWindow>(); }

    void samples_data()
    {
        QTest::addColumn<QList<int>>("input");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("(100,-5)") << QList<int>{100, -5} << QList<int>{100, 5};
        QTest::newRow("(0,32767)") << QList<int>{0, 32767} << QList<int>{0, -32767};
        QTest::newRow("(-32768,-32768) saturates") << QList<int>{-32768, -32768} << QList<int>{-32768, 32767};
        QTest::newRow("(7,0)") << QList<int>{7, 0} << QList<int>{7, 0};
    }

    void samples()
    {
        QFETCH(QList<int>, input);
        QFETCH(QList<int>, expected);
        Scratch dir;
        const QString in = dir.write("s.iq", int16Bytes(input));
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("lineEditFileName", in);
        h.setText("lineEditSeek", "0");
        h.pressStart();
        // The output lies beside the input and takes its name with "inv_" in front.
        QCOMPARE(int16Values(Scratch::read(dir.path("inv_s.iq"))), expected);
        QCOMPARE(h.lastStatus(), QStringLiteral("Completed"));
        QCOMPARE(Scratch::read(in), int16Bytes(input)); // input untouched
    }

    // "blocks" is the number of "block: n" statuses the run must show, with a final short block
    // counted as one.
    void wholeFiles_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("seek");
        QTest::addColumn<int>("blocks");
        QTest::newRow("7 bytes: partial sample copied") << 7 << "0" << 1;
        QTest::newRow("2.5 blocks plus one byte") << kDefaultBlockSize * 5 / 2 + 1 << "0" << 3;
        QTest::newRow("exactly one block") << kDefaultBlockSize << "0" << 1;
        // Seek counts bytes, not samples. From byte 3 on, 997 bytes remain: 249 samples on shifted
        // boundaries and one loose byte.
        QTest::newRow("seek 3 pairs from byte 3") << 1000 << "3" << 1;
        QTest::newRow("seek letters reads 0") << 64 << "abc" << 1;
        QTest::newRow("seek at the end: empty output") << 64 << "64" << 0;
        QTest::newRow("seek past the end") << 64 << "100" << 0;
        QTest::newRow("empty input") << 0 << "0" << 0;
    }

    void wholeFiles()
    {
        QFETCH(int, size);
        QFETCH(QString, seek);
        QFETCH(int, blocks);
        Scratch dir;
        const QByteArray data = randomBytes(size, 7);
        const QString in = dir.write("rec.iq", data);
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("lineEditFileName", in);
        h.setText("lineEditSeek", seek);
        h.pressStart();
        // The expectation follows the rows: toLongLong() gives 0 for "abc", and a seek of 100 in
        // 64 bytes is cut to 64, which makes the expected output empty.
        const qint64 s = qMin<qint64>(seek.toLongLong(), size);
        QCOMPARE(Scratch::read(dir.path("inv_rec.iq")), mirrored(data, s));
        QStringList expected;
        // Block numbers start at 0, so 3 blocks mean "block: 0" to "block: 2". Comparing the whole
        // list also catches a status too many.
        for (int i = 0; i < blocks; ++i)
            expected << QStringLiteral("block: %1").arg(i);
        expected << QStringLiteral("Completed");
        QCOMPARE(h.statuses, expected);
    }

    void wavHeaderIsSkipped()
    {
        Scratch dir;
        // The header is filler, not a real WAV header, so the 44 expected below cannot depend on
        // fields read from it.
        const QByteArray header = randomBytes(44, 3);
        const QByteArray body = int16Bytes({1, 2, 3, -4});
        const QString in = dir.write("take.wav", header + body);
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        // The name goes in through setFileName() instead of the text field, and the test expects
        // that call to put 44 into Seek.
        w.setFileName(in);
        QCOMPARE(h.text("lineEditSeek"), QStringLiteral("44"));
        h.pressStart();
        QCOMPARE(int16Values(Scratch::read(dir.path("inv_take.wav"))), (QList<int>{1, -2, 3, 4}));
    }

    void stopKeepsFinishedBlocksAndEndsCompleted()
    {
        Scratch dir;
        const QByteArray data = randomBytes(4 * kDefaultBlockSize, 9);
        const QString in = dir.write("big.iq", data);
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("lineEditFileName", in);
        h.setText("lineEditSeek", "0");
        // The press has to be arranged before the run starts. It comes when "block: 1" is shown,
        // so two of the four blocks are finished and "block: 2" must not appear.
        h.pressStartOnStatus("block: 1");
        h.pressStart();
        QCOMPARE(h.statuses, (QStringList{"block: 0", "block: 1", "Completed"}));
        QCOMPARE(Scratch::read(dir.path("inv_big.iq")), mirrored(data.left(2 * kDefaultBlockSize), 0));
        // A third press starts a new job that replaces the output.
        h.clear();
        h.pressStart();
        QCOMPARE(h.lastStatus(), QStringLiteral("Completed"));
        // All four blocks are expected, so the press on "block: 1" must not take effect again in
        // this run.
        QCOMPARE(Scratch::read(dir.path("inv_big.iq")), mirrored(data, 0));
    }

    // With blocks of a few bytes the window still takes a press between
    // the job's statuses: the job stops at it, far short of the input's
    // end, and its output holds exactly the blocks whose statuses it reached.
    void stopWithTinyBlocks()
    {
        Scratch dir;
        // 64 MiB in blocks of 64 bytes is 1048576 blocks, which leaves the press plenty of run to
        // arrive in.
        const QByteArray data = randomBytes(64 << 20, 10);
        const QString in = dir.write("tiny.iq", data);
        QSettings(QSettings::IniFormat, QSettings::UserScope, "qxMirror", QString()).setValue("Params/BlockSize", 64);
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("lineEditFileName", in);
        h.setText("lineEditSeek", "0");
        // The press comes as an event of its own, as a user's click does.
        h.onStatus("block: 0", [&] { QTimer::singleShot(0, &w, [&] { h.pressStart(); }); });
        h.pressStart();
        QCOMPARE(h.lastStatus(), QStringLiteral("Completed"));
        QVERIFY(h.statuses.size() >= 2);
        const QString last = h.statuses.at(h.statuses.size() - 2);
        QVERIFY2(last.startsWith("block: "), qPrintable(last));
        // mid(7) drops "block: ", and numbering from 0 adds one: "block: 41" means 42 blocks, or
        // 2688 bytes of output.
        const qint64 blocks = last.mid(7).toLongLong() + 1;
        QVERIFY2(blocks * 64 < data.size() / 2, qPrintable(last));
        QVERIFY(Scratch::read(dir.path("inv_tiny.iq")) == mirrored(data.left(int(blocks * 64)), 0));
    }

    void checks_data()
    {
        QTest::addColumn<QString>("seek");
        QTest::addColumn<int>("blockSize");
        QTest::newRow("negative seek") << "-4" << kDefaultBlockSize;
        QTest::newRow("block size 0") << "0" << 0;
        QTest::newRow("block size 3") << "0" << 3;
        QTest::newRow("block size 1 GiB") << "0" << (1 << 30);
        QTest::newRow("negative block size") << "0" << -1024;
        // A separator must lead to a refusal, not to a number cut at it: "1,000" and "1.000" are
        // not to be taken as 1 or as 1000.
        QTest::newRow("seek 1,000") << "1,000" << kDefaultBlockSize;
        QTest::newRow("seek 1.000") << "1.000" << kDefaultBlockSize;
    }

    void checks()
    {
        QFETCH(QString, seek);
        QFETCH(int, blockSize);
        Scratch dir;
        const QString in = dir.write("c.iq", randomBytes(64));
        {
            // The inner scope destroys the QSettings object, which writes the value out, before
            // the window is constructed.
            QSettings s(QSettings::IniFormat, QSettings::UserScope, "qxMirror", QString());
            s.setValue("Params/BlockSize", blockSize);
        }
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("lineEditFileName", in);
        h.setText("lineEditSeek", seek);
        h.pressStart();
        QCOMPARE(h.errorTexts(), QStringList{"Incorrect parameters"});
        QVERIFY(!QFile::exists(dir.path("inv_c.iq")));
        QVERIFY(h.statuses.isEmpty());
    }

    void oddBlockSizeIsRoundedToSamples()
    {
        Scratch dir;
        const QByteArray data = randomBytes(103, 5);
        const QString in = dir.write("odd.iq", data);
        {
            QSettings s(QSettings::IniFormat, QSettings::UserScope, "qxMirror", QString());
            s.setValue("Params/BlockSize", 10); // used as 8
        }
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("lineEditFileName", in);
        h.setText("lineEditSeek", "0");
        h.pressStart();
        // 103 bytes are 25 samples and 3 loose bytes. The result must match a pass over the whole
        // input, so no block may end inside a sample except at the end of the file.
        QCOMPARE(Scratch::read(dir.path("inv_odd.iq")), mirrored(data, 0));
        QCOMPARE(h.statuses.size(), 13 + 1); // 12 blocks of 8, one of 7, "Completed"
    }

    void faults_data() { addJobFaultRows(); }
    void faults() { checkJobFault<MainWindow>(mirrorJob()); }
    void settingsFaults_data() { addSettingsFaultRows(); }
    void settingsFaults() { checkSettingsFault<MainWindow>("qxMirror"); }
    void seekBeyond4GiB() { checkSeekBeyond4GiB<MainWindow>(mirrorJob(1001)); }

    // Without this, a block size such as 3 or 64 stored by one test would carry over into the
    // windows of later ones.
    void cleanup()
    {
        QSettings s(QSettings::IniFormat, QSettings::UserScope, "qxMirror", QString());
        s.clear();
    }
};

// The .moc file has to be included after the class because a Q_OBJECT class defined in a source
// file has no header for moc to process.
QX_TEST_MAIN(TestQxMirror)
#include "tst_qxmirror.moc"
