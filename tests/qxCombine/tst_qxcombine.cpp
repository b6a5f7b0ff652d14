// qxCombine end to end: the clamped sum, the rest of the longer input, odd
// lengths, block numbering across both loops, output names, the six checks in
// their order, settings, drops, command line, open actions and the stop.
#include "drops.h"
#include "faultchecks.h"
#include "mainwindow.h"
#include "startmessages.h"
#include "toolharness.h"

#include <QGroupBox>
#include <QtTest>

namespace {

// Reads a signed 16-bit value, low byte first, at byte offset i (not value number i). Bytes past
// the end count as 0, so a lone last byte gives a value from 0 to 255. The quint8 casts stop
// negative chars from spreading their sign: the bytes D0 8A give 0x8AD0 = 35536, which as a qint16
// is -30000.
int valueAt(const QByteArray &bytes, int i)
{
    const int lo = i < bytes.size() ? quint8(bytes[i]) : 0;
    const int hi = i + 1 < bytes.size() ? quint8(bytes[i + 1]) : 0;
    return int(qint16(quint16(lo | hi << 8)));
}

// The expected output: each whole value of input 1 plus the value at the same
// place of input 2 (missing bytes of input 2 count as 0), clamped; an odd last
// byte of input 1 as it was; then whatever input 2 has beyond input 1.
QByteArray expectedSum(const QByteArray &a, const QByteArray &b)
{
    // Works on the complete arrays without any blocks, so errors the tool makes at block borders
    // show up as differences.
    QByteArray out;
    // The condition i + 1 leaves an odd last byte out of the sums. For 37 bytes the last pair
    // starts at 34, and byte 36 is appended below as it is, even where input 2 has a byte at that
    // place.
    for (int i = 0; i + 1 < a.size(); i += 2) {
        // The addition is done in int, where two 16-bit values cannot overflow: 30000 + 10000
        // gives 40000 and is clamped to 32767.
        const int s = qBound(-32768, valueAt(a, i) + valueAt(b, i), 32767);
        out.append(char(s & 0xff));
        out.append(char((s >> 8) & 0xff));
    }
    if (a.size() % 2)
        out.append(a.back());
    // Starts at the byte length of input 1, odd or even. With 37 and 70 bytes, 33 bytes of input 2
    // follow and the output is 70 bytes long.
    if (b.size() > a.size())
        out.append(b.mid(a.size()));
    return out;
}

// Has to be called before the window is built, because the window reads its settings as it starts.
void setStored(const QString &key, const QVariant &value)
{
    storeSetting("qxCombine", key, value);
}

// Lists folders as well as files, so an output of any kind is noticed. A missing folder gives an
// empty list.
QStringList sumFiles(const QString &folder)
{
    return QDir(folder).entryList({"sum_*"}, QDir::AllEntries | QDir::NoDotAndDotDot);
}

// Two inputs written to a scratch folder and a window with both rows filled.
struct TwoInputs {
    // With equal names the file is written once, both rows get the same path and b is not used;
    // this is how a file is added to itself.
    TwoInputs(const QByteArray &a, const QByteArray &b, const QString &name1 = "a.iq",
              const QString &name2 = "b.iq")
        : in1(dir.write(name1, a)), in2(name2 == name1 ? in1 : dir.write(name2, b))
    {
        h.setText("lineEditFileName1", in1);
        h.setText("lineEditFileName2", in2);
    }

    // Members are initialised in the order of declaration: dir must come first because in1 and in2
    // write into it, and w must come before h, which takes its address. Destruction runs the other
    // way, so the window is gone before the scratch folder.
    Scratch dir;
    QString in1;
    QString in2;
    MainWindow w{nullptr, {}};
    ToolHarness h{&w};
};

// Input 1 of three blocks and a bit, input 2 of two; the one named is cut
// short inside the second block.
FaultJob sumJob(const QString &shrunk)
{
    // Input 1 ends with a fourth block of 6 bytes, while input 2 ends exactly on a block border.
    // The cut comes 1000 bytes into the second block, whichever input is named.
    FaultJob job;
    job.inputs = {{"a.iq", randomBytes(3 * kDefaultBlockSize + 6, 31)}, {"b.iq", randomBytes(2 * kDefaultBlockSize, 32)}};
    job.fields = {{"lineEditFileName1", "a.iq"}, {"lineEditFileName2", "b.iq"}};
    job.shrunkInput = shrunk;
    job.shrinkTo = kDefaultBlockSize + 1000;
    return job;
}

} // namespace

// The tests share the stored "qxCombine" settings, which cleanup() clears between rows. A typical
// test stores settings first, then builds the window, fills both rows, presses Start and compares
// the output file, the status list and the message boxes.
class TestQxCombine : public QObject
{
    Q_OBJECT

private slots:
    // Nothing in Qt's log at start (no connectSlotsByName warning).
    void noMessagesAtStart() { checkNoMessagesAtStart<MainWindow>(); }

