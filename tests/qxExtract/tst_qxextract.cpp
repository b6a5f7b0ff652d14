// qxExtract end to end: the linked start/end/size fields as typed, the fields
// set by an accepted or restored file, the cut's bounds and block statuses,
// offsets beyond 4 GiB, the stop and output failures.
#include "faultchecks.h"
#include "blockjobs.h"
#include "mainwindow.h"
#include "startmessages.h"
#include "toolharness.h"

#include <QtTest>

namespace {

// Kept in 64 bits so that the sums and multiples built from it fit the qint64 columns without
// casts.
const qint64 kBlock = kLargeBlockSize;

// The three fields as "start|end|size".
QString fields(const MainWindow &w)
{
    // The raw text is compared, not the numbers, so that forms such as "007", "-" or an empty
    // field can be told apart from "7" and "0".
    return w.lineEditCutStart->text() + '|' + w.lineEditCutEnd->text() + '|' + w.lineEditCutSize->text();
}

// end == start + size in wrapping 64-bit arithmetic, as the fields read.
bool consistent(const MainWindow &w)
{
    // Unsigned arithmetic wraps where signed overflow would be undefined. Text that does not parse
    // counts as 0, so "-|1000|1000" is consistent. Start 100 with size 9223372036854775807 needs
    // the end -9223372036854775709.
    const quint64 start = quint64(w.lineEditCutStart->text().toLongLong());
    const quint64 end = quint64(w.lineEditCutEnd->text().toLongLong());
    const quint64 size = quint64(w.lineEditCutSize->text().toLongLong());
    return end == start + size;
}

// Any name other than "start" and "end" selects the size field, so the step names in chains_data()
// have to be spelled exactly.
QLineEdit *field(MainWindow &w, const QString &name)
{
    if (name == "start")
        return w.lineEditCutStart;
    if (name == "end")
        return w.lineEditCutEnd;
    return w.lineEditCutSize;
}

// Selects the field's text and types `text` key by key; false when the fields
// were inconsistent after some key.
bool typeInto(QLineEdit *edit, const QString &text)
{
    MainWindow &w = *qobject_cast<MainWindow *>(edit->window());
    edit->setFocus();
    // With the old text selected, the first key replaces it all. The window therefore passes
    // through each prefix of the new text, but never through an empty field.
    edit->selectAll();
    bool ok = true;
    for (const QChar c : text) {
        QTest::keyClicks(edit, QString(c));
        // Checked after each key because each one sets off the chain between the fields. One
        // failure keeps the result false, while the remaining keys are still typed so that the
        // final text is complete.
        ok = ok && consistent(w);
    }
    return ok;
}

// The whole input of three copy blocks and a bit, cut short inside the second.
FaultJob cutJob()
{
    // Two full blocks and 1000 bytes. The size field asks for all of it, so an undisturbed run
    // reads to the end of the input.
    const int size = 2 * int(kLargeBlockSize) + 1000;
    return singleInputJob("rec.bin", size, kLargeBlockSize + 1000, "lineEditFileName",
                          {{"lineEditCutStart", "0"}, {"lineEditCutSize", QString::number(size)}});
}

} // namespace

// Two ways of editing are used: typeInto() sends real keys where the intermediate states matter,
// and the harness's setText() puts in a finished value where only the resulting cut does. The cut
// is always looked for beside the input, under its name with ".cut" added.
class TestQxExtract : public QObject
{
    Q_OBJECT

private slots:
    // Nothing in Qt's log at start (no connectSlotsByName warning).
    void noMessagesAtStart() { checkNoMessagesAtStart<MainWindow>(); }

    void faults_data() { addJobFaultRows(); }
    void faults() { checkJobFault<MainWindow>(cutJob()); }
    void settingsFaults_data() { addSettingsFaultRows(); }
    void settingsFaults() { checkSettingsFault<MainWindow>("qxExtract"); }

    void cleanup()
    {
        // Runs after every test and every row. A remembered path left behind would be restored by
        // the next window and fill its fields.
        QSettings s(QSettings::IniFormat, QSettings::UserScope, "qxExtract", QString());
        s.clear();
    }

