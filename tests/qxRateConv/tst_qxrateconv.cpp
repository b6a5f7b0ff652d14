// qxRateConv: SoX's command line and output name, the reading of its standard
// error, and real SoX runs through the window: the output, the stop, closing
// the window, the checks, and SoX failing or not starting.
#include "faultchecks.h"
#include "mainwindow.h"
#include "numberchecks.h"
#include "sox.h"
#include "startmessages.h"
#include "toolharness.h"

#include <QStatusBar>
#include <QtTest>

namespace {

// The window with its SoX program path open to the tests, which point it at a
// missing or unusable file. By default it is the real one: "sox/sox" beside
// the test program, which the build places with the programs.
class RateConvWindow : public MainWindow
{
public:
    using MainWindow::MainWindow;
    using MainWindow::soxProgram;
};

// Tests that pointed soxProgram elsewhere use this path to put the real program back.
// applicationDirPath() needs the application object, so this must not be called during static
// initialization.
QString realSox()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/sox/sox");
}

// Fills the file field and both rates.
void fill(ToolHarness &h, const QString &file, const QString &rateIn, const QString &rateOut)
{
    h.setText("lineEditFileName", file);
    h.setText("lineEditSamplerateIn", rateIn);
    h.setText("lineEditSamplerateOut", rateOut);
}

// A run ends with one of these as its last status: "Completed" for success, "CrashExit" after a
// kill, "Failed" when SoX reports a failure or cannot be started.
const QStringList endStatuses{"Completed", "CrashExit", "Failed"};

// Waits until the run has shown its end status.
bool waitForEnd(const ToolHarness &h, int timeout = 60000)
{
    // Just the last status is looked at. Start must have been pressed before, since its
    // "Resampling, wait" moves an earlier run's end status out of last place. The result is false
    // on timeout, so callers check it.
    return QTest::qWaitFor([&] { return endStatuses.contains(h.lastStatus()); }, timeout);
}

// Waits until SoX has reported progress, so it is surely running.
bool waitForProgress(const ToolHarness &h)
{
    // An end status also stops the waiting, so a run that is over early does not cost the full
    // minute. The test after the call then turns that case into false: progress counts only while
    // the run has not ended.
    return QTest::qWaitFor([&] {
        for (const QString &s : h.statuses)
            if (s.startsWith("Out:"))
                return true;
        return endStatuses.contains(h.lastStatus());
    }, 60000) && !endStatuses.contains(h.lastStatus());
}

// Hidden entries are not listed, because QDir::Hidden is not among the filters. A test that must
// notice hidden leftovers needs its own listing.
QStringList sortedEntries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

// Constant I and Q: every rate keeps them, far from the start and end.
QByteArray constantSamples(int count, int i, int q)
{
    // "count" is in I/Q pairs, so the list gets 2 * count values and the result 4 * count bytes.
    QList<int> values;
    for (int k = 0; k < count; ++k)
        values << i << q;
    return int16Bytes(values);
}

// Equal rates, so that SoX copies the samples. SoX writes the output and
// tells why it failed; the input is cut short as soon as SoX was started.
FaultJob copyJob()
{
    FaultJob job;
    job.inputs = {{"rec.iq", randomBytes(4 * 1048576, 31)}};
    job.fields = {{"lineEditFileName", "rec.iq"}, {"lineEditSamplerateIn", "8000"}, {"lineEditSamplerateOut", "8000"}};
    job.shrunkInput = "rec.iq";
    job.shrinkStatus = "Resampling, wait";
    // Cutting the 4 MiB input to 1 MiB and 1000 bytes leaves a whole number of 4-byte samples, so
    // the shortened file does not end inside one.
    job.shrinkTo = 1048576 + 1000;
    job.notWritten.clear();
    return job;
}

} // namespace

// The first groups call soxCommand(), soxProgressMessage() and SoxMessages directly with fixed
// data. The later ones press Start in a window and wait in the event loop for a SoX process, so
// their statuses arrive while waitForEnd() or waitForProgress() runs.
class TestQxRateConv : public QObject
{
    Q_OBJECT

private slots:
    // Nothing in Qt's log at start (no connectSlotsByName warning).
    void noMessagesAtStart() { checkNoMessagesAtStart<MainWindow>(); }
    // Digit-group separators cannot be typed into a number field, whatever the locale.
    void separatorsCannotBeTyped() { checkSeparatorsCannotBeTyped<MainWindow>(); }