    void faults_data() { addJobFaultRows(); }
    void faults() { checkJobFault<MainWindow>(sumJob("a.iq")); }
    // Input 2 is read alongside input 1, so its shrinking is checked separately; sumJob() decides
    // which of the two files is cut.
    void faultsOfInput2_data() { addJobFaultRows({"input shrinks"}); }
    void faultsOfInput2() { checkJobFault<MainWindow>(sumJob("b.iq")); }
    void settingsFaults_data() { addSettingsFaultRows(); }
    void settingsFaults() { checkSettingsFault<MainWindow>("qxCombine"); }

    // Runs after every data row too; otherwise a refused block size from checks() would make later
    // jobs fail.
    void cleanup() { clearSettings("qxCombine"); }

    void clampedSums()
    {
        // The sums are 40000, -40000, -32769, 32767 and -100. The first three lie outside 16 bits
        // and are clamped, the third by just one step; the other two must come through unchanged.
        const QByteArray a = int16Bytes({30000, -30000, -32768, 32767, 100});
        const QByteArray b = int16Bytes({10000, -10000, -1, 0, -200});
        TwoInputs t(a, b);
        t.h.pressStart();
        QCOMPARE(int16Values(Scratch::read(t.dir.path("sum_a_b.iq"))),
                 (QList<int>{32767, -32768, -32768, 32767, -100}));
        // Five values are 10 bytes, so the whole job fits into a single block.
        QCOMPARE(t.h.statuses, blockStatuses(1));
        QVERIFY(t.h.boxes.isEmpty());
        QCOMPARE(Scratch::read(t.in1), a); // inputs untouched
        QCOMPARE(Scratch::read(t.in2), b);
    }

    // Lengths in bytes with a small block size, against the expectation above
    // and the block numbers shown (which go on counting in the copy loop).
    void lengths_data()
    {
        // blocks is the number of blocks of input 1, rounded up, plus that of the rest of input 2,
        // also rounded up. For 37 and 70 bytes in blocks of 16 this is 3 for the sums and 3 for
        // the remaining 33 bytes, 6 in all.
        QTest::addColumn<int>("length1");
        QTest::addColumn<int>("length2");
        QTest::addColumn<int>("blockSize");
        QTest::addColumn<int>("blocks");
        QTest::newRow("equal lengths") << 64 << 64 << 16 << 4;
        QTest::newRow("input 2 shorter") << 64 << 20 << 16 << 4;
        // The value at byte 20 has only its low byte in input 2; the missing high byte counts as
        // 0.
        QTest::newRow("input 2 ends inside a value") << 64 << 21 << 16 << 4;
        QTest::newRow("input 2 empty") << 30 << 0 << 16 << 2;
        QTest::newRow("2.5 blocks and 4 blocks") << 40 << 64 << 16 << 5;
        QTest::newRow("input 1 empty: a copy of input 2") << 0 << 40 << 16 << 3;
        QTest::newRow("both empty") << 0 << 0 << 16 << 0;
        QTest::newRow("odd input 1, input 2 shorter") << 37 << 10 << 16 << 3;
        QTest::newRow("odd input 1, input 2 longer") << 37 << 70 << 16 << 6;
        QTest::newRow("odd input 1, input 2 as long") << 37 << 37 << 16 << 3;
        // Input 1 has no whole value here: its single byte is copied as block 0, and the other 8
        // bytes of input 2 follow as block 1.
        QTest::newRow("one odd byte against longer input 2") << 1 << 9 << 16 << 2;
        // The block count reveals the size in use: blocks of 8 give 7 for the 50 bytes and 3 for
        // the 20 after them. Blocks of 10 would give 5 and 2.
        QTest::newRow("block size 10 is used as 8") << 50 << 70 << 10 << 10;
        // A block size of 0 in this table means that none is stored. The extra byte makes the
        // length of input 1 odd, so the copy loop starts at an odd offset.
        QTest::newRow("default block size, several blocks") << kDefaultBlockSize * 5 / 2 + 1 << kDefaultBlockSize * 4 << 0 << 5;
    }

    void lengths()
    {
        QFETCH(int, length1);
        QFETCH(int, length2);
        QFETCH(int, blockSize);
        QFETCH(int, blocks);
        // A stored 0 is not the same as no setting: checks() shows that it is refused with
        // "Incorrect parameters".
        if (blockSize > 0)
            setStored("Params/BlockSize", blockSize);
        const QByteArray a = randomBytes(length1, 11);
        const QByteArray b = randomBytes(length2, 12);
        TwoInputs t(a, b, "one.iq", "two.iq");
        t.h.pressStart();
        const QByteArray out = Scratch::read(t.dir.path("sum_one_two.iq"));
        // The output is as long as the longer input, even when that length is odd.
        QCOMPARE(out.size(), qMax(length1, length2));
        QVERIFY(out == expectedSum(a, b));
        QCOMPARE(t.h.statuses, blockStatuses(blocks));
        QVERIFY(t.h.boxes.isEmpty());
        QVERIFY(Scratch::read(t.in1) == a);
        QVERIFY(Scratch::read(t.in2) == b);
    }