    // The example: a 1,000-byte file, then three edits, each typed key by key
    // over the selected text; the other fields pass through the values shown.
    void typedExample()
    {
        Scratch dir;
        const QString in = dir.write("e.bin", randomBytes(1000));
        MainWindow w(nullptr, {});
        w.setFileName(in);
        QCOMPARE(fields(w), QStringLiteral("0|1000|1000"));
        QStringList ends, sizes;
        // Connected only after the file has been accepted, so the lists hold what the edits cause
        // and not the reset to 0, 1000, 1000.
        connect(w.lineEditCutEnd, &QLineEdit::textChanged, [&](const QString &t) { ends << t; });
        connect(w.lineEditCutSize, &QLineEdit::textChanged, [&](const QString &t) { sizes << t; });

        QVERIFY(typeInto(w.lineEditCutStart, "100"));
        QCOMPARE(fields(w), QStringLiteral("100|1000|900"));
        // A changed start keeps the end and recomputes the size: the keys make 1, 10 and 100, so
        // the size goes 1000 - 1, 1000 - 10, 1000 - 100. The end must not even signal a change.
        QCOMPARE(sizes, (QStringList{"999", "990", "900"}));
        QVERIFY(ends.isEmpty());

        ends.clear();
        sizes.clear();
        // A changed size keeps the start and moves the end: 100 + 5, then 100 + 50.
        QVERIFY(typeInto(w.lineEditCutSize, "50"));
        QCOMPARE(fields(w), QStringLiteral("100|150|50"));
        QCOMPARE(ends, (QStringList{"105", "150"}));

        ends.clear();
        sizes.clear();
        QVERIFY(typeInto(w.lineEditCutEnd, "300"));
        QCOMPARE(fields(w), QStringLiteral("100|300|200"));
        // A changed end keeps the start and recomputes the size: 3 - 100, 30 - 100, 300 - 100. The
        // negative values on the way are shown as they are; clamping them would break end == start
        // + size during typing.
        QCOMPARE(sizes, (QStringList{"-97", "-70", "200"}));
    }

    // Chains from "0", "1000", "1000" (or from an empty file): `steps` are
    // "field=text" edits typed in order.
    void chains_data()
    {
        QTest::addColumn<int>("fileSize");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("expected");
        // An edited end sets the size, and a size whose text changes sets the end again from start
        // + size, in plain digits. After "0" and "00" the size stays 0 and the end is left alone;
        // "007" moves the size to 7, and the end is rewritten as "7".
        QTest::newRow("leading zeros in the end: replaced once the size moves")
            << 1000 << QStringList{"end=007"} << "0|7|7";
        QTest::newRow("leading zeros in the end: kept while the size stays")
            << 1000 << QStringList{"end=00"} << "0|00|0";
        QTest::newRow("leading zeros in the size: replaced")
            << 1000 << QStringList{"size=0042"} << "0|42|42";
        QTest::newRow("leading zeros in the start: never rewritten")
            << 1000 << QStringList{"start=010"} << "010|1000|990";
        // The minus reads as 0, so the size goes from 900 to 0 - 100, and that change writes the
        // end back as 100 + -100, which is "0".
        QTest::newRow("lone minus in the end: becomes 0 as the size changes")
            << 1000 << QStringList{"start=100", "end=-"} << "100|0|-100";
        // With an empty file the size is 0 already. The minus reads as 0 too, the size does not
        // change, and nothing rewrites the end.
        QTest::newRow("lone minus in the end: kept when the size stays")
            << 0 << QStringList{"end=-"} << "0|-|0";
        QTest::newRow("lone minus in the size: becomes 0")
            << 1000 << QStringList{"size=-"} << "0|0|0";
        QTest::newRow("lone minus in the start: kept")
            << 1000 << QStringList{"start=-"} << "-|1000|1000";
        QTest::newRow("end before the start: negative size")
            << 1000 << QStringList{"start=500", "end=480"} << "500|480|-20";
        // The minus reads as 0, which moves the end to 500, and the size is rewritten as "0". The
        // keys 2 and 0 then follow that zero, so the field ends at 20 and the end at 520.
        QTest::newRow("minus typed first into the size is replaced by 0")
            << 1000 << QStringList{"start=500", "size=-20"} << "500|520|20";
        QTest::newRow("letters in the size read as 0")
            << 1000 << QStringList{"start=5", "size=x"} << "5|5|0";
        QTest::newRow("end wraps past the largest value")
            << 1000 << QStringList{"start=100", "size=9223372036854775807"}
            << "100|-9223372036854775709|9223372036854775807";
        // 1000 minus the smallest 64-bit value is 1000 past the largest range by wrapping: the
        // smallest value plus 1000, which is -9223372036854774808.
        QTest::newRow("size wraps for the smallest start")
            << 1000 << QStringList{"start=-9223372036854775808"}
            << "-9223372036854775808|1000|-9223372036854774808";
        // The size goes 958 for start 42, then 7 with the end at 49, then 9 - 42 = -33, and last
        // 39 - 42 = -3.
        QTest::newRow("start never changes from the other fields")
            << 1000 << QStringList{"start=42", "size=7", "end=9", "end=39"} << "42|39|-3";
    }