    void faults_data() { addJobFaultRows(); }
    void faults() { checkJobFault<MainWindow>(copyJob()); }
    void settingsFaults_data() { addSettingsFaultRows(); }
    void settingsFaults() { checkSettingsFault<MainWindow>("qxRateConv"); }

    // A closed window stores its rates, as settingsRoundTrip() shows, so settings left behind
    // would change the fields of the next test's window and break settingsDefaults().
    void cleanup()
    {
        QSettings s(QSettings::IniFormat, QSettings::UserScope, "qxRateConv", QString());
        s.clear();
    }

    // ------------------------------------------------ command line and name

    void command_data()
    {
        // The output name gets "_" and the output rate before its last dot. Whole thousands are
        // shortened to "k": 2000000 gives 2000k, while 9600 and 44100 are not multiples of 1000
        // and keep their digits.
        QTest::addColumn<QString>("input");
        QTest::addColumn<uint>("rateOut");
        QTest::addColumn<QString>("output");
        QTest::newRow("8000 -> 8k") << "/data/rec.iq" << 8000u << "/data/rec_8k.iq";
        QTest::newRow("1000 -> 1k") << "/data/rec.iq" << 1000u << "/data/rec_1k.iq";
        QTest::newRow("9600 stays digits") << "/data/rec.iq" << 9600u << "/data/rec_9600.iq";
        QTest::newRow("44100 stays digits") << "/data/rec.iq" << 44100u << "/data/rec_44100.iq";
        QTest::newRow("2000000 -> 2000k") << "/data/rec.iq" << 2000000u << "/data/rec_2000k.iq";
        QTest::newRow("two dots") << "/data/rec.part.iq" << 8000u << "/data/rec.part_8k.iq";
        // Without a dot, the suffix goes to the end and the dot is added all the same, with
        // nothing after it.
        QTest::newRow("no dot: ends in a dot") << "/data/rec" << 8000u << "/data/rec_8k.";
        QTest::newRow("spaces stay in one argument") << "/my data/a b.iq" << 8000u << "/my data/a b_8k.iq";
        // Names holding %1 or %2 would be damaged if the command were put together with chained
        // QString::arg() calls, where a later call replaces markers brought in by an earlier one.
        QTest::newRow("%1 in the names is text") << "/d%1/r%2.iq" << 8000u << "/d%1/r%2_8k.iq";
        QTest::newRow("leading dash: the path starts with /") << "/data/-n.iq" << 8000u << "/data/-n_8k.iq";
    }

    void command()
    {
        QFETCH(QString, input);
        QFETCH(uint, rateOut);
        QFETCH(QString, output);
        const SoxCommand c = soxCommand(input, 9600, rateOut);
        QCOMPARE(c.output, output);
        // SoX applies format options to the file name that follows them, so the order matters: one
        // group before the input and one before the output. Raw data has no header, so type,
        // width, channels, rate and encoding must be given. Each path is a single list element and
        // needs no quoting.
        const QStringList expected{
            "--ignore-length", "-S",
            "-t", "raw", "-b", "16", "-c", "2", "-r", "9600", "-e", "signed-integer", input,
            "-t", "raw", "-b", "16", "-c", "2", "-r", QString::number(rateOut), "-e", "signed-integer",
            output};
        QCOMPARE(c.arguments, expected);
    }

    // ------------------------------------------------ standard error reading