    void sameFileTwiceDoubles()
    {
        // Doubling 20000 and -20000 passes both limits, while 5 and -7 stay in range. The single
        // byte at the end is copied, not doubled.
        const QByteArray a = int16Bytes({20000, -20000, 5, -7}) + QByteArray(1, '\x42');
        TwoInputs t(a, a, "hum.iq", "hum.iq");
        t.h.pressStart();
        QCOMPARE(Scratch::read(t.dir.path("sum_hum_hum.iq")),
                 int16Bytes({32767, -32768, 10, -14}) + QByteArray(1, '\x42'));
        QCOMPARE(Scratch::read(t.in1), a);
    }

    void outputNames_data()
    {
        // The name takes each input's file name up to its first dot and the extension after the
        // last dot of input 1: pass.2023.06.iq and tone.take.raw give sum_pass_tone.iq. If input 1
        // has no dot, the extension is empty but the dot before it stays.
        QTest::addColumn<QString>("name1");
        QTest::addColumn<QString>("name2");
        QTest::addColumn<QString>("output");
        QTest::newRow("plain") << "carrier.iq" << "noise/hum.iq" << "sum_carrier_hum.iq";
        QTest::newRow("several dots") << "pass.2023.06.iq" << "b/tone.take.raw" << "sum_pass_tone.iq";
        QTest::newRow("input 1 without a dot") << "capture" << "noise/hum.iq" << "sum_capture_hum.";
        QTest::newRow("input 2 without a dot") << "x.iq" << "noise/hum" << "sum_x_hum.iq";
    }

    void outputNames()
    {
        QFETCH(QString, name1);
        QFETCH(QString, name2);
        QFETCH(QString, output);
        Scratch dir;
        QVERIFY(QDir(dir.path(".")).mkpath("rec"));
        QVERIFY(QDir(dir.path("rec")).mkpath(QFileInfo(name2).path()));
        QVERIFY(QDir(dir.path(".")).mkpath(QFileInfo("other/" + name2).path()));
        // The inputs lie in separate folders, so it can be told beside which of them the output
        // was written.
        const QString in1 = dir.write("rec/" + name1, int16Bytes({1, 2}));
        const QString in2 = dir.write("other/" + name2, int16Bytes({3, 4}));
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("lineEditFileName1", in1);
        h.setText("lineEditFileName2", in2);
        h.pressStart();
        // Beside input 1, never beside input 2.
        QCOMPARE(sumFiles(dir.path("rec")), QStringList{output});
        QCOMPARE(int16Values(Scratch::read(dir.path("rec/" + output))), (QList<int>{4, 6}));
        QVERIFY(sumFiles(QFileInfo(in2).absolutePath()).isEmpty());
    }

    // The checks in their order; the first that fails is the only message,
    // and nothing is created or run.
    void checks_data()
    {
        // The letters name the checks: a and c for an empty text, b and d for a missing path, e
        // and f for opening inputs 1 and 2; the block size comes last. Rows with two faults fix
        // the order. An empty focus column means that the focus stays on the Start button.
        QTest::addColumn<QString>("text1");
        QTest::addColumn<QString>("text2");
        QTest::addColumn<int>("blockSize");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // "FILE" and "DIR" stand for an existing file and an existing folder.
        QTest::newRow("a: both empty") << "" << "" << 16 << "Set file name" << "lineEditFileName1";
        QTest::newRow("a: text 1 empty") << "" << "FILE" << 16 << "Set file name" << "lineEditFileName1";
        QTest::newRow("b before c") << "nosuch1.iq" << "" << 16 << "File nosuch1.iq not found" << "";
        QTest::newRow("c: text 2 empty") << "FILE" << "" << 16 << "Set file name" << "lineEditFileName2";
        QTest::newRow("d: text 2 missing") << "FILE" << "nosuch2.iq" << 16 << "File nosuch2.iq not found" << "";
        // An existing folder passes check b, as it is a path that exists, and fails only when it
        // is opened in check e. The missing input 2 is therefore reported first.
        QTest::newRow("d before e") << "DIR" << "nosuch2.iq" << 16 << "File nosuch2.iq not found" << "";
        QTest::newRow("e: input 1 a folder") << "DIR" << "DIR" << 16 << "File DIR not open" << "";
        QTest::newRow("f: input 2 a folder") << "FILE" << "DIR" << 16 << "File DIR not open" << "";
        QTest::newRow("f before block size") << "FILE" << "DIR" << 0 << "File DIR not open" << "";
        QTest::newRow("block size 0") << "FILE" << "FILE" << 0 << "Incorrect parameters" << "";
        QTest::newRow("block size 2") << "FILE" << "FILE" << 2 << "Incorrect parameters" << "";
        QTest::newRow("negative block size") << "FILE" << "FILE" << -64 << "Incorrect parameters" << "";
        // The block size has an upper limit as well: 2^30 bytes is refused before any output is
        // created.
        QTest::newRow("block size 1 GiB") << "FILE" << "FILE" << (1 << 30) << "Incorrect parameters" << "";
    }

