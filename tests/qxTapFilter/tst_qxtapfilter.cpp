// qxTapFilter end to end, and through it the FIR job both FIR programs share:
// real taps (h, 0) with the worked examples, saturation, the output against
// the filter in double precision across blocks, partial samples and empty
// input, the coefficient checks and their order, the import through the
// dialog from GNU Radio and MATLAB files, failures and the faults every
// program must survive, the stop and the settings (kept under the name
// qxLowpass).
#include "coefficients.h"
#include "drops.h"
#include "faultchecks.h"
#include "firchecks.h"
#include "mainwindow.h"
#include "programrun.h"
#include "startmessages.h"
#include "toolharness.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QMenu>
#include <QMimeData>
#include <QtTest>

#include <cmath>
#include <random>
#include <vector>

namespace {

ProgramSettings settings()
{
    return ProgramSettings(QStringLiteral("qxLowpass"));
}

// One job in a fresh window: the input and the coefficient text, then Start.
JobRun filter(const QString &input, const QString &taps, const QString &output)
{
    return runJob<MainWindow>({{"lineEditFileName", input}, {"textEditTaps", taps}}, output);
}

// The coefficient text of the taps, each written to the last bit.
QString textOf(const std::vector<double> &taps)
{
    QStringList pieces;
    for (double tap : taps)
        pieces << QString::number(tap, 'g', 17);
    return pieces.join(QLatin1Char(','));
}

QString fixture(const QString &name)
{
    return qEnvironmentVariable("QX_SOURCE_DIR") + QStringLiteral("/tests/qxTapFilter/fixtures/") + name;
}

const QString kGnuRadio = QStringLiteral("GNU Radio (*)");
const QString kMatlab = QStringLiteral("MatLab fcf(*.fcf)");
const QString kCannotBeLoaded = QStringLiteral("Filter coefficients cannot be loaded");

// Two blocks and a bit, cut short during the second block.
FaultJob filterJob()
{
    return singleInputJob("rec.iq", 2 * kFirBlockSize + 6, kFirBlockSize + 1000, "lineEditFileName",
                          {{"textEditTaps", "0.5, 0.25,\n-0.125"}});
}

} // namespace

class TestQxTapFilter : public QObject
{
    Q_OBJECT

private slots:
    // Nothing in Qt's log at start (no connectSlotsByName warning).
    void noMessagesAtStart() { checkNoMessagesAtStart<MainWindow>(); }

    void faults_data() { addJobFaultRows(); }
    void faults() { checkJobFault<MainWindow>(filterJob()); }
    void settingsFaults_data() { addSettingsFaultRows(); }
    void settingsFaults() { checkSettingsFault<MainWindow>("qxLowpass"); }

    void cleanup() { settings().clear(); }

    void examples_data()
    {
        QTest::addColumn<QString>("taps");
        QTest::addColumn<QList<int>>("input");
        QTest::addColumn<QList<int>>("expected");
        const QList<int> values{100, 30, 20000, -20000, -32768, 32767, 7, -1};
        QTest::newRow("1,0 passes the input") << "1,0" << values << values;
        QTest::newRow("1,x,0: x skipped") << "1,x,0" << values << values;
        QTest::newRow("comma and line break") << "1,\n0" << values << values;
        QTest::newRow("0.5,0.5 on (100, 0)") << "0.5,0.5" << QList<int>{100, 0, 100, 0, 100, 0}
                                            << QList<int>{50, 0, 100, 0, 100, 0};
        QTest::newRow("0,1 delays by one") << "0,1" << QList<int>{1, 2, 3, 4, 5, 6}
                                          << QList<int>{0, 0, 1, 2, 3, 4};
        QTest::newRow("0,0 gives zeros") << "0,0" << values << QList<int>{0, 0, 0, 0, 0, 0, 0, 0};
        QTest::newRow("2,0 saturates") << "2,0" << QList<int>{20000, -20000, 100, -100}
                                      << QList<int>{32767, -32768, 200, -200};
        QTest::newRow("-1,0 saturates -32768") << "-1,0" << QList<int>{-32768, 5} << QList<int>{32767, -5};
        QTest::newRow("truncation toward zero") << "0.25,0.5 ,0.25" << QList<int>{-7, 7, -7, 7}
                                                << QList<int>{-1, 1, -5, 5};
    }