    void progress_data()
    {
        // A chunk is split into pieces at carriage returns. The message runs from the first "Out:"
        // of a piece to that piece's end, and the piece must also hold "Clip:". The last piece
        // that qualifies wins, and an empty message means there is no progress to show.
        QTest::addColumn<QByteArray>("chunk");
        QTest::addColumn<QString>("message");
        QTest::newRow("last progress piece wins")
            << QByteArray("a\rx Out:1 Clip:0\ry Out:2 Clip:0") << "Out:2 Clip:0";
        // "Out:" at position 0 does not count as found; some text has to come before it, as "In:"
        // does in SoX's real updates.
        QTest::newRow("piece starting with Out: is none")
            << QByteArray("Out:1 Clip:0") << "";
        QTest::newRow("piece starting with Out: does not replace an earlier one")
            << QByteArray("x Out:1 Clip:0\rOut:2 Clip:0") << "Out:1 Clip:0";
        // "Clip:" may stand anywhere in the piece. Here it comes before "Out:" and so is not part
        // of the message.
        QTest::newRow("Clip: before Out:")
            << QByteArray("Clip:3 In:5% Out:7k") << "Out:7k";
        QTest::newRow("first Out: counts")
            << QByteArray("x Out:1 Out:2 Clip:0") << "Out:1 Out:2 Clip:0";
        QTest::newRow("Out: without Clip: clears")
            << QByteArray("x Out:1\ry Out:2") << "";
        QTest::newRow("case matters")
            << QByteArray("x out:1 Clip:0\ry Out:2 clip:0") << "";
        QTest::newRow("no carriage return: one piece")
            << QByteArray("In:1% Out:10k [ | ] Clip:0   \nDone.\n") << "Out:10k [ | ] Clip:0   \nDone.\n";
        // The explicit length of 30 keeps the bytes after the zero in the array; built from the
        // literal alone, it would end there and the second update would not be tested.
        QTest::newRow("zero byte ends the chunk")
            << QByteArray("x Out:1 Clip:0\r\0y Out:2 Clip:0", 30) << "Out:1 Clip:0";
        // The piece ends at the zero byte as "x Out:1 ", which leaves it without "Clip:", so there
        // is no message.
        QTest::newRow("zero byte inside a piece")
            << QByteArray("x Out:1 \0Clip:0", 15) << "";
        QTest::newRow("empty pieces") << QByteArray("\r\r\rx Out:5 Clip:1\r\r") << "Out:5 Clip:1";
        QTest::newRow("empty chunk") << QByteArray() << "";
        QTest::newRow("SoX's error text") << QByteArray("sox FAIL formats: can't open input file\n") << "";
        QTest::newRow("UTF-8")
            << QByteArray("\xc3\xa4 Out:\xc3\xb6 Clip:0") << QString::fromUtf8("Out:\xc3\xb6 Clip:0");
        // Header lines end in line feeds, which do not split pieces. The carriage return before
        // "In:" is what separates the header from the first update.
        QTest::newRow("SoX's first update after its header")
            << QByteArray("\nInput File     : 'a.iq' (raw)\nChannels       : 2\n\n\rIn:0.00% 00:00:00.00 "
                          "[00:00:00.00] Out:0     [      |      ]        Clip:0    ")
            << "Out:0     [      |      ]        Clip:0    ";
    }

    void progress()
    {
        QFETCH(QByteArray, chunk);
        QFETCH(QString, message);
        QCOMPARE(soxProgressMessage(chunk), message);
    }

    void messages_data()
    {
        // lastLine() gives the last line of text that is neither blank nor a progress update, put
        // together over all chunks added so far. The cuts between chunks fall at arbitrary places,
        // as they can when reading from a process.
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QString>("lastLine");
        QTest::newRow("error after header and progress")
            << QList<QByteArray>{"\nInput File : 'a.iq'\n\n\rIn:0% Out:0 [ | ] Clip:0   ",
                                 "\rIn:9% Out:9k [ | ] Clip:0   \nsox FAIL sox: write failed\n"}
            << "sox FAIL sox: write failed";
        // Later progress must not push the warning out, since the text may be needed after the run
        // has ended.
        QTest::newRow("kept over later chunks of progress")
            << QList<QByteArray>{"sox WARN rate: rate clipped 3 samples\n", "\rIn:9% Out:9k Clip:3   ", "\r\n"}
            << "sox WARN rate: rate clipped 3 samples";
        QTest::newRow("line in two chunks")
            << QList<QByteArray>{"sox FAIL formats: can't op", "en input file `a.iq'\n"}
            << "sox FAIL formats: can't open input file `a.iq'";
        // The two bytes of one character arrive apart, so bytes have to be joined before they are
        // decoded. Decoding each chunk alone would give replacement characters.
        QTest::newRow("UTF-8 character in two chunks")
            << QList<QByteArray>{"sox FAIL \xc3", "\xa4\n"} << QString::fromUtf8("sox FAIL \xc3\xa4");
        QTest::newRow("last line without line break")
            << QList<QByteArray>{"first\n", "second"} << "second";
        QTest::newRow("blank lines skipped") << QList<QByteArray>{"msg\n  \n\n\r"} << "msg";
        QTest::newRow("only progress") << QList<QByteArray>{"\rIn:1% Out:1 Clip:0", "\r"} << "";
        QTest::newRow("nothing") << QList<QByteArray>{} << "";
    }