    void checks()
    {
        QFETCH(QString, text1);
        QFETCH(QString, text2);
        QFETCH(int, blockSize);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        // Stored even when it is 0, unlike in lengths(), because here the refusal of that value is
        // part of the table.
        setStored("Params/BlockSize", blockSize);
        Scratch dir;
        const QString file = dir.write("in.iq", randomBytes(64));
        const QString folder = dir.path("sub");
        QVERIFY(QDir().mkpath(folder));
        // Takes the text by value because replace() changes the string in place. It serves the
        // expected message as well as the two fields.
        const auto resolve = [&](QString text) {
            return text.replace("FILE", file).replace("DIR", folder);
        };
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("lineEditFileName1", resolve(text1));
        h.setText("lineEditFileName2", resolve(text2));
        // Gives the focus a known start, so that a check which moves it to a field can be told
        // from one that leaves it alone. focusWidget() reports the child last given the focus,
        // even if the window is not active.
        startPushButtonFocus(w);
        h.pressStart();
        QCOMPARE(h.errorTexts(), QStringList{resolve(message)});
        QVERIFY(h.statuses.isEmpty());
        QVERIFY(sumFiles(dir.path(".")).isEmpty());
        if (!focus.isEmpty())
            QCOMPARE(w.focusWidget()->objectName(), focus);
        else
            QCOMPARE(w.focusWidget(), w.startPushButton);
        // The texts that were checked are the ones remembered.
        w.close();
        QSettings s(QSettings::IniFormat, QSettings::UserScope, "qxCombine", QString());
        QCOMPARE(s.value("Path/RecentFile1").toString(), resolve(text1));
        QCOMPARE(s.value("Path/RecentFile2").toString(), resolve(text2));
    }

    void outputNotCreated()
    {
        // The output is created before the first status is set, which is why the status list stays
        // empty when that fails.
        TwoInputs t(randomBytes(64), randomBytes(64));
        QVERIFY(QDir().mkpath(t.dir.path("sum_a_b.iq"))); // a folder where the output goes
        t.h.pressStart();
        QCOMPARE(t.h.errorTexts(), QStringList{"File " + t.dir.path("sum_a_b.iq") + " not created"});
        QVERIFY(t.h.statuses.isEmpty());
    }

    // Stopping in loop 1 keeps loop 2 from running; stopping in loop 2 keeps
    // what was copied. Either way the job ends with "Completed".
    void stop_data()
    {
        // bytesOfInput2 is how far input 2 has been used when the job stops. Blocks count from 0,
        // so a stop at block 1 comes after 2 * 16 = 32 bytes. Block 5 is the second block of loop
        // 2, after 6 * 16 = 96 bytes.
        QTest::addColumn<int>("stopAfter");
        QTest::addColumn<int>("bytesOfInput2");
        QTest::newRow("in loop 1") << 1 << 32;
        QTest::newRow("in loop 2") << 5 << 96;
    }

    void stop()
    {
        QFETCH(int, stopAfter);
        QFETCH(int, bytesOfInput2);
        setStored("Params/BlockSize", 16);
        const QByteArray a = randomBytes(64, 21);
        const QByteArray b = randomBytes(160, 22);
        TwoInputs t(a, b);
        // The stop is a second press of Start, made when the status of this block appears. That
        // block is still written, hence the stopAfter + 1 statuses expected below.
        t.h.pressStartOnStatus(QStringLiteral("block: %1").arg(stopAfter));
        t.h.pressStart();
        QCOMPARE(t.h.statuses, blockStatuses(stopAfter + 1));
        // left() returns the whole array when asked for more than it holds. For the stop at 96
        // bytes, input 1 therefore stays at its 64 bytes and the rest comes from input 2.
        QVERIFY(Scratch::read(t.dir.path("sum_a_b.iq"))
                == expectedSum(a.left(bytesOfInput2), b.left(bytesOfInput2)));
        // A new press runs a whole new job over the same output.
        t.h.clear();
        t.h.pressStart();
        // The full job takes 4 blocks for the 64 bytes of input 1 and 6 for the remaining 96 bytes
        // of input 2. Numbering starts again at 0.
        QCOMPARE(t.h.statuses, blockStatuses(10));
        QVERIFY(Scratch::read(t.dir.path("sum_a_b.iq")) == expectedSum(a, b));
    }