    void examples()
    {
        QFETCH(QString, taps);
        QFETCH(QList<int>, input);
        QFETCH(QList<int>, expected);
        Scratch dir;
        const QString in = dir.write("s.iq", int16Bytes(input));
        const JobRun run = filter(in, taps, dir.path("s_flt.iq"));
        QCOMPARE(int16Values(run.output), expected);
        QCOMPARE(run.statuses, blockStatuses(1, "Complite"));
        QCOMPARE(Scratch::read(in), int16Bytes(input));
    }

    void matchesReference_data()
    {
        QTest::addColumn<int>("tapCount");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("blocks");
        QTest::newRow("3 taps, 7 bytes: partial sample copied") << 3 << 7 << 1;
        QTest::newRow("9 taps, one block") << 9 << kFirBlockSize << 1;
        QTest::newRow("9 taps, one block + 1 byte") << 9 << kFirBlockSize + 1 << 2;
        QTest::newRow("101 taps, one block + 1 sample + 3 bytes") << 101 << kFirBlockSize + 7 << 2;
        QTest::newRow("2 taps, empty input") << 2 << 0 << 0;
    }

    // Random taps (of both signs, summing well above 1 so that some outputs
    // saturate) over random data: the delay line runs on across the block
    // boundary, and the output agrees with the double-precision sum within
    // one unit (the single-precision sums may round the other way).
    void matchesReference()
    {
        QFETCH(int, tapCount);
        QFETCH(int, size);
        QFETCH(int, blocks);
        std::mt19937 gen{quint32(tapCount)};
        std::uniform_real_distribution<double> tap(-0.6, 1.0);
        std::vector<double> taps;
        for (int k = 0; k < tapCount; ++k)
            taps.push_back(tap(gen));
        Scratch dir;
        const QByteArray data = randomBytes(size, quint32(size));
        const QString in = dir.write("long.iq", data);
        const JobRun run = filter(in, textOf(taps), dir.path("long_flt.iq"));
        QCOMPARE(run.statuses, blockStatuses(blocks, "Complite"));
        QVERIFY(QFile::exists(dir.path("long_flt.iq")));
        const QString mismatch = firMismatch(data, taps, run.output, 1);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        QVERIFY(Scratch::read(in) == data);
    }