    void chains()
    {
        QFETCH(int, fileSize);
        QFETCH(QStringList, steps);
        QFETCH(QString, expected);
        Scratch dir;
        const QString in = dir.write("c.bin", randomBytes(fileSize));
        MainWindow w(nullptr, {});
        w.setFileName(in);
        for (const QString &step : steps) {
            const QString name = step.section('=', 0, 0);
            // The step is split at its first "=" only, and a failure names the step whose typing
            // left the fields inconsistent.
            QVERIFY2(typeInto(field(w, name), step.section('=', 1)), qPrintable(step));
        }
        QCOMPARE(fields(w), expected);
    }

    // Accepting a file resets the fields whatever they held; a restored file
    // does the same at start-up; a typed path changes nothing.
    void fieldsFollowAcceptedFiles()
    {
        Scratch dir;
        const QString a = dir.write("a.bin", randomBytes(1234));
        const QString b = dir.write("b.bin", randomBytes(77));
        {
            // Held in its own scope so that the settings object is gone, and its value written
            // out, before the window is constructed.
            QSettings s(QSettings::IniFormat, QSettings::UserScope, "qxExtract", QString());
            s.setValue("Path/RecentFile", a);
        }
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        QCOMPARE(fields(w), QStringLiteral("0|1234|1234"));
        QCOMPARE(w.labelFileSize->text(), QStringLiteral("file size: 1234 b"));
        QCOMPARE(w.windowTitle(), QStringLiteral("a.bin - qxExtract"));

        typeInto(w.lineEditCutStart, "abc");
        typeInto(w.lineEditCutSize, "7");
        h.setText("lineEditFileName", b);
        QCOMPARE(w.labelFileSize->text(), QStringLiteral("file size: 1234 b"));
        // "abc" reads as 0, so the size 7 puts the end at 7. Putting the other path into its field
        // has changed neither these values nor the size label.
        QCOMPARE(fields(w), QStringLiteral("abc|7|7"));

        w.setFileName(b);
        QCOMPARE(fields(w), QStringLiteral("0|77|77"));
        QCOMPARE(w.labelFileSize->text(), QStringLiteral("file size: 77 b"));
    }

    void freshWindowWithoutFile()
    {
        {
            QSettings s(QSettings::IniFormat, QSettings::UserScope, "qxExtract", QString());
            s.setValue("Path/RecentFile", "/nonexistent/x.bin");
        }
        MainWindow w(nullptr, {});
        // The remembered file does not exist, so nothing is restored: the end and the size stay
        // empty, which is not the "0" that an accepted empty file gives.
        QCOMPARE(fields(w), QStringLiteral("0||"));
        QCOMPARE(w.labelFileSize->text(), QStringLiteral("file size: 0 b"));
        QCOMPARE(w.windowTitle(), QStringLiteral("qxExtract"));
    }