    // Sizes compare as 64-bit values: an input 2 beyond 4 GiB (sparse) is
    // longer than an input 1 of 8 bytes (cut to 32 bits it would be as
    // long), so loop 2 copies its rest; it is stopped after its first block.
    void input2Beyond4GiBIsLonger()
    {
        Scratch dir;
        const QString in1 = dir.write("a.iq", int16Bytes({1, 2, 3, 4}));
        // Cut to 32 bits, the size 2^32 + 8 would be 8, exactly the length of input 1, and loop 2
        // would have nothing to copy.
        const QString in2 = dir.writeSparse("b.iq", (qint64(4) << 30) + 8, {{0, int16Bytes({10, 20, 30, 40})}});
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("lineEditFileName1", in1);
        h.setText("lineEditFileName2", in2);
        // Block 0 holds the four sums and block 1 is the first of the copy loop. Without the stop,
        // the rest of the 4 GiB would be written out.
        h.pressStartOnStatus("block: 1");
        h.pressStart();
        QCOMPARE(h.statuses, blockStatuses(2));
        // The copy goes on at byte 8 of input 2, right after the summed bytes, and takes one full
        // block of zeros from the hole.
        QVERIFY(Scratch::read(dir.path("sum_a_b.iq")) == int16Bytes({11, 22, 33, 44}) + QByteArray(kDefaultBlockSize, '\0'));
    }

    void settingsRoundTrip()
    {
        Scratch dir;
        const QString one = dir.write("one.iq", QByteArray());
        setStored("Path/RecentFilePath", dir.path("."));
        setStored("Path/RecentFile1", one);
        setStored("Path/RecentFile2", "gone/two.iq"); // restored as it is, even if missing
        {
            MainWindow w(nullptr, {});
            ToolHarness h(&w);
            QCOMPARE(h.text("lineEditFileName1"), one);
            QCOMPARE(h.text("lineEditFileName2"), QStringLiteral("gone/two.iq"));
            QCOMPARE(w.windowTitle(), QStringLiteral("qxCombine"));
            h.setText("lineEditFileName2", "typed.iq"); // remembered only once Start read it
            // Closing saves the settings, so this must come before they are read back below.
            w.close();
        }
        QSettings s(QSettings::IniFormat, QSettings::UserScope, "qxCombine", QString());
        QCOMPARE(s.value("Path/RecentFilePath").toString(), dir.path("."));
        QCOMPARE(s.value("Path/RecentFile1").toString(), one);
        QCOMPARE(s.value("Path/RecentFile2").toString(), QStringLiteral("gone/two.iq"));
        // This tool keeps its two paths under numbered keys, and the unnumbered key must not
        // appear beside them. The block size, not stored before, must not be added by closing the
        // window either.
        QVERIFY(!s.contains("Path/RecentFile"));
        QVERIFY(!s.contains("Params/BlockSize"));
        QVERIFY(s.contains("Window/Geometry"));
    }

    void firstStartShowsProgramFolder()
    {
        // With nothing stored, both rows hold the program's folder. That text is not empty and the
        // path exists, so Start gets as far as opening input 1 and reports that it cannot be
        // opened.
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        QCOMPARE(h.text("lineEditFileName1"), QCoreApplication::applicationDirPath());
        QCOMPARE(h.text("lineEditFileName2"), QCoreApplication::applicationDirPath());
        QCOMPARE(w.windowTitle(), QStringLiteral("qxCombine"));
        h.pressStart();
        QCOMPARE(h.errorTexts(),
                 QStringList{"File " + QCoreApplication::applicationDirPath() + " not open"});
    }

    void drops_data()
    {
        // Names are assigned by position, not by which of them exist: when the first is missing,
        // row 1 keeps its text and the second still goes to row 2.
        QTest::addColumn<QStringList>("dropped"); // names of files in the scratch folder
        QTest::addColumn<bool>("asText");
        QTest::addColumn<QString>("row1");        // expected file name, "" = unchanged
        QTest::addColumn<QString>("row2");
        QTest::newRow("one file: row 1 only") << QStringList{"a"} << false << "a" << "";
        QTest::newRow("two files") << QStringList{"a", "b"} << false << "a" << "b";
        QTest::newRow("three files: third ignored") << QStringList{"a", "b", "c"} << false << "a" << "b";
        QTest::newRow("text of two lines") << QStringList{"a", "b"} << true << "a" << "b";
        QTest::newRow("missing first: row 2 still taken") << QStringList{"nosuch", "b"} << false << "" << "b";
    }

