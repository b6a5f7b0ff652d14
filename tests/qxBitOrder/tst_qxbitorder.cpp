// qxBitOrder end to end: every byte value reversed, the reversal undone by a
// second run, block boundaries, output names, stop, output failure, start-up
// and settings, images.
#include "bittoolchecks.h"
#include "faultchecks.h"
#include "mainwindow.h"
#include "startmessages.h"
#include "toolharness.h"

#include <QtTest>

namespace {

// Runs the tool's main window on files in a scratch directory: a test writes an input, puts its
// path in the file name field, presses Start, and compares the output file, the block statuses and
// the error texts. The expected bytes come from reversed(), a plain bit-by-bit model that does not
// call the tool's code. kBlock is the number of input bytes behind one block status, and the block
// and stop tests build their sizes from it.
constexpr int kBlock = 1024000;

// Bit 7 - i of each output byte is bit i of the input byte.
QByteArray reversed(const QByteArray &bytes)
{
    QByteArray out(bytes.size(), '\0');
    for (int k = 0; k < bytes.size(); ++k) {
        int r = 0;
        // For 0x12, bits 1 and 4 are set; they land on bits 6 and 3, which gives 0x48.
        for (int i = 0; i < 8; ++i)
            r |= ((quint8(bytes[k]) >> i) & 1) << (7 - i);
        out[k] = char(r);
    }
    return out;
}

// Three blocks and a bit, cut short inside the second block.
FaultJob reverseJob()
{
    return singleInputJob("rec.raw", 3 * 1024000 + 5, 1024000 + 100, "fileNameLineEdit");
}

} // namespace

class TestQxBitOrder : public QObject
{
    Q_OBJECT

private slots:
    // Nothing in Qt's log at start (no connectSlotsByName warning).
    void noMessagesAtStart() { checkNoMessagesAtStart<MainWindow>(); }

    // Qt Test calls a slot once for each row its _data slot adds, so reverseJob() builds a fresh
    // job for every fault row.
    void faults_data() { addJobFaultRows(); }
    void faults() { checkJobFault<MainWindow>(reverseJob()); }
    void settingsFaults_data() { addSettingsFaultRows(); }
    void settingsFaults() { checkSettingsFault<MainWindow>("qxBitOrder"); }

    // Every byte value, then the output run again: the first input comes back
    // under the name with "_rev" twice.
    void everyByteValueAndBack()
    {
        Scratch dir;
        QByteArray data;
        // The counter is an int because an 8-bit one would wrap to 0 and never reach 256.
        for (int v = 0; v < 256; ++v)
            data.append(char(v));
        data += randomBytes(5000, 2);
        const QString in = dir.write("rec.iq.bin", data);
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("fileNameLineEdit", in);
        h.pressStart();
        QCOMPARE(h.statuses, blockStatuses(1));
        const QByteArray once = Scratch::read(dir.path("rec_rev.iq.bin"));
        QCOMPARE(once, reversed(data));
        // Literal values for inputs 0, 1 and 2, so that the check does not rest on reversed()
        // alone. The length is given because the first byte is zero and would end the string.
        QCOMPARE(once.left(3), QByteArray("\x00\x80\x40", 3));
        QCOMPARE(Scratch::read(in), data);

        h.setText("fileNameLineEdit", dir.path("rec_rev.iq.bin"));
        h.pressStart();
        QCOMPARE(Scratch::read(dir.path("rec_rev_rev.iq.bin")), data);
    }

    void blocks_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("blocks");
        QTest::newRow("empty") << 0 << 0;
        QTest::newRow("1024000 bytes") << kBlock << 1;
        QTest::newRow("1024001 bytes") << kBlock + 1 << 2;
        // 2560000 bytes: two full blocks and one of 512000.
        QTest::newRow("2.5 blocks") << kBlock * 5 / 2 << 3;
    }

    void blocks()
    {
        QFETCH(int, size);
        QFETCH(int, blocks);
        Scratch dir;
        const QByteArray data = randomBytes(size, 13);
        const QString in = dir.write("b.raw", data);
        dir.write("b_rev.raw", "older output, replaced");
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("fileNameLineEdit", in);
        h.pressStart();
        // Checked apart from the contents: an empty input must still leave an output file, with
        // the older text gone.
        QVERIFY(QFileInfo::exists(dir.path("b_rev.raw")));
        QCOMPARE(Scratch::read(dir.path("b_rev.raw")), reversed(data));
        QCOMPARE(h.statuses, blockStatuses(blocks));
        QCOMPARE(Scratch::read(in), data);
    }

    void outputNames_data()
    {
        QTest::addColumn<QString>("inputName");
        QTest::addColumn<QString>("outputName");
        QTest::newRow("rec.iq.bin") << "rec.iq.bin" << "rec_rev.iq.bin";
        QTest::newRow("frame.bit") << "frame.bit" << "frame_rev.bit";
        // The suffix goes before the first dot; a name without one gains a dot at its end.
        QTest::newRow("no dot") << "dump" << "dump_rev.";
        QTest::newRow("dot first") << ".profile" << "_rev.profile";
    }

    void outputNames()
    {
        QFETCH(QString, inputName);
        QFETCH(QString, outputName);
        // 0x35 is 00110101, which reversed is 10101100, or 0xAC.
        checkOutputName<MainWindow>(inputName, outputName, "\x12\x35", "\x48\xAC");
    }

    void stopKeepsFinishedBlocks()
    {
        Scratch dir;
        const QByteArray data = randomBytes(3 * kBlock + 7, 4);
        const QString in = dir.write("s.raw", data);
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("fileNameLineEdit", in);
        // Set up before the job starts: the second press comes at the status of block 1, and that
        // block is still written whole, so 2048000 bytes remain.
        h.pressStartOnStatus("block: 1");
        h.pressStart();
        QCOMPARE(h.statuses, blockStatuses(2));
        QCOMPARE(Scratch::read(dir.path("s_rev.raw")), reversed(data.left(2 * kBlock)));
    }

    void outputNotCreated()
    {
        Scratch dir;
        const QString in = dir.write("n.raw", "abc");
        // A directory that already has the output's name makes creating the file fail.
        QVERIFY(QDir(dir.path(QString())).mkdir("n_rev.raw"));
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("fileNameLineEdit", in);
        h.pressStart();
        QCOMPARE(h.errorTexts(), QStringList{"File " + dir.path("n_rev.raw") + " not created"});
        QVERIFY(h.statuses.isEmpty());
        QCOMPARE(Scratch::read(in), QByteArray("abc"));
    }

    void startUpAndSettings() { checkSharedSettingsOnly<MainWindow>("qxBitOrder"); }

    void formAndImages()
    {
        checkBitToolForm<MainWindow>("down.png", ":/img/qxBitOrder.png", "icon_qxBitOrder.png",
                                     "qxBitOrder - toggle endian<br>Little Endian (Intel) -- Big Endian (Motorola)<br>Version of ");
    }
};

QX_TEST_MAIN(TestQxBitOrder)
#include "tst_qxbitorder.moc"
