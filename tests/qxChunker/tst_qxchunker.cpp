// qxChunker end to end: part names, index widths and sizes, the join back to
// the input, units, refused part sizes, folder and part failures, the stop,
// inputs beyond 4 GiB, settings and the size label.
#include "faultchecks.h"
#include "mainwindow.h"
#include "startmessages.h"
#include "toolharness.h"

#include <QtTest>

namespace {

// These two texts are compared as whole strings against the recorded status list, so a change of
// wording in the tool has to be made here too.
const QString kProcessing = QStringLiteral("Processing...");
const QString kCompleted = QStringLiteral("Completed");

// The part files in the split folder, by name.
QStringList partNames(const QString &folder)
{
    // QDir::System is needed to list links to devices and other special files as well. Sorting by
    // name gives the order of the parts because the indexes of one split are padded to the same
    // width; unpadded, part10 would come before part2.
    return QDir(folder).entryList(QDir::Files | QDir::System, QDir::Name);
}

// Concatenates the parts in name order, so comparing the result with the input checks the zero
// padding along with the contents. An empty or absent folder gives an empty array.
QByteArray joined(const QString &folder)
{
    QByteArray all;
    for (const QString &name : partNames(folder))
        all += Scratch::read(folder + QLatin1Char('/') + name);
    return all;
}

// The whole status list of an undisturbed split: one line for each part, counted from 0, between
// the two fixed texts. Two parts give "Processing...", "part: 0", "part: 1", "Completed"; an empty
// input gives just the first and the last.
QStringList expectedStatuses(int parts)
{
    QStringList statuses{kProcessing};
    for (int i = 0; i < parts; ++i)
        statuses << QStringLiteral("part: %1").arg(i);
    return statuses << kCompleted;
}

// Four parts, the input cut short inside the second.
FaultJob splitJob()
{
    // With parts of 1,000,000 bytes, the 3,500,000 bytes make three full parts and one of 500,000.
    // Cutting the input to 1,000,500 leaves part 0 whole and part 1 with 500 bytes.
    FaultJob job = singleInputJob("rec.bin", 3500000, 1000000 + 500, "lineEditFileName",
                                  {{"lineEditPartSize", "1000000"}});
    // A part is reported after it has been written, so a cut tied to this status comes when part 0
    // is complete and the split still expects a full second part.
    job.shrinkStatus = "part: 0";
    return job;
}

} // namespace

// Qt Test runs the private slots in the order of declaration and pairs each test with the slot of
// the same name plus "_data", so the two must be renamed together. The tests build their own
// windows and scratch folders; what they share is the stored "qxChunker" settings, which cleanup()
// empties.
class TestQxChunker : public QObject
{
    Q_OBJECT

private slots:
    // Nothing in Qt's log at start (no connectSlotsByName warning).
    void noMessagesAtStart() { checkNoMessagesAtStart<MainWindow>(); }

    // The split writes into a folder rather than to a single file, and the row added to the common
    // list covers a file standing in a folder's place.
    void faults_data() { addJobFaultRows(jobFaults() << "program's folder is a file"); }
    void faults() { checkJobFault<MainWindow>(splitJob()); }
    void settingsFaults_data() { addSettingsFaultRows(); }
    void settingsFaults() { checkSettingsFault<MainWindow>("qxChunker"); }

    void cleanup()
    {
        // Qt Test calls cleanup() after every test function and every data row, also after a
        // failed one. Without it, a part size or unit saved by one window would be the starting
        // state of the next, and settingsDefaults() would not find an empty store. Format, scope
        // and name must match those used in the tests below.
        QSettings s(QSettings::IniFormat, QSettings::UserScope, "qxChunker", QString());
        s.clear();
    }