    void drops()
    {
        QFETCH(QStringList, dropped);
        QFETCH(bool, asText);
        QFETCH(QString, row1);
        QFETCH(QString, row2);
        Scratch dir;
        for (const QString &n : QStringList{"a", "b", "c"})
            dir.write(n + ".iq", QByteArray());
        // Known texts in both rows make it visible that a row was left unchanged.
        setStored("Path/RecentFile1", "old1");
        setStored("Path/RecentFile2", "old2");
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        QList<QUrl> urls;
        QStringList lines;
        for (const QString &n : dropped) {
            // The same names are prepared as URLs and as lines of text, so both kinds of drop can
            // be held to the same expectation.
            urls << QUrl::fromLocalFile(dir.path(n + ".iq"));
            lines << dir.path(n + ".iq");
        }
        auto *data = new QMimeData;
        if (asText)
            data->setText(lines.join('\n'));
        else
            data->setUrls(urls);
        dragAndDrop(&w, data);
        // The drop does not take over the data; the test owns it and deletes it afterwards.
        delete data;
        QCOMPARE(h.text("lineEditFileName1"), row1.isEmpty() ? QStringLiteral("old1") : dir.path(row1 + ".iq"));
        QCOMPARE(h.text("lineEditFileName2"), row2.isEmpty() ? QStringLiteral("old2") : dir.path(row2 + ".iq"));
        // With two inputs the title stays the bare program name, whatever is dropped.
        QCOMPARE(w.windowTitle(), QStringLiteral("qxCombine"));
    }

    // A drag of files onto either row's field is the window's drop: the
    // first file to row 1, a second to row 2.
    void fileDropsOnRows_data()
    {
        // field is the widget that receives the drag. It has no influence on the result: a single
        // file dropped on row 2 still ends up in row 1.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("dropped"); // names of files in the scratch folder
        QTest::addColumn<QString>("row2");        // expected file name, "" = unchanged
        QTest::newRow("one file on row 1") << "lineEditFileName1" << QStringList{"a"} << "";
        QTest::newRow("one file on row 2: row 1 takes it") << "lineEditFileName2" << QStringList{"a"} << "";
        QTest::newRow("two files on row 1") << "lineEditFileName1" << QStringList{"a", "b"} << "b";
        QTest::newRow("two files on row 2") << "lineEditFileName2" << QStringList{"a", "b"} << "b";
    }

    void fileDropsOnRows()
    {
        QFETCH(QString, field);
        QFETCH(QStringList, dropped);
        QFETCH(QString, row2);
        Scratch dir;
        QStringList paths;
        for (const QString &n : dropped)
            paths << dir.write(n + ".iq", QByteArray());
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("lineEditFileName1", "old1");
        h.setText("lineEditFileName2", "old2");
        // The temporary returned by fileDrag() lives until the end of this full expression, so the
        // pointer from get() stays valid throughout the drop.
        dragAndDrop(w.findChild<QWidget *>(field), fileDrag(paths).get());
        QCOMPARE(h.text("lineEditFileName1"), paths.first());
        QCOMPARE(h.text("lineEditFileName2"), row2.isEmpty() ? QStringLiteral("old2") : dir.path(row2 + ".iq"));
        QCOMPARE(w.windowTitle(), QStringLiteral("qxCombine"));
    }

    // Plain text dropped into a row's field goes into that field.
    void textDroppedIntoRow()
    {
        // The dropped path does not exist and is still taken over: text dropped on a field is
        // treated like typing, without the check for existing files that a drop on the window
        // makes.
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("lineEditFileName1", "old1");
        h.setText("lineEditFileName2", "");
        QMimeData data;
        data.setText("/typed/elsewhere.iq");
        dragAndDrop(w.lineEditFileName2, &data);
        QCOMPARE(h.text("lineEditFileName2"), QStringLiteral("/typed/elsewhere.iq"));
        QCOMPARE(h.text("lineEditFileName1"), QStringLiteral("old1"));
    }

    // Odd drops keep the two-row rule on what they name: the first name to
    // row 1, the second to row 2, each only when it exists; empty URLs are
    // no names, empty text lines are.
    void oddDrops_data()
    {
        // The upper-case letters are placeholders that oddDrops() turns into paths of real files.
        QTest::addColumn<QList<QUrl>>("urls"); // "file:A" etc. name the scratch files a.iq, b.iq, c.iq
        QTest::addColumn<QString>("text");     // used when there are no URLs; "A" etc. as above
        QTest::addColumn<QString>("row1");     // expected file, "" = unchanged
        QTest::addColumn<QString>("row2");
        QTest::newRow("no data") << QList<QUrl>{} << "" << "" << "";
        QTest::newRow("empty urls") << QList<QUrl>{QUrl(), QUrl()} << "" << "" << "";
        QTest::newRow("empty url, then two files") << QList<QUrl>{QUrl(), QUrl("file:A"), QUrl("file:B")} << ""
                                                   << "a" << "b";
        // An address that is not a local file still counts as the first name. It leaves row 1
        // unchanged, and the file after it goes to row 2 instead of moving up.
        QTest::newRow("other scheme, then a file") << QList<QUrl>{QUrl("http://example.invalid/a.iq"), QUrl("file:B")}
                                                   << "" << "" << "b";
        // A thousand further files after the first two must change neither row.
        QList<QUrl> many{QUrl("file:A"), QUrl("file:B")};
        for (int i = 0; i < 1000; ++i)
            many << QUrl("file:C");
        QTest::newRow("many files") << many << "" << "a" << "b";
        // The text splits into an empty line and B. The empty line takes the place of the first
        // name, so B belongs to row 2.
        QTest::newRow("text starting with a line feed") << QList<QUrl>{} << "\nB" << "" << "b";
        QTest::newRow("text ending with a line feed") << QList<QUrl>{} << "A\n" << "a" << "";
        QTest::newRow("three text lines") << QList<QUrl>{} << "A\nB\nC" << "a" << "b";
    }