    void messages()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QString, lastLine);
        SoxMessages m;
        for (const QByteArray &chunk : chunks)
            m.add(chunk);
        QCOMPARE(m.lastLine(), lastLine);
        // clear() must forget everything, or one run's message could be reported for the next.
        m.clear();
        QCOMPARE(m.lastLine(), QString());
    }

    // SoX's failure report, which a run that failed to write ends with code 0.
    void failures_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QString>("failure");
        // SoX does not end the progress line before its error, so both share a line. The failure
        // must start at the program path, whose folder name here holds a space, and must leave out
        // the update before it and the "Done." after it.
        QTest::newRow("after a progress update on its line")
            << QList<QByteArray>{"\rIn:0.00% 00:00:00.00 [00:00:00.00] Out:0     [      |      ]        Clip:0    ",
                                 "/opt/my tools/sox/sox FAIL sox: `out.iq' error writing output file: File too large\nDone.\n"}
            << "/opt/my tools/sox/sox FAIL sox: `out.iq' error writing output file: File too large";
        QTest::newRow("on a line of its own") << QList<QByteArray>{"sox FAIL formats: can't open output file `x'\n"}
                                              << "sox FAIL formats: can't open output file `x'";
        // Warnings are passed over, and the last failure counts even though its line has no line
        // break yet.
        QTest::newRow("the last of two") << QList<QByteArray>{"sox FAIL a: one\n", "sox WARN b\nsox FAIL c: two"}
                                         << "sox FAIL c: two";
        QTest::newRow("warnings only") << QList<QByteArray>{"sox WARN rate: clipped\n", "\rIn:1% Out:1 Clip:0"} << "";
        // The word alone is not enough: this piece is a progress update, so no failure may be
        // reported.
        QTest::newRow("FAIL as a word of progress") << QList<QByteArray>{"\rIn:1% FAIL Out:1 Clip:0 \r"} << "";
    }

    void failures()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QString, failure);
        SoxMessages m;
        for (const QByteArray &chunk : chunks)
            m.add(chunk);
        QCOMPARE(m.failure(), failure);
        m.clear();
        QCOMPARE(m.failure(), QString());
    }

    // ------------------------------------------------------- real SoX runs

    void resample_data()
    {
        QTest::addColumn<uint>("rateIn");
        QTest::addColumn<uint>("rateOut");
        QTest::addColumn<int>("samples");
        QTest::addColumn<QString>("outputName");
        QTest::newRow("9600 -> 8000") << 9600u << 8000u << 9600 << "rec_8k.iq";
        QTest::newRow("8000 -> 9600") << 8000u << 9600u << 8000 << "rec_9600.iq";
        // 10001 * 48000 / 44100 is about 10885.4, not a whole number, so the length check needs
        // its tolerance of one sample.
        QTest::newRow("44100 -> 48000") << 44100u << 48000u << 10001 << "rec_48k.iq";
        QTest::newRow("equal rates") << 8000u << 8000u << 5000 << "rec_8k.iq";
    }

    void resample()
    {
        QFETCH(uint, rateIn);
        QFETCH(uint, rateOut);
        QFETCH(int, samples);
        QFETCH(QString, outputName);
        Scratch dir;
        // Different levels with opposite signs make swapped or mixed channels visible in the
        // output.
        const QByteArray data = constantSamples(samples, 1000, -2000);
        const QString in = dir.write("rec.iq", data);
        RateConvWindow w(nullptr, {});
        ToolHarness h(&w);
        fill(h, in, QString::number(rateIn), QString::number(rateOut));
        h.pressStart();
        // The comparison comes straight after the press, before the test waits for events, so just
        // the start status may be there. Progress and the end follow while waitForEnd() runs the
        // event loop.
        QCOMPARE(h.statuses, QStringList{"Resampling, wait"});
        QVERIFY(waitForEnd(h));
        QCOMPARE(h.lastStatus(), QStringLiteral("Completed"));
        QVERIFY(h.boxes.isEmpty());
        QVERIFY(std::any_of(h.statuses.begin(), h.statuses.end(),
                            [](const QString &s) { return s.startsWith("Out:"); }));
        // The folder may hold the input and the output and no other visible entry, so a working
        // file left behind fails the test.
        QCOMPARE(sortedEntries(dir.path("")), (QStringList{"rec.iq", outputName}));
        QCOMPARE(Scratch::read(in), data);

        const QByteArray out = Scratch::read(dir.path(outputName));
        QCOMPARE(out.size() % 4, 0);
        // Converting to double first keeps the product out of 32-bit unsigned arithmetic and keeps
        // the fraction: 9600 samples from 9600 to 8000 give 8000.
        const double expected = double(samples) * rateOut / rateIn;
        QVERIFY2(qAbs(out.size() / 4 - expected) <= 1.0,
                 qPrintable(QString("%1 samples, expected %2").arg(out.size() / 4).arg(expected)));
        if (rateIn == rateOut) {
            QCOMPARE(out, data);
        } else {
            // Two channels, 16-bit little-endian: I and Q keep their own levels.
            const QList<int> values = int16Values(out);
            for (int k = values.size() / 4 & ~1; k < values.size() * 3 / 4; k += 2) {
                QVERIFY2(qAbs(values[k] - 1000) <= 2 && qAbs(values[k + 1] + 2000) <= 2,
                         qPrintable(QString("sample %1: %2 %3").arg(k / 2).arg(values[k]).arg(values[k + 1])));
            }
        }
    }

    void relativePathReachesSoxAbsolute()
    {
        Scratch dir;
        const QByteArray data = constantSamples(960, 5, 5);
        dir.write("rel.iq", data);
        const QString previous = QDir::currentPath();
        QDir::setCurrent(dir.path(""));
        RateConvWindow w(nullptr, {});
        ToolHarness h(&w);
        fill(h, "rel.iq", "9600", "4800");
        h.pressStart();
        // The result is kept instead of checked at once. QVERIFY returns from the function on
        // failure, which would skip the next line and leave later tests in this test's folder.
        const bool ended = waitForEnd(h);
        QDir::setCurrent(previous);
        QVERIFY(ended);
        QCOMPARE(h.lastStatus(), QStringLiteral("Completed"));
        // 960 samples at half the rate are 480, with 4 bytes each. The rate 4800 is not a multiple
        // of 1000, so the name keeps its digits.
        QCOMPARE(Scratch::read(dir.path("rel_4800.iq")).size(), 480 * 4);
    }

    void stopKillsSoxAndANewRunFollows()
    {
        Scratch dir;
        const int size = 32 << 20; // SoX needs about a second for it
        const QString in = dir.write("big.iq", QByteArray(size, '\x11'));
        RateConvWindow w(nullptr, {});
        ToolHarness h(&w);
        fill(h, in, "9600", "8000");
        h.pressStart();
        // Stopping after the first progress makes sure that a running process is killed, not one
        // still starting.
        QVERIFY(waitForProgress(h));

        // The stop shows nothing itself; a second press before SoX has ended
        // only kills again and starts no new run.
        const QStringList before = h.statuses;
        h.pressStart();
        h.pressStart();
        QCOMPARE(h.statuses, before);
        QVERIFY(waitForEnd(h));
        // QProcess reports a killed process as crashed, which gives this status. A stop asked for
        // by the user must not open an error box.
        QCOMPARE(h.lastStatus(), QStringLiteral("CrashExit"));
        QVERIFY(h.boxes.isEmpty());
        QCOMPARE(h.statuses.count("Resampling, wait"), 1);
        // The complete output would be 32 MiB * 8000 / 9600, about 27.96 million bytes, so a
        // smaller file shows that SoX did not finish. A missing file has size 0 and passes too.
        QVERIFY(QFileInfo(dir.path("big_8k.iq")).size() < qint64(size) * 8000 / 9600);

        // A new run takes the current fields.
        h.clear();
        // The input name and input rate stay as they were. The changed output rate gives another
        // file name and half the input's size, which proves that the fields are read again at each
        // start.
        h.setText("lineEditSamplerateOut", "4800");
        h.pressStart();
        QVERIFY(waitForEnd(h));
        QCOMPARE(h.lastStatus(), QStringLiteral("Completed"));
        QCOMPARE(QFileInfo(dir.path("big_4800.iq")).size(), qint64(size) / 2);
        QCOMPARE(Scratch::read(in), QByteArray(size, '\x11'));
    }

    void closingTheWindowKillsSox()
    {
        Scratch dir;
        const int size = 32 << 20;
        const QString in = dir.write("big.iq", QByteArray(size, '\x22'));
        // The window is on the heap so that the test decides when it is destroyed and can look at
        // the output file afterwards.
        auto *w = new RateConvWindow(nullptr, {});
        {
            // The harness works on the window, so its scope ends before the window is deleted.
            ToolHarness h(w);
            fill(h, in, "9600", "8000");
            h.pressStart();
            QVERIFY(waitForProgress(h));
        }
        w->close();
        delete w; // SoX is killed and waited for here
        const QString out = dir.path("big_8k.iq");
        // The size is read right after the delete and again 300 ms later. A SoX process that
        // outlived the window would go on writing and make the two differ.
        const qint64 written = QFileInfo(out).size();
        QTest::qWait(300);
        QCOMPARE(QFileInfo(out).size(), written);
        QVERIFY(written < qint64(size) * 8000 / 9600);
    }

    // --------------------------------------------------------------- checks

    void checks_data()
    {
        // The rows also fix the order of the checks: the file first, then the rates, then SoX.
        // Several rows break two things at once and expect the message for the earlier one.
        QTest::addColumn<QString>("field"); // "<in>": an existing input, "<dir>": a folder
        QTest::addColumn<QString>("rateIn");
        QTest::addColumn<QString>("rateOut");
        QTest::addColumn<bool>("soxThere");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty field") << "" << "9600" << "8000" << true << "Set file name";
        QTest::newRow("missing file before the rates") << "nosuch.iq" << "0" << "" << true
                                                       << "File nosuch.iq not found";
        QTest::newRow("folder before the rates") << "<dir>" << "0" << "0" << true << "File <dir> not open";
        QTest::newRow("rate in empty") << "<in>" << "" << "8000" << true << "Incorrect samplerate";
        QTest::newRow("rate out 0") << "<in>" << "9600" << "0" << true << "Incorrect samplerate";
        QTest::newRow("rate in letters") << "<in>" << "96k" << "8000" << true << "Incorrect samplerate";
        // 4294967296 is 2^32, one more than an unsigned 32-bit number can hold. Cut to 32 bits it
        // would be 0, so the conversion has to notice the overflow.
        QTest::newRow("rate out above 32 bits") << "<in>" << "9600" << "4294967296" << true
                                                << "Incorrect samplerate";
        QTest::newRow("rate before sox") << "<in>" << "0" << "8000" << false << "Incorrect samplerate";
        QTest::newRow("rate in 9,600") << "<in>" << "9,600" << "8000" << true << "Incorrect samplerate";
        QTest::newRow("rate out 8.000") << "<in>" << "9600" << "8.000" << true << "Incorrect samplerate";
        QTest::newRow("sox missing") << "<in>" << "9600" << "8000" << false << "sox not found";
    }

    void checks()
    {
        QFETCH(QString, field);
        QFETCH(QString, rateIn);
        QFETCH(QString, rateOut);
        QFETCH(bool, soxThere);
        QFETCH(QString, error);
        Scratch dir;
        const QByteArray data = randomBytes(64);
        const QString in = dir.write("c.iq", data);
        QDir(dir.path("")).mkdir("sub");
        // The scratch folder's path is known only during the run, so the rows carry markers. The
        // error text needs the same replacement because it quotes the folder.
        field.replace("<in>", in).replace("<dir>", dir.path("sub"));
        error.replace("<dir>", dir.path("sub"));
        RateConvWindow w(nullptr, {});
        if (!soxThere)
            w.soxProgram = dir.path("nosox/sox");
        ToolHarness h(&w);
        fill(h, field, rateIn, rateOut);
        h.pressStart();
        QCOMPARE(h.errorTexts(), QStringList{error});
        QVERIFY(h.statuses.isEmpty());
        // The refusal has been checked already. The pause gives a process started by mistake time
        // to create its output, which the folder listing would then show.
        QTest::qWait(100);
        QCOMPARE(sortedEntries(dir.path("")), (QStringList{"c.iq", "sub"}));
        QCOMPARE(Scratch::read(in), data);

        // Nothing is left running: with the fields put right, Start runs SoX.
        h.clear();
        w.soxProgram = realSox();
        // The field, the rates and the program path may all have been wrong in the row, so all of
        // them are set before the window is tried again.
        fill(h, in, "8000", "8000");
        h.pressStart();
        QVERIFY(waitForEnd(h));
        QCOMPARE(h.lastStatus(), QStringLiteral("Completed"));
    }

    void outputThatIsTheInputIsRefused()
    {
        Scratch dir;
        const QByteArray data = randomBytes(64);
        const QString in = dir.write("c.iq", data);
        const QString out = dir.path("c_8k.iq");
        // QFile::link() makes "out" a link to "in". The two paths differ as text, so a comparison
        // of names would let the run through and the input would be overwritten.
        QVERIFY(QFile::link(in, out)); // SoX would replace its own input
        RateConvWindow w(nullptr, {});
        ToolHarness h(&w);
        fill(h, in, "9600", "8000");
        h.pressStart();
        QCOMPARE(h.errorTexts(), QStringList{"Output file " + out + " is the input file"});
        QVERIFY(h.statuses.isEmpty());
        QTest::qWait(100);
        QCOMPARE(Scratch::read(in), data);
    }

    // ----------------------------------------------------- SoX failing

    // An output name taken by a folder is refused before SoX runs. A run
    // that SoX fails (a file-size limit stands in for a full disk) shows
    // SoX's message, which names the output, and leaves no file behind.
    void soxFailingIsReported()
    {
        Scratch dir;
        const QByteArray data = constantSamples(9600, 1, 2);
        const QString in = dir.write("rec.iq", data);
        const QString out = dir.path("rec_8k.iq");
        // A folder with the output's exact name makes it impossible to create the file, whatever
        // the permissions are.
        QDir(dir.path("")).mkdir("rec_8k.iq");
        RateConvWindow w(nullptr, {});
        ToolHarness h(&w);
        fill(h, in, "9600", "8000");
        h.pressStart();
        QCOMPARE(h.errorTexts(), QStringList{"File " + out + " not created"});
        QVERIFY(h.statuses.isEmpty());

        QDir(dir.path("")).rmdir("rec_8k.iq");
        h.clear();
        {
            // The complete output would be 32000 bytes, so the limit of 4096 is surely reached. It
            // must be set before the press, because a child process takes over its parent's limits
            // at its start, and the scope keeps it until the run has ended.
            FileSizeLimit limit(4096);
            QVERIFY(limit.isSet());
            h.pressStart();
            QVERIFY(waitForEnd(h));
        }
        // SoX can end such a run with code 0, so this status has to come from the FAIL line in its
        // messages, not from the exit code.
        QCOMPARE(h.lastStatus(), QStringLiteral("Failed"));
        QVERIFY(!h.statuses.contains("Completed"));
        const QStringList errors = h.errorTexts();
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains("FAIL") && errors[0].contains(out), qPrintable(errors[0]));
        // This listing includes hidden files, which sortedEntries() would leave out, so neither a
        // partial output nor a hidden working file may remain.
        QCOMPARE(QDir(dir.path("")).entryList(QDir::Files | QDir::Hidden), QStringList{"rec.iq"});
        QCOMPARE(Scratch::read(in), data);

        // Back to idle: without the limit the next run completes.
        h.clear();
        h.pressStart();
        QVERIFY(waitForEnd(h));
        QCOMPARE(h.lastStatus(), QStringLiteral("Completed"));
        QCOMPARE(Scratch::read(out).size(), 8000 * 4);
    }

    void soxThatCannotStartIsReported()
    {
        Scratch dir;
        const QString in = dir.write("rec.iq", constantSamples(960, 1, 2));
        QDir(dir.path("")).mkdir("sox");
        const QString fakeSox = dir.write("sox/sox", "#!/bin/sh\nexit 0\n");
        // The file exists but has no execute permission. A check for existence passes, and the
        // failure comes from starting the process.
        QVERIFY(QFile::setPermissions(fakeSox, QFile::ReadOwner | QFile::WriteOwner));
        RateConvWindow w(nullptr, {});
        w.soxProgram = fakeSox;
        ToolHarness h(&w);
        fill(h, in, "9600", "8000");
        h.pressStart();
        QVERIFY(waitForEnd(h));
        QCOMPARE(h.lastStatus(), QStringLiteral("Failed"));
        QCOMPARE(h.errorTexts(), QStringList{"sox not started"});

        // Idle again: Start starts, not stops.
        h.clear();
        w.soxProgram = realSox();
        h.pressStart();
        // A single "Resampling, wait" shows that the press began a run. Had the window still
        // thought one was active, the press would have been taken as a stop, which shows nothing.
        QCOMPARE(h.statuses, QStringList{"Resampling, wait"});
        QVERIFY(waitForEnd(h));
        QCOMPARE(h.lastStatus(), QStringLiteral("Completed"));
    }

    // ------------------------------------------------------------ settings

    void settingsDefaults()
    {
        RateConvWindow w(nullptr, {});
        ToolHarness h(&w);
        QCOMPARE(h.text("lineEditSamplerateIn"), QStringLiteral("9600"));
        QCOMPARE(h.text("lineEditSamplerateOut"), QStringLiteral("8000"));
    }

    void settingsRoundTrip()
    {
        {
            // The scope makes QSettings write its values before the window reads them.
            QSettings s(QSettings::IniFormat, QSettings::UserScope, "qxRateConv", QString());
            s.setValue("LastParam/SampleRateIn", "44100");
            // The field takes the stored text as it is. Whether it is a valid rate is checked at
            // Start, not when the settings are loaded.
            s.setValue("LastParam/SampleRateOut", "12x"); // put back as read
        }
        {
            RateConvWindow w(nullptr, {});
            ToolHarness h(&w);
            QCOMPARE(h.text("lineEditSamplerateIn"), QStringLiteral("44100"));
            QCOMPARE(h.text("lineEditSamplerateOut"), QStringLiteral("12x"));
            h.setText("lineEditSamplerateIn", "2000000");
            h.setText("lineEditSamplerateOut", "250000");
            // Closing is what stores the fields. The values are then checked twice, directly in
            // the settings and through a second window that loads them.
            w.close();
        }
        QSettings s(QSettings::IniFormat, QSettings::UserScope, "qxRateConv", QString());
        QCOMPARE(s.value("LastParam/SampleRateIn").toString(), QStringLiteral("2000000"));
        QCOMPARE(s.value("LastParam/SampleRateOut").toString(), QStringLiteral("250000"));
        RateConvWindow again(nullptr, {});
        ToolHarness h(&again);
        QCOMPARE(h.text("lineEditSamplerateIn"), QStringLiteral("2000000"));
        QCOMPARE(h.text("lineEditSamplerateOut"), QStringLiteral("250000"));
    }
};

QX_TEST_MAIN(TestQxRateConv)
#include "tst_qxrateconv.moc"