    // The largest accepted count: 65535 coefficients, all 0 but the second
    // and the last, over more samples than that.
    void mostCoefficients()
    {
        std::vector<double> taps(65535, 0.0);
        taps[1] = 1.0;
        taps.back() = -0.5;
        Scratch dir;
        const QByteArray data = randomBytes(4 * 70000 + 2, 3);
        const QString in = dir.write("d.iq", data);
        const JobRun run = filter(in, textOf(taps), dir.path("d_flt.iq"));
        QCOMPARE(run.statuses, blockStatuses(1, "Complite"));
        const QString mismatch = firMismatch(data, taps, run.output, 1);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    void checks_data()
    {
        QTest::addColumn<QString>("file"); // "in": an input; "dir": a folder
        QTest::addColumn<QString>("taps");
        QTest::addColumn<QString>("error"); // %1: the file field
        QTest::newRow("no file, no text") << "" << "" << "Set file name";
        QTest::newRow("missing file before the text") << "nosuch.iq" << "" << "File %1 not found";
        QTest::newRow("the text before the open check") << "dir" << "" << kCannotBeLoaded;
        QTest::newRow("unopenable input") << "dir" << "1,2" << "File %1 not open";
        QTest::newRow("empty text") << "in" << "" << kCannotBeLoaded;
        QTest::newRow("one number") << "in" << "1" << kCannotBeLoaded;
        QTest::newRow("semicolons") << "in" << "0.5;0.5" << kCannotBeLoaded;
        QTest::newRow("lines without commas") << "in" << "1\n2\n3" << kCannotBeLoaded;
        QTest::newRow("one readable number") << "in" << "1,x" << kCannotBeLoaded;
        QTest::newRow("65536 numbers") << "in" << textOf(std::vector<double>(65536, 1.0)) << kCannotBeLoaded;
        // Numbers QString::toDouble reads but a filter cannot use.
        QTest::newRow("inf") << "in" << "inf,0" << kCannotBeLoaded;
        QTest::newRow("nan") << "in" << "nan,1" << kCannotBeLoaded;
        QTest::newRow("1e39, infinite as a float") << "in" << "1e39,0" << kCannotBeLoaded;
    }

    // A refused Start shows one error box and writes nothing.
    void checks()
    {
        QFETCH(QString, file);
        QFETCH(QString, taps);
        QFETCH(QString, error);
        checkRefusedStart(file, error, [&](const QString &field) { return filter(field, taps, QString()); });
    }

    void outputNames_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::newRow("capture.iq") << "capture.iq" << "capture_flt.iq";
        QTest::newRow("last suffix only") << "capture.raw.iq" << "capture.raw_flt.iq";
        QTest::newRow("no suffix: trailing dot") << "sweep" << "sweep_flt.";
    }

    // The output beside the input replaces an older file of its name.
    void outputNames()
    {
        QFETCH(QString, input);
        QFETCH(QString, output);
        Scratch dir;
        const QString in = dir.write(input, int16Bytes({1, 2}));
        dir.write(output, "older output, replaced");
        const JobRun run = filter(in, "1,0", dir.path(output));
        QCOMPARE(run.output, int16Bytes({1, 2}));
        QStringList expected{input, output};
        expected.sort();
        QCOMPARE(QDir(dir.path("")).entryList(QDir::Files, QDir::Name), expected);
    }

    void outputNotCreated()
    {
        Scratch dir;
        const QString in = dir.write("x.iq", randomBytes(64));
        QDir(dir.path("")).mkdir("x_flt.iq");
        const JobRun run = filter(in, "1,0", QString());
        QCOMPARE(run.errors, QStringList{"File " + dir.path("x_flt.iq") + " not created"});
        QVERIFY(run.statuses.isEmpty());
    }

    void writeFailureIsReported()
    {
        if (!QFileInfo(QStringLiteral("/dev/full")).isWritable())
            QSKIP("no /dev/full");
        Scratch dir;
        const QByteArray data = randomBytes(3000, 4);
        const QString in = dir.write("f.iq", data);
        QVERIFY(QFile::link("/dev/full", dir.path("f_flt.iq")));
        const JobRun run = filter(in, "1,0", QString());
        QCOMPARE(run.statuses.last(), QStringLiteral("Failed"));
        QVERIFY(!run.statuses.contains("Complite"));
        QCOMPARE(run.errors, QStringList{"File " + dir.path("f_flt.iq") + " not written"});
        QVERIFY(Scratch::read(in) == data);
    }

    // A stop keeps the blocks filtered so far and still ends "Complite"; the
    // next press starts a new job at rest, which gives the whole output again.
    void stop()
    {
        Scratch dir;
        const QByteArray data = randomBytes(2 * kFirBlockSize + 5, 9);
        const QString in = dir.write("big.iq", data);
        const QString out = dir.path("big_flt.iq");
        const QString taps = QStringLiteral("0.5,0.25,-0.125");
        const QByteArray whole = filter(in, taps, out).output;
        QCOMPARE(whole.size(), data.size());

        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("lineEditFileName", in);
        h.setText("textEditTaps", taps);
        h.pressStartOnStatus("block: 0");
        h.pressStart();
        QCOMPARE(h.statuses, blockStatuses(1, "Complite"));
        QVERIFY(Scratch::read(out) == whole.left(kFirBlockSize));
        h.clear();
        h.pressStart();
        QCOMPARE(h.statuses, blockStatuses(3, "Complite"));
        QVERIFY(Scratch::read(out) == whole);
        QVERIFY(Scratch::read(in) == data);
    }