    void oddDrops()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QString, text);
        QFETCH(QString, row1);
        QFETCH(QString, row2);
        Scratch dir;
        // Creates the file when a placeholder is resolved and returns its path. Other texts, the
        // empty one included, come back as they are, so they name nothing that exists.
        const auto resolve = [&](QString name) {
            for (const QString n : {"A", "B", "C"})
                if (name == n)
                    return dir.write(n.toLower() + ".iq", QByteArray());
            return name;
        };
        // Loops by reference to replace the placeholders in the list itself. URLs with another
        // scheme and empty URLs are left as the table has them.
        for (QUrl &url : urls)
            if (url.scheme() == QLatin1String("file"))
                url = QUrl::fromLocalFile(resolve(url.path()));
        QStringList lines = text.split('\n');
        for (QString &line : lines)
            line = resolve(line);
        setStored("Path/RecentFile1", "old1");
        setStored("Path/RecentFile2", "old2");
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        QMimeData data;
        // With neither URLs nor text, the data stays empty, which is the "no data" row.
        if (!urls.isEmpty())
            data.setUrls(urls);
        else if (!text.isEmpty())
            data.setText(lines.join('\n'));
        dragAndDrop(&w, &data);
        QCOMPARE(h.text("lineEditFileName1"), row1.isEmpty() ? QStringLiteral("old1") : dir.path(row1 + ".iq"));
        QCOMPARE(h.text("lineEditFileName2"), row2.isEmpty() ? QStringLiteral("old2") : dir.path(row2 + ".iq"));
        QCOMPARE(w.windowTitle(), QStringLiteral("qxCombine"));
        QVERIFY(h.boxes.isEmpty());
    }

    void commandLine_data()
    {
        // folder is the one holding the last argument accepted: sub for sub/b.iq, but the scratch
        // folder itself when a second argument is missing. A folder given as input 2 is taken like
        // a file, and the folder above it is remembered.
        QTest::addColumn<QStringList>("arguments"); // after the program name, relative to the scratch folder
        QTest::addColumn<QString>("row1");
        QTest::addColumn<QString>("row2");            // "" = the restored text
        QTest::addColumn<QString>("folder");          // remembered folder after close
        QTest::newRow("two files") << QStringList{"a.iq", "sub/b.iq"} << "a.iq" << "sub/b.iq" << "sub";
        QTest::newRow("one file") << QStringList{"sub/b.iq"} << "sub/b.iq" << "" << "sub";
        QTest::newRow("second missing: ignored") << QStringList{"a.iq", "nosuch.iq"} << "a.iq" << "" << ".";
        QTest::newRow("third ignored") << QStringList{"a.iq", "sub/b.iq", "c.iq"} << "a.iq" << "sub/b.iq" << "sub";
        QTest::newRow("second a folder") << QStringList{"a.iq", "sub"} << "a.iq" << "sub" << ".";
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, row1);
        QFETCH(QString, row2);
        QFETCH(QString, folder);
        Scratch dir;
        QVERIFY(QDir().mkpath(dir.path("sub")));
        dir.write("a.iq", QByteArray());
        dir.write("sub/b.iq", QByteArray());
        dir.write("c.iq", QByteArray());
        setStored("Path/RecentFile2", "restored2");
        const QString before = QDir::currentPath();
        // The relative arguments are resolved against the current folder, so it is changed before
        // the window is built. It belongs to the whole process and is set back afterwards for the
        // tests that follow.
        QVERIFY(QDir::setCurrent(dir.path(".")));
        {
            // The list starts with the program name, as a real command line does, and the inputs
            // follow it.
            MainWindow w(nullptr, QStringList{"qxCombine"} + arguments);
            ToolHarness h(&w);
            // The expected texts are absolute although the arguments are relative.
            QCOMPARE(h.text("lineEditFileName1"), QDir::cleanPath(dir.path(row1)));
            QCOMPARE(h.text("lineEditFileName2"),
                     row2.isEmpty() ? QStringLiteral("restored2") : QDir::cleanPath(dir.path(row2)));
            QCOMPARE(w.windowTitle(), QStringLiteral("qxCombine"));
            w.close();
        }
        QDir::setCurrent(before);
        QSettings s(QSettings::IniFormat, QSettings::UserScope, "qxCombine", QString());
        QCOMPARE(s.value("Path/RecentFilePath").toString(), QDir::cleanPath(dir.path(folder)));
    }

    void missingFirstArgumentEndsTheProgram()
    {
        // Runs the real executable as a process of its own, because ending the program from inside
        // the test would end the test as well.
        const QString program = QCoreApplication::applicationDirPath() + "/qxCombine";
        if (!QFileInfo::exists(program))
            QSKIP("the qxCombine executable is not built");
        Scratch dir;
        const QString existing = dir.write("b.iq", QByteArray());
        QProcess p;
        // The second argument does exist, which shows that it is not used in place of the missing
        // first one.
        p.start(program, {dir.path("nosuch.iq"), existing});
        // A program that opened its window instead of ending would run into this limit of ten
        // seconds.
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        // No settings were written by it.
        const QString ini = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + '/'
                            + kOrganisationName + "/qxCombine/qxCombine.ini";
        QVERIFY(!QFileInfo::exists(ini));
    }

    void openActions()
    {
        Scratch dir;
        const QString a = dir.write("a.iq", QByteArray());
        QVERIFY(QDir().mkpath(dir.path("sub")));
        const QString b = dir.write("sub/b.iq", QByteArray());
        setStored("Path/RecentFile1", "old1");
        setStored("Path/RecentFile2", "old2");
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        // The answer must be prepared before the action is triggered, as the file dialog opens and
        // is answered during that call.
        h.answerFileDialog(b);
        w.actionFileOpen2->trigger();
        QCOMPARE(h.text("lineEditFileName1"), QStringLiteral("old1"));
        QCOMPARE(h.text("lineEditFileName2"), b);
        h.answerFileDialog(QString()); // cancelled: nothing changes
        w.actionFileOpen1->trigger();
        QCOMPARE(h.text("lineEditFileName1"), QStringLiteral("old1"));
        h.answerFileDialog(a);
        // The button triggers its default action, so it must lead to the same dialog and the same
        // row as the menu entry.
        w.toolButtonOpen1->click();
        QCOMPARE(h.text("lineEditFileName1"), a);
        QCOMPARE(h.text("lineEditFileName2"), b);
        QCOMPARE(w.windowTitle(), QStringLiteral("qxCombine"));
    }

    void form()
    {
        MainWindow w(nullptr, {});
        // These are shortcuts of two strokes, Ctrl+O followed by Ctrl+1 or Ctrl+2, not of three
        // keys held together.
        QCOMPARE(w.actionFileOpen1->shortcut(), QKeySequence(Qt::CTRL + Qt::Key_O, Qt::CTRL + Qt::Key_1));
        QCOMPARE(w.actionFileOpen2->shortcut(), QKeySequence(Qt::CTRL + Qt::Key_O, Qt::CTRL + Qt::Key_2));
        QCOMPARE(w.toolButtonOpen1->defaultAction(), w.actionFileOpen1);
        QCOMPARE(w.toolButtonOpen2->defaultAction(), w.actionFileOpen2);
        QCOMPARE(w.menuFile->actions().size(), 4);
        QCOMPARE(w.menuFile->actions().at(0), w.actionFileOpen1);
        QCOMPARE(w.menuFile->actions().at(1), w.actionFileOpen2);
        QVERIFY(!w.findChild<QGroupBox *>());
        QVERIFY(hasFormSize(&w, QSize(380, 175)));
        // Focus order: Start, row 2, row 1.
        const QList<QWidget *> expected{w.startPushButton, w.lineEditFileName2, w.toolButtonOpen2,
                                        w.lineEditFileName1, w.toolButtonOpen1};
        QList<QWidget *> order;
        // Follows the focus chain from the Start button and keeps just the widgets of interest,
        // since the chain also runs through others. It is a ring, so the walk needs its own end:
        // it stops when all five have been found.
        for (QWidget *x = w.startPushButton; order.size() < expected.size(); x = x->nextInFocusChain())
            if (expected.contains(x))
                order << x;
        QCOMPARE(order, expected);

        // The harness is set up before the action is triggered, so that it can record the box.
        ToolHarness h(&w);
        w.actionAbout->trigger();
        QCOMPARE(h.boxes.size(), 1);
        QCOMPARE(h.boxes[0].title, QStringLiteral("qxCombine"));
        // Compares just the beginning, because the version that follows changes from build to
        // build.
        QVERIFY(h.boxes[0].text.startsWith("qxCombine - Summation of IQ data signals<br>Version of "));
    }

private:
    static void startPushButtonFocus(MainWindow &w) { w.startPushButton->setFocus(); }
};

// As the class with Q_OBJECT is declared in this .cpp file, its generated moc code has to be
// included after it.
QX_TEST_MAIN(TestQxCombine)
#include "tst_qxcombine.moc"