    // Units 1 to 3 shift the value left by 10, 20 and 30 bits, and any other index tried here
    // leaves it in bytes. A result of 0 stands for a part size that cannot be used.
    void partSizeFromField_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<int>("unit");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("bytes") << qint64(1000000) << 0 << qint64(1000000);
        QTest::newRow("1000 Kb") << qint64(1000) << 1 << qint64(1024000);
        QTest::newRow("1 Mb") << qint64(1) << 2 << qint64(1048576);
        QTest::newRow("5 Gb, past 32 bits") << qint64(5) << 3 << qint64(5368709120);
        QTest::newRow("no selection: bytes") << qint64(77) << -1 << qint64(77);
        QTest::newRow("index 4: bytes") << qint64(77) << 4 << qint64(77);
        QTest::newRow("largest byte count") << std::numeric_limits<qint64>::max() << 0
                                            << std::numeric_limits<qint64>::max();
        // The largest count that fits: 8589934591 is 2^33 - 1, and shifted by 30 bits it gives
        // 2^63 - 2^30. One more, in the next row, would give 2^63, just past the largest qint64.
        QTest::newRow("largest Gb count") << qint64(8589934591) << 3 << qint64(9223372035781033984);
        QTest::newRow("Gb shift overflows") << qint64(8589934592) << 3 << qint64(0);
        QTest::newRow("Kb shift overflows") << (qint64(1) << 53) << 1 << qint64(0);
        // Testing the shifted value for a negative sign would miss this one: (2^40 + 1) shifted by
        // 30 bits is 2^70 + 2^30, of which 64 bits keep 2^30, a plausible 1 Gb. The range has to
        // be checked before the shift.
        QTest::newRow("shift that wrapped to a positive value") << (qint64(1) << 40) + 1 << 3 << qint64(0);
        QTest::newRow("0") << qint64(0) << 0 << qint64(0);
        QTest::newRow("negative") << qint64(-1) << 1 << qint64(0);
    }

    void partSizeFromField()
    {
        QFETCH(qint64, value);
        QFETCH(int, unit);
        QFETCH(qint64, expected);
        QCOMPARE(partSizeFor(value, unit), expected);
    }

    // The width is the number of decimal digits of the whole quotient size / partSize, with one
    // digit for a quotient of 0. It can exceed what the last index needs: 10,000,000 / 1,000,000
    // is 10, two digits, though the indexes run from 0 to 9.
    void indexWidth_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("partSize");
        QTest::addColumn<int>("width");
        QTest::newRow("quotient 0") << qint64(999999) << qint64(1000000) << 1;
        QTest::newRow("quotient 3") << qint64(3500000) << qint64(1000000) << 1;
        QTest::newRow("quotient 9") << qint64(9999999) << qint64(1000000) << 1;
        QTest::newRow("quotient 10: one digit more than the last index") << qint64(10000000) << qint64(1000000) << 2;
        QTest::newRow("quotient 100") << qint64(100) << qint64(1) << 3;
        QTest::newRow("5 GiB in bytes") << qint64(5368709123) << qint64(1) << 10;
        // The upper limit of the width: 9223372036854775807 one-byte parts need 19 digits.
        QTest::newRow("largest size in bytes") << std::numeric_limits<qint64>::max() << qint64(1) << 19;
    }

    void indexWidth()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, partSize);
        QFETCH(int, width);
        QCOMPARE(partIndexWidth(size, partSize), width);
    }

    // Names, widths, sizes and the join back to the input; the last row's part
    // is larger than the copy buffer, so it is written in several pieces.
    void split_data()
    {
        // unit is the index set in the combo box, with -1 for no selection, and lastSize is the
        // length of the last part. For the empty input lastSize is not looked at.
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("partSize");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<int>("lastSize");
        QTest::newRow("3,500,000 by 1,000,000")
            << 3500000 << "1000000" << 0
            << QStringList{"capture.iq.part0", "capture.iq.part1", "capture.iq.part2", "capture.iq.part3"} << 500000;
        // Ten names from part00 to part09: the quotient 10 has two digits, so even these one-digit
        // indexes are padded.
        QStringList ten;
        for (int i = 0; i < 10; ++i)
            ten << QStringLiteral("capture.iq.part0%1").arg(i);
        QTest::newRow("10,000,000 by 1,000,000: width 2") << 10000000 << "1000000" << 0 << ten << 1000000;
        QTest::newRow("999,999: one part") << 999999 << "1000000" << 0 << QStringList{"capture.iq.part0"} << 999999;
        QTest::newRow("3,000,000: no empty fourth part")
            << 3000000 << "1000000" << 0
            << QStringList{"capture.iq.part0", "capture.iq.part1", "capture.iq.part2"} << 1000000;
        // Kb means 1024 here: 2500 - 2 * 1024 leaves 452 bytes for the third part.
        QTest::newRow("2,500 by 1 Kb")
            << 2500 << "1" << 1 << QStringList{"capture.iq.part0", "capture.iq.part1", "capture.iq.part2"} << 452;
        // Two parts of 1000 * 1024 bytes take 2,048,000 of the 2,500,000, which leaves 452,000.
        QTest::newRow("1000 Kb parts of 1,024,000")
            << 2500000 << "1000" << 1
            << QStringList{"capture.iq.part0", "capture.iq.part1", "capture.iq.part2"} << 452000;
        // One byte more than two full parts, so the remainder must still get a part of its own.
        QTest::newRow("1 Mb") << 1048576 * 2 + 1 << "1" << 2
                              << QStringList{"capture.iq.part0", "capture.iq.part1", "capture.iq.part2"} << 1;
        QTest::newRow("1 Gb: one part") << 5000 << "1" << 3 << QStringList{"capture.iq.part0"} << 5000;
        // 4294967297 is 2^32 + 1. Cut to 32 bits it would be 1, and the input would fall into 5000
        // parts of one byte instead of a single part.
        QTest::newRow("part size past 32 bits") << 5000 << "4294967297" << 0 << QStringList{"capture.iq.part0"} << 5000;
        QTest::newRow("no unit selected: bytes") << 2500 << "1000" << -1
                                                 << QStringList{"capture.iq.part0", "capture.iq.part1", "capture.iq.part2"} << 500;
        QTest::newRow("parts larger than the copy buffer")
            << 26000000 << "25000000" << 0 << QStringList{"capture.iq.part0", "capture.iq.part1"} << 1000000;
        // The folder is created even though no part goes into it; split() checks for it in this
        // row too.
        QTest::newRow("empty input: no part") << 0 << "1000000" << 0 << QStringList{} << 0;
    }

    void split()
    {
        QFETCH(int, size);
        QFETCH(QString, partSize);
        QFETCH(int, unit);
        QFETCH(QStringList, parts);
        QFETCH(int, lastSize);
        Scratch dir;
        const QByteArray data = randomBytes(size, 11);
        const QString in = dir.write("capture.iq", data);
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("lineEditFileName", in);
        h.setText("lineEditPartSize", partSize);
        // Set after the window has restored its settings, so the row's unit replaces the stored or
        // default one. An index of -1 clears the selection.
        w.comboBoxSize->setCurrentIndex(unit);
        h.pressStart();

        // The suffix follows the complete file name, extension included: capture.iq is split into
        // capture.iq_split.
        const QString folder = in + "_split";
        QVERIFY(QFileInfo(folder).isDir());
        // Comparing the complete list also catches a part too many, such as an empty one at the
        // end.
        QCOMPARE(partNames(folder), parts);
        QCOMPARE(h.statuses, expectedStatuses(parts.size()));
        QVERIFY(h.errorTexts().isEmpty());
        // parts.last() must not be called on an empty list, which is what the empty input has.
        if (!parts.isEmpty()) {
            // The expected size comes from the tool's own conversion, which partSizeFromField()
            // checks against fixed numbers.
            const qint64 full = partSizeFor(partSize.toLongLong(), unit);
            // The bound i + 1 leaves out the last part, which may be shorter and is compared with
            // lastSize instead.
            for (int i = 0; i + 1 < parts.size(); ++i)
                QCOMPARE(QFileInfo(folder + '/' + parts[i]).size(), full);
            QCOMPARE(QFileInfo(folder + '/' + parts.last()).size(), qint64(lastSize));
        }
        QVERIFY(joined(folder) == data);
        QVERIFY(Scratch::read(in) == data); // input untouched
    }

    // A second split into fewer parts of the same width replaces the parts of
    // the same names and leaves the older higher-numbered ones.
    void secondSplitReplacesSameNames()
    {
        // Both splits have index width 1, as 3,500,000 / 1,000,000 is 3 and 3,500,000 / 2,000,000
        // is 1. With different widths the names would not meet and nothing would be replaced.
        Scratch dir;
        const QByteArray data = randomBytes(3500000, 4);
        const QString in = dir.write("capture.iq", data);
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("lineEditFileName", in);
        h.setText("lineEditPartSize", "1000000");
        h.pressStart();
        h.setText("lineEditPartSize", "2000000");
        h.pressStart();
        const QString folder = in + "_split";
        QCOMPARE(partNames(folder),
                 (QStringList{"capture.iq.part0", "capture.iq.part1", "capture.iq.part2", "capture.iq.part3"}));
        QVERIFY(Scratch::read(folder + "/capture.iq.part0") == data.left(2000000));
        QVERIFY(Scratch::read(folder + "/capture.iq.part1") == data.mid(2000000));
        // Parts 2 and 3 still hold the bytes of the first split, so after the second one the
        // folder no longer joins back to the input.
        QVERIFY(Scratch::read(folder + "/capture.iq.part2") == data.mid(2000000, 1000000));
        QVERIFY(Scratch::read(folder + "/capture.iq.part3") == data.mid(3000000));
    }

    // A part size of 0 or less, or one whose shift does not fit, is refused
    // before anything is created.
    void refusedPartSizes_data()
    {
        QTest::addColumn<QString>("partSize");
        QTest::addColumn<int>("unit");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("letters") << "abc" << 1;
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("0 Gb") << "0" << 3;
        QTest::newRow("negative") << "-5" << 0;
        QTest::newRow("negative Kb") << "-1" << 1;
        // This is 2^63, one more than a qint64 can hold, so the text itself cannot be converted.
        QTest::newRow("beyond 64 bits") << "9223372036854775808" << 0;
        QTest::newRow("Gb shift overflows") << "8589934592" << 3;
        // The text form of the wrapping case in partSizeFromField_data(): 2^40 + 1 shifted by 30
        // bits would leave 2^30 in 64 bits.
        QTest::newRow("Gb shift wraps to a positive value") << "1099511627777" << 3;
        // 2^43 shifted by 20 bits is 2^63, which a signed 64-bit value shows as its most negative
        // number.
        QTest::newRow("Mb shift wraps to a negative value") << "8796093022208" << 2;
        // Which character separates digit groups depends on the locale, so both are tried. Neither
        // text may be read as 1000 or as 1.
        QTest::newRow("digit groups 1,000") << "1,000" << 0;
        QTest::newRow("digit groups 1.000") << "1.000" << 1;
    }

    void refusedPartSizes()
    {
        QFETCH(QString, partSize);
        QFETCH(int, unit);
        Scratch dir;
        const QString in = dir.write("r.bin", randomBytes(100));
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("lineEditFileName", in);
        h.setText("lineEditPartSize", partSize);
        w.comboBoxSize->setCurrentIndex(unit);
        h.pressStart();
        QCOMPARE(h.errorTexts(), QStringList{"Incorrect parameters"});
        // An empty list shows that the refusal comes before "Processing..." is set.
        QVERIFY(h.statuses.isEmpty());
        QVERIFY(!QFileInfo::exists(in + "_split"));
    }

    // A folder that cannot be created: its own error box, no parts, and the
    // input is not read.
    void folderNotCreated()
    {
        Scratch dir;
        const QString in = dir.write("f.bin", randomBytes(3000));
        // A file already bearing the folder's name makes creating the folder fail without any
        // change of permissions, so the test works for every user account. The file must survive
        // unchanged, which the last check confirms.
        const QString folder = dir.write("f.bin_split", "a file in the way");
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("lineEditFileName", in);
        h.setText("lineEditPartSize", "1000");
        h.pressStart();
        QCOMPARE(h.errorTexts(), QStringList{QStringLiteral("Folder %1 not created").arg(folder)});
        QVERIFY(h.statuses.isEmpty());
        QCOMPARE(Scratch::read(folder), QByteArray("a file in the way"));
    }

    // A part that cannot be created or written stops the split with "Failed"
    // and the error box; no part is left, not even those before it.
    void partFailures_data()
    {
        // The two obstacles act at different steps. A folder named like the part makes opening it
        // fail, while a link to /dev/full opens normally and then refuses the data for lack of
        // space.
        QTest::addColumn<bool>("fullDevice");
        QTest::addColumn<QString>("message");
        QTest::newRow("part not created") << false << "File %1 not created";
        QTest::newRow("part not written") << true << "File %1 not written";
    }

    void partFailures()
    {
        QFETCH(bool, fullDevice);
        QFETCH(QString, message);
        if (fullDevice && !QFileInfo::exists("/dev/full"))
            QSKIP("no /dev/full");
        Scratch dir;
        const QByteArray data = randomBytes(3000, 2);
        const QString in = dir.write("p.bin", data);
        const QString folder = in + "_split";
        const QString second = folder + "/p.bin.part1";
        // Part 1 can be blocked in advance because the split accepts a folder that already exists.
        QVERIFY(QDir().mkpath(folder));
        if (fullDevice)
            QVERIFY(QFile::link("/dev/full", second));
        else
            QVERIFY(QDir().mkpath(second));
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("lineEditFileName", in);
        h.setText("lineEditPartSize", "1000");
        h.pressStart();
        QCOMPARE(h.errorTexts(), QStringList{message.arg(second)});
        // Part 1 is missing from the list because a part is reported only once it has been
        // written.
        QCOMPARE(h.statuses, (QStringList{kProcessing, "part: 0", "Failed"}));
        // What remains is the obstacle placed by the test, folder or link; part 0, complete and
        // already reported, has been removed. AllEntries and System are needed for the folder and
        // the device link to be listed.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{"p.bin.part1"});
    }

    // A stop ends the split after the part in progress.
    void stopAfterFirstPart()
    {
        Scratch dir;
        const QByteArray data = randomBytes(3500, 8);
        const QString in = dir.write("s.bin", data);
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("lineEditFileName", in);
        h.setText("lineEditPartSize", "1000");
        // Arms a second press of Start, which is the stop, for the moment part 0 is reported. It
        // must be set before pressStart(), which runs the job. Unlike a failure, a stop ends with
        // "Completed" and keeps the parts written so far.
        h.pressStartOnStatus("part: 0");
        h.pressStart();
        QCOMPARE(h.statuses, (QStringList{kProcessing, "part: 0", kCompleted}));
        QCOMPARE(partNames(in + "_split"), QStringList{"s.bin.part0"});
        QVERIFY(Scratch::read(in + "_split/s.bin.part0") == data.left(1000));
    }

    // An input beyond 4 GiB (sparse): the size label and the index width come
    // from 64-bit values (cut to 32 bits the quotient would have 4 digits); the
    // split is stopped after its first part.
    void inputBeyond4GiB()
    {
        // The size is 2^32 + 1000 = 4294968296. With parts of one byte the quotient has 10 digits,
        // hence the ten zeros in the name of part 0.
        Scratch dir;
        const QString in = dir.path("big.bin");
        const qint64 size = (qint64(4) << 30) + 1000;
        {
            QFile f(in);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.write("Z", 1) == 1);
            // Growing the file this way leaves a hole that reads as zeros, so a file system with
            // sparse files stores next to nothing. The enclosing block closes the file before the
            // window asks for its size.
            QVERIFY(f.resize(size));
        }
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        // Goes through setFileName() because typing into the field does not update the size label.
        w.setFileName(in);
        QCOMPARE(w.labelFileSize->text(), QStringLiteral("file size: 4294968296 b"));
        h.setText("lineEditPartSize", "1");
        // Without the stop this split would go on to create more than four billion files.
        h.pressStartOnStatus("part: 0");
        h.pressStart();
        QCOMPARE(h.statuses, (QStringList{kProcessing, "part: 0", kCompleted}));
        QCOMPARE(partNames(in + "_split"), QStringList{"big.bin.part0000000000"});
        QCOMPARE(Scratch::read(in + "_split/big.bin.part0000000000"), QByteArray("Z"));
        QCOMPARE(QFileInfo(in).size(), size);
    }

    void settingsRoundTrip_data()
    {
        // An invalid QVariant stands for a key that is not stored, and index is the selection
        // expected after the start as well as the value saved on closing.
        QTest::addColumn<QVariant>("storedUnits");
        QTest::addColumn<int>("index");
        QTest::newRow("absent: byte") << QVariant() << 0;
        QTest::newRow("Mb") << QVariant(2) << 2;
        QTest::newRow("Gb") << QVariant(3) << 3;
        QTest::newRow("out of range: no selection") << QVariant(7) << -1;
        QTest::newRow("negative: no selection") << QVariant(-3) << -1;
    }

    void settingsRoundTrip()
    {
        QFETCH(QVariant, storedUnits);
        QFETCH(int, index);
        {
            // The inner block destroys this QSettings object, which writes its pending values out
            // before the window is built.
            QSettings s(QSettings::IniFormat, QSettings::UserScope, "qxChunker", QString());
            s.setValue("Part/PartSize", "2048");
            s.setValue("Write/BlockSize", 12345);
            if (storedUnits.isValid())
                s.setValue("Part/Units", storedUnits);
        }
        {
            MainWindow w(nullptr, {});
            QCOMPARE(w.lineEditPartSize->text(), QStringLiteral("2048"));
            QCOMPARE(w.comboBoxSize->currentIndex(), index);
            // Closing the window is what saves the settings, so it has to come before they are
            // read back.
            w.close();
        }
        QSettings s(QSettings::IniFormat, QSettings::UserScope, "qxChunker", QString());
        QCOMPARE(s.value("Part/PartSize").toString(), QStringLiteral("2048"));
        // The selection is saved, not the number that was stored: 7 or -3 comes back as -1.
        QCOMPARE(s.value("Part/Units").toInt(), index);
        QCOMPARE(s.value("Write/BlockSize").toInt(), 12345); // written back unchanged
    }

    void settingsDefaults()
    {
        {
            // Nothing is stored at this point, so the window shows its built-in values, and
            // closing it writes them out, the block size included.
            MainWindow w(nullptr, {});
            QCOMPARE(w.lineEditPartSize->text(), QStringLiteral("1000000"));
            QCOMPARE(w.comboBoxSize->currentIndex(), 0);
            QCOMPARE(w.comboBoxSize->count(), 4);
            QCOMPARE(w.comboBoxSize->itemText(3), QStringLiteral("Gb"));
            w.close();
        }
        QSettings s(QSettings::IniFormat, QSettings::UserScope, "qxChunker", QString());
        QCOMPARE(s.value("Part/PartSize").toString(), QStringLiteral("1000000"));
        QCOMPARE(s.value("Part/Units").toInt(), 0);
        QCOMPARE(s.value("Write/BlockSize").toLongLong(), kLargeBlockSize);
    }

    // The size label follows accepted and restored files, not typed paths.
    void sizeLabel()
    {
        Scratch dir;
        const QString a = dir.write("a.bin", randomBytes(1234));
        const QString b = dir.write("b.bin", randomBytes(77));
        {
            QSettings s(QSettings::IniFormat, QSettings::UserScope, "qxChunker", QString());
            s.setValue("Path/RecentFile", a);
        }
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        QCOMPARE(w.labelFileSize->text(), QStringLiteral("file size: 1234 b"));
        QCOMPARE(w.windowTitle(), QStringLiteral("a.bin - qxChunker"));
        h.setText("lineEditFileName", b);
        // Still the size of a.bin although the field now names b.bin; the label changes with
        // setFileName() in the next step.
        QCOMPARE(w.labelFileSize->text(), QStringLiteral("file size: 1234 b"));
        w.setFileName(b);
        QCOMPARE(w.labelFileSize->text(), QStringLiteral("file size: 77 b"));
    }
};

// The test class is declared in a .cpp file, so the generated moc code has to be included in that
// same file, or its meta-object would be undefined at link time.
QX_TEST_MAIN(TestQxChunker)
#include "tst_qxchunker.moc"