    void importFixtures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("GNU Radio taps file") << "lowpass_41.csv" << kGnuRadio << 41
                                             << "0.0009008262828327612" << "0.0009008262828327612";
        QTest::newRow("MATLAB .fcf export") << "lowpass_31.fcf" << kMatlab << 31
                                            << "-1.0822223103053126e-34" << "-1.0822223103053126e-34";
    }

    // Import through the dialog: the field shows the file's numbers joined
    // with ","; Start filters with them.
    void importFixtures()
    {
        QFETCH(QString, file);
        QFETCH(QString, filter);
        QFETCH(int, count);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QVERIFY2(QFile::exists(fixture(file)), qPrintable(fixture(file)));
        Scratch dir;
        const QByteArray data = randomBytes(40003, 5);
        const QString in = dir.write("rec.iq", data);
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        w.setFileName(in);
        h.answerFileDialog(fixture(file), filter);
        w.actionImport->trigger();
        const QString text = h.text("textEditTaps");
        const QStringList pieces = text.split(',');
        QCOMPARE(pieces.size(), count);
        QCOMPARE(pieces.first(), first);
        QCOMPARE(pieces.last(), last);
        QVERIFY(!text.contains('\r') && !text.contains('\n') && !text.contains(' '));
        h.pressStart();
        QCOMPARE(h.lastStatus(), QStringLiteral("Complite"));
        std::vector<double> taps;
        for (const QString &piece : pieces)
            taps.push_back(piece.toDouble());
        const QString mismatch = firMismatch(data, taps, Scratch::read(dir.path("rec_flt.iq")), 1);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    // On the coefficient box a drag of files is the window's drop (the box
    // keeps its text); plain text dropped into the box goes in.
    void dropsOnCoefficientBox()
    {
        Scratch dir;
        const QString in = dir.write("x.iq", randomBytes(16));
        MainWindow w(nullptr, {});
        w.textEditTaps->setPlainText("0.5,0.5");
        dragAndDrop(w.textEditTaps->viewport(), fileDrag({in}).get());
        QCOMPARE(w.lineEditFileName->text(), in);
        QCOMPARE(w.windowTitle(), QStringLiteral("x.iq - qxTapFilter"));
        QCOMPARE(w.textEditTaps->toPlainText(), QStringLiteral("0.5,0.5"));

        w.textEditTaps->clear();
        QMimeData text;
        text.setText("0.25,0.75");
        dragAndDrop(w.textEditTaps->viewport(), &text);
        QCOMPARE(w.textEditTaps->toPlainText(), QStringLiteral("0.25,0.75"));
        QCOMPARE(w.lineEditFileName->text(), in);
    }

    void longCoefficientText_data()
    {
        QTest::addColumn<bool>("imported"); // or pasted
        QTest::newRow("imported") << true;
        QTest::newRow("pasted") << false;
    }

    // The most coefficients, written as Python writes floats (about 22
    // characters each): a paragraph of 1.4 MB without a word boundary. The
    // window must take it in and paint it (the bound only catches a hang: its
    // layout once took many minutes), the field must hold exactly that text,
    // and Start must filter with those coefficients: an impulse comes out as
    // the coefficients in their order.
    void longCoefficientText()
    {
        QFETCH(bool, imported);
        std::mt19937 gen{7};
        std::normal_distribution<double> tap(0.0, 0.004);
        std::vector<double> taps(65535);
        for (double &t : taps)
            t = tap(gen);
        const QString text = textOf(taps);
        QVERIFY(text.size() > 65535 * 21);
        Scratch dir;
        const QString file = dir.write("design.csv", "restype,fir\nfs,48000.0\ntaps," + text.toLatin1() + "\n");
        const QString in = dir.write("i.iq", int16Bytes({32767, 0}) + QByteArray(4 * 65540, '\0'));
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        w.setFileName(in);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        QElapsedTimer clock;
        clock.start();
        if (imported) {
            h.answerFileDialog(file, kGnuRadio);
            w.actionImport->trigger();
        } else {
            QGuiApplication::clipboard()->setText(text);
            w.textEditTaps->paste();
        }
        w.repaint();
        QCoreApplication::processEvents();
        QVERIFY2(clock.elapsed() < 60000, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));

        QVERIFY(h.text("textEditTaps") == text);
        QVERIFY(parseCoefficients(h.text("textEditTaps")) == taps);
        h.pressStart();
        QCOMPARE(h.lastStatus(), QStringLiteral("Complite"));
        const QList<int> y = int16Values(Scratch::read(dir.path("i_flt.iq")));
        for (int m = 0; m < 65535; ++m) {
            const double expected = std::trunc(double(float(taps[std::size_t(m)])) * 32767.0);
            QVERIFY2(std::fabs(y[2 * m] - expected) <= 1.0 && std::abs(y[2 * m + 1]) <= 1,
                     qPrintable(QStringLiteral("sample %1: (%2, %3), expected (%4, 0)")
                                    .arg(m).arg(y[2 * m]).arg(y[2 * m + 1]).arg(expected)));
        }
    }

    void importChoices_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("shown"); // the field after the import
        const QByteArray fcf = "%\r\n% Coefficient Format: Decimal\r\nNumerator:\r\n0.1\r\n  1.5e-03  \r\n";
        const QByteArray gr = "restype,fir\nfs,8000.0\ntaps,0.1,0.2,0.3\n";
        // "taken": the text taken at the last Start, "0.5,0.5".
        QTest::newRow("fcf read as fcf") << "f.fcf" << fcf << kMatlab << "0.1,1.5e-03";
        QTest::newRow("fcf chosen as GNU Radio: no taps line") << "f.fcf" << fcf << kGnuRadio << "0.5,0.5";
        QTest::newRow("GNU Radio file of any name") << "design.txt" << gr << kGnuRadio << "0.1,0.2,0.3";
        QTest::newRow("GNU Radio file read as fcf") << "design.fcf" << gr << kMatlab << "";
        QTest::newRow("GNU Radio, CRLF lines") << "g" << QByteArray("fs,1\r\ntaps,1,2\r\n") << kGnuRadio << "1,2";
        QTest::newRow("GNU Radio, last line unended") << "g" << QByteArray("taps,1,2") << kGnuRadio << "1,2";
        QTest::newRow("GNU Radio, taps alone") << "g" << QByteArray("taps\n") << kGnuRadio << "";
        QTest::newRow("fcf without coefficients") << "e.fcf" << QByteArray("%\nNumerator:\n") << kMatlab << "";
        QTest::newRow("empty file as GNU Radio") << "e" << QByteArray() << kGnuRadio << "0.5,0.5";
    }

    // The dialog's chosen entry decides the reader. A GNU Radio file without
    // a taps line shows the text taken at the last Start again, replacing the
    // edits made since.
    void importChoices()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, filter);
        QFETCH(QString, shown);
        Scratch dir;
        const QString file = dir.write(name, content);
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("lineEditFileName", dir.write("in.iq", int16Bytes({100, 0, 100, 0})));
        h.setText("textEditTaps", "0.5,0.5");
        h.pressStart();
        QCOMPARE(h.lastStatus(), QStringLiteral("Complite"));
        h.setText("textEditTaps", "edited");
        h.answerFileDialog(file, filter);
        w.actionImport->trigger();
        QCOMPARE(h.text("textEditTaps"), shown);
    }

    // A cancelled dialog changes nothing, not even the dialog's folder; a
    // chosen file moves the folder whether or not it holds coefficients.
    void importFolder()
    {
        Scratch dir;
        QDir(dir.path("")).mkdir("filters");
        const QString none = dir.write("filters/none.csv", "restype,fir\n");
        const QString gr = dir.write("gr.csv", "taps,1,2\n");
        const QString folder = QFileInfo(gr).absolutePath();
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("textEditTaps", "typed");
        h.answerFileDialog(QString());
        w.actionImport->trigger();
        h.answerFileDialog(none, kGnuRadio);
        w.actionImport->trigger();
        h.answerFileDialog(gr, kGnuRadio);
        w.actionImport->trigger();
        h.answerFileDialog(QString());
        w.actionImport->trigger();
        const QString programFolder = QCoreApplication::applicationDirPath();
        QCOMPARE(h.dialogFolders, (QStringList{programFolder, programFolder, folder + "/filters", folder}));
        QCOMPARE(h.text("textEditTaps"), QStringLiteral("1,2"));
    }

    // A file that exists but cannot be read: only the folder changes.
    void importUnreadable()
    {
        Scratch dir;
        const QString file = dir.write("locked.csv", "taps,1,2\n");
        QFile::setPermissions(file, QFileDevice::Permissions());
        if (QFile(file).open(QIODevice::ReadOnly))
            QSKIP("permissions do not keep this user from reading");
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("textEditTaps", "typed");
        h.answerFileDialog(file, kGnuRadio);
        w.actionImport->trigger();
        QCOMPARE(h.text("textEditTaps"), QStringLiteral("typed"));
        h.answerFileDialog(QString());
        w.actionImport->trigger();
        QCOMPARE(h.dialogFolders.last(), QFileInfo(file).absolutePath());
    }

    // Settings under the name qxLowpass: the shared keys and
    // "Path/RecentFilterPath", which a new window's import dialog opens in.
    // The coefficient text is not kept.
    void settingsRoundTrip()
    {
        Scratch dir;
        const QString in = dir.write("s.iq", randomBytes(16));
        const QString gr = dir.write("gr.csv", "taps,1,2\n");
        {
            MainWindow w(nullptr, {});
            ToolHarness h(&w);
            w.setFileName(in);
            h.answerFileDialog(gr, kGnuRadio);
            w.actionImport->trigger();
            w.close();
        }
        QCOMPARE(settings().text("Path/RecentFile"), in);
        const QString folder = QFileInfo(gr).absolutePath();
        QCOMPARE(settings().text("Path/RecentFilterPath"), folder);
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        QCOMPARE(w.windowTitle(), QStringLiteral("s.iq - qxTapFilter"));
        QCOMPARE(h.text("lineEditFileName"), in);
        QCOMPARE(h.text("textEditTaps"), QString());
        h.answerFileDialog(QString());
        w.actionImport->trigger();
        QCOMPARE(h.dialogFolders, QStringList{folder});
    }

    void formAndImages()
    {
        checkFirForm<MainWindow>(QSize(375, 282), "qxTapFilter", "icon_qxLowpass.png");
        MainWindow w(nullptr, {});
        QCOMPARE(w.menuFile->actions(),
                 (QList<QAction *>{w.actionFileOpen, w.actionImport, w.menuFile->actions().at(2), w.actionClose}));
        QVERIFY(w.menuFile->actions().at(2)->isSeparator());
        QCOMPARE(w.actionImport->text(), QStringLiteral("Import coefficients..."));
        QCOMPARE(w.labelTaps->text(), QStringLiteral("<html><head/><body><p><span style=\" font-weight:600;\">"
                                                     "Filter Coefficients:</span></p></body></html>"));
    }
};

QX_TEST_MAIN(TestQxTapFilter)
#include "tst_qxtapfilter.moc"
