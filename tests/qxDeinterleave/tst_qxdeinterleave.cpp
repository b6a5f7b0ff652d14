// qxDeinterleave end to end: the I and Q values of every complete sample from
// Seek on, partial last samples, output names, the "wav" header, the stop,
// the checks and the remembered Seek.
#include "faultchecks.h"
#include "mainwindow.h"
#include "numberchecks.h"
#include "startmessages.h"
#include "toolharness.h"

#include <QIntValidator>
#include <QtTest>

namespace {

// The I values and the Q values of the complete samples of input from `seek` on.
QPair<QByteArray, QByteArray> split(const QByteArray &input, qint64 seek)
{
    // Clamping to the input size while still in 64 bits keeps the narrowing to int from changing
    // the offset, and makes a Seek past the end give nothing: with 64 bytes and Seek 100 this is
    // mid(64), which is empty.
    const QByteArray data = input.mid(int(qMin<qint64>(seek, input.size())));
    QByteArray re, im;
    for (int i = 0; i + 4 <= data.size(); i += 4) {
        re += data.mid(i, 2);
        im += data.mid(i + 2, 2);
    }
    return {re, im};
}

// The tests call this before they construct the window, so the value is already in place when the
// program looks for it.
void setStored(const QString &key, const QVariant &value)
{
    storeSetting("qxDeinterleave", key, value);
}

// Three blocks and a bit, cut short inside the second block.
FaultJob splitJob(int size = 3 * kDefaultBlockSize + 6)
{
    return singleInputJob("rec.iq", size, kDefaultBlockSize + 1000, "lineEditFileName", {{"lineEditSeek", "0"}});
}

} // namespace

// Qt Test runs the private slots in order, and a slot with a "_data" partner once per row. The
// tests share no window or files: each makes its own Scratch folder, MainWindow and ToolHarness,
// so only the stored settings could carry over from one to the next.
class TestQxDeinterleave : public QObject
{
    Q_OBJECT

private slots:
    // Nothing in Qt's log at start (no connectSlotsByName warning).
    void noMessagesAtStart() { checkNoMessagesAtStart<MainWindow>(); }
    // Digit-group separators cannot be typed into a number field, whatever the locale.
    void separatorsCannotBeTyped() { checkSeparatorsCannotBeTyped<MainWindow>(); }

    void faults_data() { addJobFaultRows(); }
    void faults() { checkJobFault<MainWindow>(splitJob()); }
    void settingsFaults_data() { addSettingsFaultRows(); }
    void settingsFaults() { checkSettingsFault<MainWindow>("qxDeinterleave"); }
    // 1001 bytes are 250 complete samples and one spare byte, so this job too ends in a partial
    // sample.
    void seekBeyond4GiB() { checkSeekBeyond4GiB<MainWindow>(splitJob(1001)); }

    // Qt Test calls this after every test function and every data row, also after a failure.
    // Without it a block size stored by one row would set the block count of the next.
    void cleanup() { clearSettings("qxDeinterleave"); }

    void example()
    {
        Scratch dir;
        const QByteArray input = int16Bytes({100, -5, -32768, 32767});
        const QString in = dir.write("x.iq", input);
        dir.write("re_x.iq", randomBytes(100)); // replaced without a question
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("lineEditFileName", in);
        h.setText("lineEditSeek", "0");
        h.pressStart();
        // The old file had 100 bytes and the new one must have exactly these four, so the
        // comparison also proves that no old tail is left behind.
        QCOMPARE(Scratch::read(dir.path("re_x.iq")), QByteArray::fromHex("64000080"));
        QCOMPARE(Scratch::read(dir.path("im_x.iq")), QByteArray::fromHex("fbffff7f"));
        QCOMPARE(h.statuses, blockStatuses(1));
        QVERIFY(h.boxes.isEmpty());
        QCOMPARE(Scratch::read(in), input);
    }