    // The cut's bounds on a 1,000-byte input (one block).
    void smallCuts_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("size");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("blockShown");
        // In these rows a block status is expected only where the copy reaches the end of the
        // input. A block that the requested size cuts short goes unreported, and an empty cut
        // shows just "Completed".
        QTest::newRow("100 for 200") << "100" << "200" << 100 << 200 << false;
        QTest::newRow("whole file") << "0" << "1000" << 0 << 1000 << true;
        QTest::newRow("to the end exactly") << "900" << "100" << 900 << 100 << true;
        QTest::newRow("past the end: up to the end") << "900" << "500" << 900 << 100 << true;
        QTest::newRow("start at the end: empty") << "1000" << "10" << 0 << 0 << false;
        QTest::newRow("start past the end: empty") << "5000" << "10" << 0 << 0 << false;
        // The start is raised to 0 but the size is not reduced in return: 100 bytes are written,
        // not the 50 that lie between 0 and -50 + 100.
        QTest::newRow("negative start: from the first byte") << "-50" << "100" << 0 << 100 << false;
        QTest::newRow("start that does not parse: from the first byte") << "x" << "30" << 0 << 30 << false;
        QTest::newRow("size 0: empty") << "100" << "0" << 0 << 0 << false;
        QTest::newRow("negative size: empty") << "100" << "-5" << 0 << 0 << false;
        QTest::newRow("size that does not parse: empty") << "100" << "abc" << 0 << 0 << false;
        // The size is 2^32 + 10. Cut to 32 bits it would be 10, so the expected 990 bytes show
        // that it is handled in full width.
        QTest::newRow("size past 32 bits") << "10" << "4294967306" << 10 << 990 << true;
    }

    void smallCuts()
    {
        QFETCH(QString, start);
        QFETCH(QString, size);
        QFETCH(int, from);
        QFETCH(int, length);
        QFETCH(bool, blockShown);
        Scratch dir;
        const QByteArray data = randomBytes(1000, 3);
        const QString in = dir.write("k.bin", data);
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        w.setFileName(in);
        // Set directly: the end field follows, and Start reads start and size only.
        h.setText("lineEditCutStart", start);
        h.setText("lineEditCutSize", size);
        h.pressStart();
        QVERIFY(Scratch::read(in + ".cut") == data.mid(from, length));
        QCOMPARE(QFileInfo(in + ".cut").size(), qint64(length));
        QCOMPARE(h.statuses, (blockShown ? QStringList{"block: 0", "Completed"} : QStringList{"Completed"}));
        QVERIFY(h.errorTexts().isEmpty());
        QVERIFY(Scratch::read(in) == data);
    }

    // The range fields take any text; a start with digit-group separators is
    // refused at Start, before anything is written, rather than read as 0.
    // (Such a size or end does not stay: the chain rewrites the size field.)
    void separatorsRefused_data()
    {
        QTest::addColumn<QString>("start");
        QTest::newRow("1,000") << "1,000";
        QTest::newRow("1.000") << "1.000";
        QTest::newRow("1 000") << "1 000";
        QTest::newRow("-1,000") << "-1,000";
    }

    void separatorsRefused()
    {
        QFETCH(QString, start);
        Scratch dir;
        const QString in = dir.write("g.bin", randomBytes(3000));
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        w.setFileName(in);
        h.setText("lineEditCutStart", start);
        // The text must still be there when Start is pressed, or the refusal below would be about
        // some other value. A start of "x" in smallCuts() is read as 0 instead of being refused.
        QCOMPARE(w.lineEditCutStart->text(), start);
        h.pressStart();
        QCOMPARE(h.errorTexts(), QStringList{"Incorrect parameters"});
        QVERIFY(h.statuses.isEmpty());
        QVERIFY(!QFile::exists(in + ".cut"));
    }

    // Cuts across the 10 MiB blocks of a 25 MiB input.
    void blockCuts_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QStringList>("statuses");
        // Blocks are counted from the start of the cut, not from multiples of the block size in
        // the input. The first is a full one beginning 10 bytes before the boundary; the remaining
        // 20 bytes are cut short and get no status.
        QTest::newRow("crossing a block boundary")
            << kBlock - 10 << kBlock + 20 << QStringList{"block: 0", "Completed"};
        // Exactly one block is asked for, so no second status may appear although 15 MiB of input
        // follow.
        QTest::newRow("ending at a block boundary, input goes on")
            << qint64(0) << kBlock << QStringList{"block: 0", "Completed"};
        // Asks for 30 MiB of 25. The third block has only 5 MiB but is reported, because the input
        // ended it and not the requested size.
        QTest::newRow("two blocks and a short one to the end")
            << qint64(0) << 3 * kBlock << QStringList{"block: 0", "block: 1", "block: 2", "Completed"};
        QTest::newRow("cut short in the third block")
            << qint64(1) << 2 * kBlock + 5 << QStringList{"block: 0", "block: 1", "Completed"};
    }

    void blockCuts()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, size);
        QFETCH(QStringList, statuses);
        Scratch dir;
        const QByteArray data = randomBytes(25 * 1048576, 6);
        const QString in = dir.write("b.bin", data);
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        w.setFileName(in);
        h.setText("lineEditCutStart", QString::number(start));
        h.setText("lineEditCutSize", QString::number(size));
        h.pressStart();
        QVERIFY(Scratch::read(in + ".cut") == data.mid(int(start), int(size)));
        QCOMPARE(h.statuses, statuses);
    }

    void stopKeepsWrittenBlocks()
    {
        Scratch dir;
        const QByteArray data = randomBytes(25 * 1048576, 5);
        const QString in = dir.write("s.bin", data);
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        w.setFileName(in);
        // Armed before the run, as the second press has to arrive while the first block's status
        // is shown. The block already reported stays in the output, 10 MiB of 25, and the run
        // still ends with "Completed".
        h.pressStartOnStatus("block: 0");
        h.pressStart();
        QCOMPARE(h.statuses, (QStringList{"block: 0", "Completed"}));
        QVERIFY(Scratch::read(in + ".cut") == data.left(int(kBlock)));
    }

    // Offsets past 32 bits in a sparse input of more than 5 GiB.
    void beyond4GiB_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("from"); // the expected bytes, from the pieces below
        QTest::addColumn<qint64>("length");
        // The cast comes before the shift because 5 << 30 does not fit in an int.
        QTest::newRow("100 bytes at 5 GiB") << (qint64(5) << 30) << qint64(100) << (qint64(5) << 30) << qint64(100);
        QTest::newRow("across 4 GiB") << (qint64(4) << 30) - 50 << qint64(100) << (qint64(4) << 30) - 50 << qint64(100);
        // From 100 bytes before 5 GiB to the end there are 1100 bytes. The size is 2^32 + 50, so
        // one cut to 32 bits would copy only 50.
        QTest::newRow("size past 32 bits up to the end")
            << (qint64(5) << 30) - 100 << (qint64(4) << 30) + 50 << (qint64(5) << 30) - 100 << qint64(1100);
    }

    void beyond4GiB()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, size);
        QFETCH(qint64, from);
        QFETCH(qint64, length);
        const qint64 fiveGiB = qint64(5) << 30;
        const qint64 fourGiB = qint64(4) << 30;
        const QByteArray atFour = randomBytes(200, 21);
        const QByteArray atFive = randomBytes(1000, 22);
        const QByteArray beforeFive = randomBytes(100, 23);
        Scratch dir;
        // The random pieces cover every range the rows read: 100 bytes on each side of 4 GiB, and
        // from 100 before 5 GiB to the end. The rest of the file reads as zeros, where a cut at a
        // wrong offset could look right.
        const QString in = dir.writeSparse("huge.bin", fiveGiB + 1000,
                                      {{fourGiB - 100, atFour}, {fiveGiB - 100, beforeFive}, {fiveGiB, atFive}});
        // The expected bytes, read from the input itself.
        QFile f(in);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.seek(from));
        const QByteArray expected = f.read(length);
        f.close();
        QCOMPARE(expected.size(), int(length));

        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        w.setFileName(in);
        QCOMPARE(fields(w), QStringLiteral("0|5368710120|5368710120"));
        QVERIFY(typeInto(w.lineEditCutStart, QString::number(start)));
        QVERIFY(typeInto(w.lineEditCutSize, QString::number(size)));
        h.pressStart();
        QCOMPARE(h.lastStatus(), QStringLiteral("Completed"));
        QVERIFY(Scratch::read(in + ".cut") == expected);
        QCOMPARE(QFileInfo(in).size(), fiveGiB + 1000);
    }

    void outputFailures()
    {
        Scratch dir;
        const QString in = dir.write("o.bin", randomBytes(1000));
        const QString out = in + ".cut";
        // A folder with the output's name makes opening the output fail, before the first block is
        // copied.
        QVERIFY(QDir().mkpath(out));
        {
            MainWindow w(nullptr, {});
            ToolHarness h(&w);
            w.setFileName(in);
            h.pressStart();
            QCOMPARE(h.errorTexts(), QStringList{QStringLiteral("File %1 not created").arg(out)});
            QVERIFY(h.statuses.isEmpty());
        }
        if (!QFileInfo::exists("/dev/full"))
            QSKIP("no /dev/full");
        // The folder has to go first, as a link cannot be created under a name that is taken.
        QVERIFY(QDir(out).removeRecursively());
        // On Linux /dev/full can be opened for writing, but writes to it fail as on a full disk.
        // Through the link the output opens normally and the failure comes only from the writing.
        QVERIFY(QFile::link("/dev/full", out));
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        w.setFileName(in);
        h.pressStart();
        QCOMPARE(h.errorTexts(), QStringList{QStringLiteral("File %1 not written").arg(out)});
        // The same whole-file cut shows "block: 0" when it succeeds, so a block that could not be
        // written must not be reported.
        QCOMPARE(h.statuses, QStringList{"Failed"});
    }
};

QX_TEST_MAIN(TestQxExtract)
#include "tst_qxextract.moc"