    // Lengths, Seek and block sizes; a partial last sample gives neither output
    // anything, also where earlier blocks left values in the buffers.
    void wholeFiles_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("seek");
        QTest::addColumn<int>("blockSize"); // 0: the default
        QTest::addColumn<int>("blocks");
        QTest::newRow("4m bytes") << 400 << "0" << 0 << 1;
        QTest::newRow("4m + 1 bytes") << 41 << "0" << 16 << 3;
        QTest::newRow("4m + 2 bytes") << 42 << "0" << 16 << 3;
        QTest::newRow("4m + 3 bytes") << 43 << "0" << 16 << 3;
        QTest::newRow("3 bytes: nothing complete") << 3 << "0" << 0 << 1;
        // The block count tells the sizes apart: 42 bytes in blocks of 8 make six blocks, in
        // blocks of 10 they would make five.
        QTest::newRow("block size 10 is used as 8") << 42 << "0" << 10 << 6;
        // Seek counts bytes, not samples, and need not be a multiple of four. From byte 3 on there
        // are 997 bytes: 249 samples and one byte left over.
        QTest::newRow("seek 3 pairs from byte 3") << 1000 << "3" << 0 << 1;
        QTest::newRow("seek letters reads 0") << 64 << "abc" << 0 << 1;
        QTest::newRow("empty seek reads 0") << 64 << "" << 0 << 1;
        // No block is read from here on down to the empty input, so no block status is expected,
        // but both outputs must still exist.
        QTest::newRow("seek at the end") << 64 << "64" << 0 << 0;
        QTest::newRow("seek past the end") << 64 << "100" << 0 << 0;
        QTest::newRow("empty input") << 0 << "0" << 0 << 0;
        QTest::newRow("2.5 blocks plus 3 bytes") << kDefaultBlockSize * 5 / 2 + 3 << "0" << 0 << 3;
    }

    void wholeFiles()
    {
        QFETCH(int, size);
        QFETCH(QString, seek);
        QFETCH(int, blockSize);
        QFETCH(int, blocks);
        // For 0 nothing is stored and the program falls back to its own default. A stored 0 is a
        // different case, refused with "Incorrect parameters" in checks().
        if (blockSize > 0)
            setStored("Params/BlockSize", blockSize);
        Scratch dir;
        const QByteArray data = randomBytes(size, 7);
        const QString in = dir.write("rec.iq", data);
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("lineEditFileName", in);
        h.setText("lineEditSeek", seek);
        h.pressStart();
        // toLongLong() gives 0 for "abc" and for an empty string, which is the offset the program
        // is expected to use for them.
        const auto expected = split(data, seek.toLongLong());
        QVERIFY(Scratch::read(dir.path("re_rec.iq")) == expected.first);
        QVERIFY(Scratch::read(dir.path("im_rec.iq")) == expected.second);
        // Where no sample is complete, both expected values are empty, so the contents alone say
        // little; the files are therefore looked for by name as well.
        QVERIFY(QFileInfo::exists(dir.path("re_rec.iq")) && QFileInfo::exists(dir.path("im_rec.iq")));
        QCOMPARE(h.statuses, blockStatuses(blocks));
        QVERIFY(Scratch::read(in) == data);
    }

    void outputNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("relative");
        QTest::newRow("with suffix") << "capture.iq" << false;
        QTest::newRow("no dot") << "sweep" << false;
        // The prefix is added again, giving "re_re_x.iq" and "im_re_x.iq", so the input is not
        // overwritten by its own output.
        QTest::newRow("own output again") << "re_x.iq" << false;
        QTest::newRow("relative path in the field") << "capture.iq" << true;
    }

    void outputNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, relative);
        Scratch dir;
        QVERIFY(QDir().mkpath(dir.path("rec")));
        const QString in = dir.write("rec/" + name, int16Bytes({1, 2}));
        const QString before = QDir::currentPath();
        // The relative row's "rec/capture.iq" can only be found from this folder. The outputs must
        // still land beside the input in "rec", not in the current folder.
        QDir::setCurrent(dir.path("."));
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("lineEditFileName", relative ? "rec/" + name : in);
        h.pressStart();
        // Restored before the first comparison, because a failing QCOMPARE returns at once and
        // would leave the later tests in this scratch folder.
        QDir::setCurrent(before);
        QStringList expected{name, "re_" + name, "im_" + name};
        expected.sort();
        QStringList files = QDir(dir.path("rec")).entryList(QDir::Files);
        files.sort();
        QCOMPARE(files, expected);
        QCOMPARE(int16Values(Scratch::read(dir.path("rec/re_" + name))), QList<int>{1});
        QCOMPARE(int16Values(Scratch::read(dir.path("rec/im_" + name))), QList<int>{2});
    }

    void wavHeaderIsSkipped()
    {
        Scratch dir;
        // The header is 44 random bytes, so a Seek of 44 cannot have been worked out from its
        // contents.
        const QByteArray header = randomBytes(44, 3);
        const QString in = dir.write("take.wav", header + int16Bytes({1, 2, 3, -4}));
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        // Accepting the file through setFileName() is what fills Seek and the title; the other
        // tests only put a path into the field.
        w.setFileName(in);
        QCOMPARE(h.text("lineEditSeek"), QStringLiteral("44"));
        QCOMPARE(w.windowTitle(), QStringLiteral("take.wav - qxDeinterleave"));
        h.pressStart();
        QCOMPARE(int16Values(Scratch::read(dir.path("re_take.wav"))), (QList<int>{1, 3}));
        QCOMPARE(int16Values(Scratch::read(dir.path("im_take.wav"))), (QList<int>{2, -4}));
    }

    void identity()
    {
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        QVERIFY(hasFormSize(&w, QSize(380, 151)));
        const auto *validator = qobject_cast<const QIntValidator *>(w.lineEditSeek->validator());
        QVERIFY(validator && validator->bottom() == 0 && validator->top() == 1410065407);
        w.actionAbout->trigger();
        QCOMPARE(h.boxes.size(), 1);
        QCOMPARE(h.boxes[0].title, QStringLiteral("qxDeinterleave"));
        QVERIFY(h.boxes[0].text.startsWith("qxDeinterleave - Split IQ to Re and Im part<br>Version of "));
    }

    void stopKeepsFinishedBlocks()
    {
        setStored("Params/BlockSize", 64);
        Scratch dir;
        const QByteArray data = randomBytes(640, 9);
        const QString in = dir.write("big.iq", data);
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("lineEditFileName", in);
        h.setText("lineEditSeek", "0");
        // This arms a second press of Start for the moment the status appears, so it has to come
        // before the run begins. The press acts as the stop, and the block being reported still
        // counts: three blocks of 64 bytes, 48 samples, 96 bytes per output.
        h.pressStartOnStatus("block: 2");
        h.pressStart();
        QCOMPARE(h.statuses, blockStatuses(3));
        const auto expected = split(data.left(3 * 64), 0);
        QVERIFY(Scratch::read(dir.path("re_big.iq")) == expected.first);
        QVERIFY(Scratch::read(dir.path("im_big.iq")) == expected.second);
    }

    void checks_data()
    {
        QTest::addColumn<QString>("field"); // "FILE"/"DIR": an existing file/folder
        QTest::addColumn<QString>("seek");
        QTest::addColumn<int>("blockSize");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty field") << "" << "0" << kDefaultBlockSize << "Set file name";
        QTest::newRow("missing file") << "nosuch.iq" << "0" << kDefaultBlockSize << "File nosuch.iq not found";
        QTest::newRow("folder") << "DIR" << "0" << kDefaultBlockSize << "File DIR not open";
        // Seek and block size are both wrong here as well, yet the file's message is expected: the
        // file is checked before the parameters.
        QTest::newRow("folder before parameters") << "DIR" << "-4" << 0 << "File DIR not open";
        QTest::newRow("negative seek") << "FILE" << "-4" << kDefaultBlockSize << "Incorrect parameters";
        QTest::newRow("block size 0") << "FILE" << "0" << 0 << "Incorrect parameters";
        // Three bytes cannot hold one 4-byte sample, unlike 10, which is cut down to 8 in
        // wholeFiles().
        QTest::newRow("block size 3") << "FILE" << "0" << 3 << "Incorrect parameters";
        QTest::newRow("negative block size") << "FILE" << "0" << -1024 << "Incorrect parameters";
        QTest::newRow("block size 1 GiB") << "FILE" << "0" << (1 << 30) << "Incorrect parameters";
        // Letters read as 0, but a number with separators is refused, since reading it as 0 would
        // silently start at the wrong byte.
        QTest::newRow("seek 1,000") << "FILE" << "1,000" << kDefaultBlockSize << "Incorrect parameters";
    }

    void checks()
    {
        QFETCH(QString, field);
        QFETCH(QString, seek);
        QFETCH(int, blockSize);
        QFETCH(QString, message);
        setStored("Params/BlockSize", blockSize);
        Scratch dir;
        const QString file = dir.write("c.iq", randomBytes(64));
        QVERIFY(QDir().mkpath(dir.path("sub")));
        const auto resolve = [&](QString text) {
            // The replacement is case-sensitive, so the word "File" that opens the messages stays
            // as it is.
            return text.replace("FILE", file).replace("DIR", dir.path("sub"));
        };
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("lineEditFileName", resolve(field));
        h.setText("lineEditSeek", seek);
        h.pressStart();
        QCOMPARE(h.errorTexts(), QStringList{resolve(message)});
        QVERIFY(h.statuses.isEmpty());
        // Only the input may be there: a refused start must not leave even an empty output. The
        // folder "sub" is not listed because of the QDir::Files filter.
        QCOMPARE(QDir(dir.path(".")).entryList(QDir::Files), QStringList{"c.iq"});
        if (field.isEmpty())
            QCOMPARE(w.focusWidget(), w.lineEditFileName);
    }

    void outputNotCreated()
    {
        Scratch dir;
        const QString in = dir.write("x.iq", randomBytes(64));
        QVERIFY(QDir().mkpath(dir.path("im_x.iq"))); // a folder where the Q output goes
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("lineEditFileName", in);
        h.pressStart();
        QCOMPARE(h.errorTexts(), QStringList{"File " + dir.path("im_x.iq") + " not created"});
        QVERIFY(h.statuses.isEmpty());
    }

    // "LastParam/Seek" is restored only when the remembered file exists, and
    // written last; "Params/BlockSize" is never written.
    void settings_data()
    {
        QTest::addColumn<bool>("fileExists");
        QTest::newRow("remembered file exists") << true;
        QTest::newRow("remembered file gone") << false;
    }

    void settings()
    {
        QFETCH(bool, fileExists);
        Scratch dir;
        // An empty file will do, as only its existence decides whether Seek is restored.
        const QString remembered = fileExists ? dir.write("r.iq", QByteArray()) : dir.path("gone.iq");
        setStored("Path/RecentFile", remembered);
        setStored("LastParam/Seek", "12");
        {
            MainWindow w(nullptr, {});
            ToolHarness h(&w);
            QCOMPARE(h.text("lineEditFileName"), remembered);
            QCOMPARE(h.text("lineEditSeek"), fileExists ? QStringLiteral("12") : QString());
            QCOMPARE(w.windowTitle(),
                     fileExists ? QStringLiteral("r.iq - qxDeinterleave") : QStringLiteral("qxDeinterleave"));
            h.setText("lineEditSeek", "40");
            // Closing the window is what writes the settings, so the values are read back only
            // after this scope has ended.
            w.close();
        }
        QSettings s(QSettings::IniFormat, QSettings::UserScope, "qxDeinterleave", QString());
        QCOMPARE(s.value("LastParam/Seek").toString(), QStringLiteral("40"));
        // The path is kept even when the file is gone; only the old Seek is held back at start-up.
        QCOMPARE(s.value("Path/RecentFile").toString(), remembered);
        QVERIFY(!s.contains("Params/BlockSize"));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included below it
// or the test would not link.
QX_TEST_MAIN(TestQxDeinterleave)
#include "tst_qxdeinterleave.moc"
