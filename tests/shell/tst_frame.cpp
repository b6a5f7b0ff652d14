// The shared window frame, exercised through qxMirror: settings, file
// acceptance (dialog, drops, command line, typing), the header presets, the
// About box, the common checks, and failures that must never end "Completed".
#include "drops.h"
#include "addressspace.h"
#include "faultchecks.h"
#include "mainwindow.h"
#include "toolharness.h"

#include <QtTest>

#include <QDir>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>

#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The ini file the tests share with the windows they build. Tests that check stored values read it
// directly, so they see what reached the file and not what a window still holds.
QString settingsFile()
{
    return settingsFolder() + QStringLiteral("/qxMirror.ini");
}

// A QSettings cannot be copied; returning the temporary works because C++17 builds it in place for
// the caller. Values set through it are written at the latest when it is destroyed, so a writer
// must go out of scope before a window is built to read them.
QSettings storedSettings()
{
    return QSettings(settingsFile(), QSettings::IniFormat);
}

// Opens a pipe for writing and closes it again after `delay`, unless it goes
// first: a reader that waits for a writer (or for the pipe's end) is let go.
class PipeReleaser
{
public:
    // The thread starts here and captures the pipe's name by value, so the caller's string may go
    // away while it waits. It captures this as well, so the object must stay where it is until the
    // destructor has joined the thread.
    PipeReleaser(const QString &pipe, std::chrono::milliseconds delay)
        : thread_([this, pipe, delay] {
              std::unique_lock<std::mutex> lock(mutex_);
              // wait_for returns the predicate's value: true means the destructor came first and
              // the pipe is left alone, false means the delay ran out. The predicate also keeps a
              // spurious wakeup from ending the wait early.
              if (done_.wait_for(lock, delay, [this] { return finished_; }))
                  return;
              // Opening a pipe for writing alone with O_NONBLOCK fails while it has no reader.
              // With O_RDWR, Linux opens it at once either way, and this thread counts as a
              // writer; closing the descriptor then gives a waiting reader the end of the pipe.
              const int fd = ::open(QFile::encodeName(pipe).constData(), O_RDWR | O_NONBLOCK);
              if (fd >= 0)
                  ::close(fd);
          })
    {
    }
    ~PipeReleaser()
    {
        {
            // The flag is set under the mutex so that the change cannot fall between the thread's
            // test of the predicate and its going to sleep, which would lose the notification and
            // make the join last the whole delay.
            std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
        }
        done_.notify_all();
        // Destroying a std::thread that is still joinable ends the program, and the thread uses
        // the members, so it has to be over before they are destroyed.
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    // Declared last on purpose: members are initialised in the order of declaration, and the
    // thread uses the mutex, the condition and the flag as soon as it starts.
    std::thread thread_;
};

} // namespace

// Each test builds its own window on a Scratch folder, drives it through the fields and a
// ToolHarness, and then checks the recorded boxes and statuses, the files left in the folder and
// the stored settings. pressStart returns after the job has ended, so whatever must happen during
// a job is hung on one of its statuses beforehand. The settings file is the state the tests have
// in common, and init() clears it.
class TestFrame : public QObject
{
    Q_OBJECT

private slots:
    // In the process that killedJobLeavesOnlyATemporaryFile starts: the job
    // it kills, which does not end before it is killed; no test runs there.
    void initTestCase()
    {
        // The variable is unset in a normal run, and the slot returns at once so the tests follow.
        // Qt Test runs this slot before all others, which lets the child process branch off here.
        const QString in = qEnvironmentVariable("QX_KILLED_JOB_INPUT");
        if (in.isEmpty())
            return;
        MainWindow w(nullptr, {});
        w.lineEditFileName->setText(in);
        w.lineEditSeek->setText("0");
        ToolHarness h(&w);
        h.pressStart();
        // Reached if the job ends after all. _Exit leaves without destructors or exit handlers,
        // and before Qt Test could go on to the tests in the child.
        std::_Exit(1);
    }

    // Qt Test calls this before each test function and before each data row, so a window built by
    // a test finds no settings unless the test itself has stored them.
    void init() { QFile::remove(settingsFile()); }

    void firstStartShowsProgramFolder()
    {
        MainWindow w(nullptr, {});
        const QString appDir = QCoreApplication::applicationDirPath();
        QCOMPARE(w.lineEditFileName->text(), appDir);
        // The title takes the last part of the path, for a folder as for a file.
        QCOMPARE(w.windowTitle(), QFileInfo(appDir).fileName() + " - qxMirror");
        QCOMPARE(w.lineEditSeek->text(), QStringLiteral("0"));
        QVERIFY(hasFormSize(&w, QSize(380, 151)));
        QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(w.toolButtonOpen->defaultAction(), w.actionFileOpen);
        // The qualified name picks the status bar member that comes from the form class.
        QVERIFY(!w.Ui::MainWindow::statusBar->isSizeGripEnabled());
        QVERIFY(!w.windowIcon().isNull());
        QVERIFY(!QIcon(":/img/down.png").isNull());
        QCOMPARE(QImage(":/img/window_back.png").size(), QSize(5, 7));
        // Start on the folder the first start shows: "File %1 not open".
        ToolHarness h(&w);
        h.pressStart();
        QCOMPARE(h.errorTexts(), QStringList{"File " + appDir + " not open"});
    }

    void settingsRoundTrip()
    {
        Scratch dir;
        const QString in = dir.write("cap.iq", randomBytes(16));
        QRect geometry;
        {
            MainWindow w(nullptr, {});
            w.setFileName(in);
            w.lineEditSeek->setText("12");
            w.show();
            // Taken while the window is shown and before close(), so it is the geometry that
            // closeEvent has to store.
            geometry = w.geometry();
            w.close(); // closeEvent writes the settings
        }
        QSettings s = storedSettings();
        QCOMPARE(s.value("Path/RecentFile").toString(), in);
        QCOMPARE(s.value("Path/RecentFilePath").toString(), dir.path(""));
        QCOMPARE(s.value("LastParam/Seek").toString(), QStringLiteral("12"));
        QCOMPARE(s.value("Window/Geometry").toRect(), geometry);
        QVERIFY(s.contains("Window/State"));
        QVERIFY(!s.contains("Params/BlockSize")); // read, never written

        // No file is set on this window, so its name, title, Seek and geometry can come from the
        // settings alone.
        MainWindow again(nullptr, {});
        QCOMPARE(again.lineEditFileName->text(), in);
        QCOMPARE(again.windowTitle(), QStringLiteral("cap.iq - qxMirror"));
        QCOMPARE(again.lineEditSeek->text(), QStringLiteral("12"));
        QCOMPARE(again.geometry(), geometry);
    }

    // The first window types a path without starting and must store the accepted file a.iq; the
    // second types the same path, presses Start and must store b.iq. Setting the text of the field
    // alone therefore must not touch the remembered name.
    void typedPathIsRememberedOnlyAfterStart()
    {
        Scratch dir;
        const QString accepted = dir.write("a.iq", randomBytes(8));
        const QString typed = dir.write("b.iq", randomBytes(8));
        {
            MainWindow w(nullptr, {});
            w.setFileName(accepted);
            w.lineEditFileName->setText(typed);
            QCOMPARE(w.windowTitle(), QStringLiteral("a.iq - qxMirror")); // typing runs nothing
            w.close();
        }
        QCOMPARE(storedSettings().value("Path/RecentFile").toString(), accepted);
        {
            MainWindow w(nullptr, {});
            ToolHarness h(&w);
            w.lineEditFileName->setText(typed);
            h.pressStart();
            w.close();
        }
        QCOMPARE(storedSettings().value("Path/RecentFile").toString(), typed);
    }

    void rememberedFileDeleted()
    {
        Scratch dir;
        const QString gone = dir.path("gone.iq");
        {
            QSettings s = storedSettings();
            s.setValue("Path/RecentFile", gone);
            s.setValue("LastParam/Seek", "44");
        }
        MainWindow w(nullptr, {});
        // The lost name is still put into the field, but it does not count as an accepted file, so
        // the title stays bare. Seek is empty, neither the stored 44 nor the 0 of a first start.
        QCOMPARE(w.lineEditFileName->text(), gone);
        QCOMPARE(w.windowTitle(), QStringLiteral("qxMirror"));
        QCOMPARE(w.lineEditSeek->text(), QString()); // recent-file keys not read
    }

    // The preset goes by the part after the last dot, with case significant, and not by content or
    // size: a.tar.wav gets 44, a wav of 10 bytes gets 44 though that lies past its end, and a.WAV
    // or a file named just wav gets nothing.
    void headerPresets_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("seek");
        QTest::newRow("wav") << "a.wav" << 100 << "44";
        QTest::newRow("short wav still 44") << "s.wav" << 10 << "44";
        QTest::newRow("tar.wav") << "a.tar.wav" << 100 << "44";
        QTest::newRow("sgn") << "b.sgn" << 100 << "8";
        QTest::newRow("WAV: no preset") << "a.WAV" << 100 << "untouched";
        QTest::newRow("Wav: no preset") << "a.Wav" << 100 << "untouched";
        QTest::newRow("file named wav") << "wav" << 100 << "untouched";
        QTest::newRow("iq") << "x.iq" << 100 << "untouched";
    }

    void headerPresets()
    {
        QFETCH(QString, name);
        QFETCH(int, size);
        QFETCH(QString, seek);
        Scratch dir;
        const QString path = dir.write(name, randomBytes(size));
        MainWindow w(nullptr, {});
        // A text that no preset could produce, so a row expecting it proves that Seek was not
        // written at all.
        w.lineEditSeek->setText("untouched");
        w.setFileName(path);
        QCOMPARE(w.lineEditSeek->text(), seek);
        QCOMPARE(w.windowTitle(), name + " - qxMirror");
        QCOMPARE(w.lineEditFileName->text(), path);
    }

    // A path that does not exist and an empty one must both leave the title and the field as they
    // were, so a failed call cannot leave the two naming different files.
    void missingNamesAreIgnored()
    {
        Scratch dir;
        MainWindow w(nullptr, {});
        const QString title = w.windowTitle();
        const QString field = w.lineEditFileName->text();
        w.setFileName(dir.path("nosuch.iq"));
        w.setFileName(QString());
        QCOMPARE(w.windowTitle(), title);
        QCOMPARE(w.lineEditFileName->text(), field);
    }

    void openDialog()
    {
        Scratch dir;
        const QString path = dir.write("picked.iq", randomBytes(8));
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        const QString before = w.lineEditFileName->text();
        // The answer has to be set before the click that opens the dialog, since the test gets no
        // turn while the dialog is open. The empty string plays the cancelled dialog.
        h.answerFileDialog(QString()); // cancelled: nothing changes
        w.toolButtonOpen->click();
        QCOMPARE(w.lineEditFileName->text(), before);
        h.answerFileDialog(path);
        w.actionFileOpen->trigger();
        QCOMPARE(w.lineEditFileName->text(), path);
        QCOMPARE(w.actionFileOpen->shortcut(), QKeySequence("Ctrl+O"));
    }

    // A, B and C stand for files that do not exist yet when the rows are built; drops() puts the
    // real paths in their place. The last URL that is not empty decides, so an ftp URL after a
    // file yields nothing instead of falling back to the file.
    void drops_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("accepted"); // file name, or empty for none
        QTest::newRow("three files: the last") << QList<QUrl>{QUrl("file:A"), QUrl("file:B"), QUrl("file:C")}
                                               << QString() << "c.iq";
        // The loop ends with i = 1999, which adds A, and C is appended once after it. Taking any
        // entry but the last of the 2001 would therefore give a different file.
        QList<QUrl> many;
        for (int i = 0; i < 2000; ++i)
            many << QUrl(i % 2 ? "file:A" : "file:B");
        QTest::newRow("many files: the last") << (many << QUrl("file:C")) << QString() << "c.iq";
        QTest::newRow("empty urls around a file") << QList<QUrl>{QUrl(), QUrl("file:C"), QUrl()} << QString() << "c.iq";
        QTest::newRow("other scheme last: nothing") << QList<QUrl>{QUrl("file:C"), QUrl("ftp://example.invalid/c.iq")}
                                                   << QString() << "";
        QTest::newRow("FILE scheme") << QList<QUrl>{QUrl("FILE:C")} << QString() << "c.iq";
        QTest::newRow("other scheme ignored") << QList<QUrl>{QUrl("http://example.invalid/c.iq")} << QString()
                                              << "";
        QTest::newRow("empty urls ignored") << QList<QUrl>{QUrl(), QUrl()} << QString() << "";
        QTest::newRow("text path") << QList<QUrl>{} << "C" << "c.iq";
        // In text, what follows the last line feed is the name. After "C\n" that is empty, so
        // nothing is accepted, while "A\nC" ends in C.
        QTest::newRow("text with line feed: nothing") << QList<QUrl>{} << "C\n" << "";
        QTest::newRow("two text lines: the last") << QList<QUrl>{} << "A\nC" << "c.iq";
    }

    void drops()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QString, text);
        QFETCH(QString, accepted);
        Scratch dir;
        const QString a = dir.write("a.iq", "1234"), b = dir.write("b.iq", "1234"), c = dir.write("c.iq", "1234");
        // Replaces whole lines that are exactly A, B or C and keeps all others, line feeds
        // included: "A\nC" becomes the path of a.iq, a line feed and the path of c.iq.
        auto resolve = [&](const QString &s) {
            QStringList parts = s.split('\n');
            for (QString &p : parts)
                p = p == "A" ? a : p == "B" ? b : p == "C" ? c : p;
            return parts.join('\n');
        };
        QList<QUrl> real;
        for (const QUrl &u : urls)
            real << (u.scheme().compare("file", Qt::CaseInsensitive) == 0
                         ? QUrl(u.scheme() + "://" + resolve(u.path()))
                         : u);
        MainWindow w(nullptr, {});
        const QString before = w.lineEditFileName->text();
        auto *data = new QMimeData;
        // Either URLs or text is set, not both, so each row tests one way into the window. A row
        // without URLs is a text row.
        if (!real.isEmpty())
            data->setUrls(real);
        else
            data->setText(resolve(text));
        dragAndDrop(&w, data);
        delete data;
        // An empty name in the row means the drop was refused, and the field must still hold what
        // it held before.
        QCOMPARE(w.lineEditFileName->text(), accepted.isEmpty() ? before : dir.path(accepted));
    }

    // Drops that name nothing usable change nothing and show nothing.
    void dropsWithoutNames_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("bytes");
        // A null format makes the test set no data at all, which differs from the rows below that
        // offer a format with empty content.
        QTest::newRow("no data at all") << QString() << QByteArray();
        QTest::newRow("only an image") << "image/png" << QByteArray("\x89PNG\r\n");
        QTest::newRow("empty text") << "text/plain" << QByteArray();
        QTest::newRow("line feeds only") << "text/plain" << QByteArray("\n\n\n");
        QTest::newRow("empty uri list") << "text/uri-list" << QByteArray();
        QTest::newRow("uri list of blanks and comments") << "text/uri-list" << QByteArray("# comment\r\n \r\n");
        QTest::newRow("file URL without a path") << "text/uri-list" << QByteArray("file:\r\n");
        // The length is given because the bytes contain a zero, at which a plain C string would
        // end after two bytes.
        QTest::newRow("text that is no UTF-8") << "text/plain" << QByteArray("\xff\xfe\x00\x01", 4);
        // 1 << 20 makes a text of 1048576 characters without a line feed, so all of it would be
        // the name. It must be turned down without a box like the short ones.
        QTest::newRow("long text") << "text/plain" << QByteArray(1 << 20, 'x');
    }

    void dropsWithoutNames()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, bytes);
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        const QString field = w.lineEditFileName->text();
        const QString title = w.windowTitle();
        QMimeData data;
        if (!format.isEmpty())
            data.setData(format, bytes);
        dragAndDrop(&w, &data);
        QCOMPARE(w.lineEditFileName->text(), field);
        QCOMPARE(w.windowTitle(), title);
        QVERIFY(h.boxes.isEmpty());
    }

    void dragEnterAcceptsTextAndUris_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("text/plain") << "text/plain" << true;
        QTest::newRow("text/uri-list") << "text/uri-list" << true;
        QTest::newRow("image/png") << "image/png" << false;
    }

    // Sends the event straight to the window, without a drag, so the answer belongs to the handler
    // for drag enter alone.
    void dragEnterAcceptsTextAndUris()
    {
        QFETCH(QString, format);
        QFETCH(bool, accepted);
        MainWindow w(nullptr, {});
        QMimeData data;
        data.setData(format, "x");
        QDragEnterEvent event(QPoint(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Cleared first, so that an accepted event can only be the window's doing.
        event.setAccepted(false);
        // Besides keeping the message out of the log, this makes the test fail if the message does
        // not come, so the window must report the format for refused drags too.
        QTest::ignoreMessage(QtDebugMsg, qPrintable("mimeData: " + format));
        QCoreApplication::sendEvent(&w, &event);
        QCOMPARE(event.isAccepted(), accepted);
    }

    void commandLine()
    {
        Scratch dir;
        const QString in = dir.write("cmd.iq", randomBytes(8));
        const QString cwd = QDir::currentPath();
        // A relative name on the command line is taken from the current folder, which is why it is
        // changed around the constructor. The field must show the full path.
        QDir::setCurrent(dir.path(""));
        MainWindow w(nullptr, {"qxMirror", "cmd.iq", "ignored-second"});
        // The current folder belongs to the whole process, so it is restored before the
        // comparisons, which leave the function when they fail.
        QDir::setCurrent(cwd);
        QCOMPARE(w.lineEditFileName->text(), in);
        QCOMPARE(w.windowTitle(), QStringLiteral("cmd.iq - qxMirror"));
    }

    // Runs the real program with a missing file and expects a normal exit with code 0 within 20
    // seconds.
    void commandLineMissingFileEndsAtOnce()
    {
        const QString program = QCoreApplication::applicationDirPath() + "/qxMirror";
        if (!QFile::exists(program))
            QSKIP("program not built beside the test");
        Scratch home;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The scratch folder becomes the program's data folder. It starts empty and must be empty
        // at the end, so a run that ends at once has stored no settings there either.
        env.insert("XDG_DATA_HOME", home.path(""));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(program, {home.path("nosuch.iq")});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(QDir(home.path("")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }

    void about()
    {
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        w.actionAbout->trigger();
        QCOMPARE(h.boxes.size(), 1);
        QCOMPARE(h.boxes[0].title, QStringLiteral("qxMirror"));
        // The date has the shape of __DATE__, which pads a one-digit day with a blank: day 5 is a
        // blank and a 5, and [ 123][0-9] matches that as well as 15. The architecture is escaped
        // so it is matched as literal text.
        const QRegularExpression form("^qxMirror - invertation IQ data<br>Version of "
                                      "[A-Z][a-z]{2} [ 123][0-9] [0-9]{4}, "
                                      + QRegularExpression::escape(QSysInfo::buildCpuArchitecture()) + "$");
        QVERIFY2(form.match(h.boxes[0].text).hasMatch(), qPrintable(h.boxes[0].text));
    }

    void commonChecks_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "" << "Set file name";
        QTest::newRow("missing, as typed") << "nosuch.iq" << "File nosuch.iq not found";
        // The two blanks in the message are the one of the message itself and the one typed: the
        // name is neither trimmed when looked up nor when shown.
        QTest::newRow("blanks kept") << " nosuch.iq" << "File  nosuch.iq not found";
        QTest::newRow("folder") << "FOLDER" << "File FOLDER not open";
    }

    void commonChecks()
    {
        QFETCH(QString, field);
        QFETCH(QString, message);
        Scratch dir;
        QDir().mkpath(dir.path("sub"));
        // FOLDER is replaced in both texts, since the scratch path is not known when the rows are
        // built. A folder exists, so it passes the check for a missing file and fails at the next
        // one.
        field.replace("FOLDER", dir.path("sub"));
        message.replace("FOLDER", dir.path("sub"));
        MainWindow w(nullptr, {});
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        ToolHarness h(&w);
        w.lineEditFileName->setText(field);
        // Puts the focus elsewhere first, so that finding it in the file field later shows that
        // the window moved it there.
        w.startPushButton->setFocus();
        h.pressStart();
        QCOMPARE(h.errorTexts(), QStringList{message});
        QCOMPARE(h.boxes[0].icon, int(QMessageBox::Critical));
        QVERIFY(h.statuses.isEmpty());
        if (field.isEmpty())
            QTRY_COMPARE(w.focusWidget(), static_cast<QWidget *>(w.lineEditFileName));
    }

    void outputThatIsTheInputIsRefused_data()
    {
        QTest::addColumn<bool>("symbolic");
        QTest::newRow("symbolic link") << true;
        QTest::newRow("hard link") << false;
    }

    // The output is named inv_ plus the input's name in the same folder, so a link of that name
    // leads the job to its own input. A hard link has a path of its own with nothing to resolve,
    // so comparing names or link targets would not find it.
    void outputThatIsTheInputIsRefused()
    {
        QFETCH(bool, symbolic);
        Scratch dir;
        const QByteArray data = randomBytes(64, 3);
        const QString in = dir.write("x.iq", data);
        const QString out = dir.path("inv_x.iq");
        if (symbolic)
            QVERIFY(QFile::link(in, out));
        else
            QCOMPARE(::link(QFile::encodeName(in).constData(), QFile::encodeName(out).constData()), 0);
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        w.lineEditFileName->setText(in);
        h.pressStart();
        QCOMPARE(h.errorTexts(), QStringList{"Output file " + out + " is the input file"});
        QVERIFY(h.statuses.isEmpty());
        // Opening the output for writing would already have emptied the input, so the refusal has
        // to come before that, and the bytes must be unchanged.
        QCOMPARE(Scratch::read(in), data);
    }

    void outputNotCreated()
    {
        Scratch dir;
        const QString in = dir.write("x.iq", randomBytes(64));
        QDir().mkpath(dir.path("inv_x.iq")); // a folder where the output would go
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        w.lineEditFileName->setText(in);
        h.pressStart();
        QCOMPARE(h.errorTexts(), QStringList{"File " + dir.path("inv_x.iq") + " not created"});
        QVERIFY(h.statuses.isEmpty());
        // Nothing ran: the next Start is not taken for a stop.
        QDir().rmdir(dir.path("inv_x.iq"));
        h.clear();
        h.pressStart();
        QCOMPARE(h.lastStatus(), QStringLiteral("Completed"));
    }

    void diskFullIsReportedNotCompleted()
    {
        Scratch dir;
        const QByteArray data = randomBytes(3 * kDefaultBlockSize, 4);
        const QString in = dir.write("full.iq", data);
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        w.lineEditFileName->setText(in);
        w.lineEditSeek->setText("0");
        {
            // A file-size limit stands in for a full disk: writes past it fail.
            FileSizeLimit limit(kDefaultBlockSize + 4096);
            QVERIFY(limit.isSet());
            h.pressStart();
        }
        const QString out = dir.path("inv_full.iq");
        QCOMPARE(h.errorTexts(), QStringList{"File " + out + " not written"});
        QCOMPARE(h.lastStatus(), QStringLiteral("Failed"));
        QVERIFY(!h.statuses.contains("Completed"));
        QVERIFY(!h.statuses.contains("block: 1")); // the job stopped at the failed block
        // A failed job leaves no output, and no temporary file.
        QCOMPARE(QDir(dir.path("")).entryList(QDir::Files | QDir::Hidden), QStringList{"full.iq"});
        QCOMPARE(Scratch::read(in), data);
        // The window is idle again: a new Start runs a job.
        h.clear();
        h.pressStart();
        QCOMPARE(h.lastStatus(), QStringLiteral("Completed"));
        QCOMPARE(QFileInfo(out).size(), qint64(data.size()));
    }

    // An input cut short under the job fails it, wherever the cut falls: a
    // read that comes up short, or (at a block's end) a loop that ends early
    // on atEnd(). The job leaves no output.
    void inputCutShort_data()
    {
        // The input is three blocks and 100 bytes, four reads in all. cutAfter is the status at
        // which the file is shortened, and blocksKept counts the block statuses expected before
        // "Failed".
        QTest::addColumn<qint64>("cutTo");
        QTest::addColumn<QString>("cutAfter");
        QTest::addColumn<int>("blocksKept");
        // Three bytes remain past block 0, so the next read comes up short.
        QTest::newRow("inside the next block") << qint64(kDefaultBlockSize + 3) << "block: 0" << 1;
        QTest::newRow("at the end of a block") << qint64(2 * kDefaultBlockSize) << "block: 1" << 2;
        QTest::newRow("at the end of the block just read") << qint64(kDefaultBlockSize) << "block: 0" << 1;
        QTest::newRow("to nothing") << qint64(0) << "block: 0" << 1;
        // After block 2 the 100 bytes at the end are cut off. Three full blocks were read and the
        // file ends exactly there, yet the job must notice that the bytes it began with are
        // missing.
        QTest::newRow("during the last block") << qint64(3 * kDefaultBlockSize) << "block: 2" << 3;
    }

    void inputCutShort()
    {
        QFETCH(qint64, cutTo);
        QFETCH(QString, cutAfter);
        QFETCH(int, blocksKept);
        Scratch dir;
        const QByteArray data = randomBytes(3 * kDefaultBlockSize + 100, 6);
        const QString in = dir.write("cut.iq", data);
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        w.lineEditFileName->setText(in);
        w.lineEditSeek->setText("0");
        h.allowInputChanges();
        // Runs inside pressStart, between the status of one block and the read of the next, so the
        // cut falls at the same point in each run.
        h.onStatus(cutAfter, [&] { QVERIFY(QFile::resize(in, cutTo)); });
        h.pressStart();
        QCOMPARE(h.errorTexts(), QStringList{"File " + in + " not read"});
        QCOMPARE(h.statuses, blockStatuses(blocksKept, "Failed"));
        QCOMPARE(QDir(dir.path("")).entryList(QDir::Files | QDir::Hidden), QStringList{"cut.iq"});
    }

    // A file that grows under the job is no failure: the job reads on to its end.
    void inputGrowingIsReadToItsEnd()
    {
        Scratch dir;
        const QByteArray data = randomBytes(2 * kDefaultBlockSize, 8);
        const QString in = dir.write("grow.iq", data);
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        w.lineEditFileName->setText(in);
        w.lineEditSeek->setText("0");
        h.allowInputChanges();
        // Four bytes are added to an input of exactly two blocks, so a third block of 4 bytes
        // follows: three block statuses, and an output 4 bytes longer than the input was at the
        // start.
        h.onStatus("block: 0", [&] {
            QFile f(in);
            QVERIFY(f.open(QIODevice::Append) && f.write(QByteArray(4, '\x01')) == 4);
        });
        h.pressStart();
        QCOMPARE(h.statuses, blockStatuses(3));
        QCOMPARE(QFileInfo(dir.path("inv_grow.iq")).size(), qint64(2 * kDefaultBlockSize + 4));
    }

    // Two windows writing one output name at once: each job writes a file of
    // its own, and the name ends up holding one whole output, that of the job
    // that ended last; no temporary file is left.
    void twoJobsOnOneOutput()
    {
        Scratch dir;
        const QByteArray data = randomBytes(4 * kDefaultBlockSize, 5);
        const QString in = dir.write("two.iq", data);
        const QString out = dir.path("inv_two.iq");
        // The reference for the comparison at the end. The output is then removed, so that what is
        // found later under that name comes from the two jobs below.
        QByteArray whole; // what the first window's job writes alone
        {
            MainWindow w(nullptr, {});
            ToolHarness h(&w);
            w.lineEditFileName->setText(in);
            w.lineEditSeek->setText("0");
            h.pressStart();
            whole = Scratch::read(out);
            QVERIFY(QFile::remove(out));
        }
        // Many small blocks keep the first job writing while the second one
        // runs from start to end inside it.
        storeSetting("qxMirror", "Params/BlockSize", 64);
        MainWindow first(nullptr, {});
        clearSettings("qxMirror");
        MainWindow second(nullptr, {});
        ToolHarness h1(&first);
        ToolHarness h2(&second);
        first.lineEditFileName->setText(in);
        first.lineEditSeek->setText("0");
        second.lineEditFileName->setText(in);
        // A different Seek makes the second output differ from the first one's, so the comparison
        // below can tell whose bytes hold the name.
        second.lineEditSeek->setText("4"); // another output under the same name
        // The second job runs from start to end inside the first one's status, so the first ends
        // last and its output has to win.
        h1.onStatus("block: 0", [&] { h2.pressStart(); });
        h1.pressStart();
        QCOMPARE(h2.lastStatus(), QStringLiteral("Completed"));
        QCOMPARE(h1.lastStatus(), QStringLiteral("Completed"));
        QVERIFY(Scratch::read(out) == whole);
        QCOMPARE(QDir(dir.path("")).entryList(QDir::Files | QDir::Hidden), (QStringList{"inv_two.iq", "two.iq"}));
    }

    // A job killed with its process leaves its temporary file, hidden and
    // named as one, and an earlier file of the output's name as it was.
    void killedJobLeavesOnlyATemporaryFile()
    {
        Scratch dir;
        // 2 << 30 is 2147483648 bytes. That much input keeps the child busy until the kill, and
        // the sparse file takes hardly any room itself.
        const QString in = dir.writeSparse("big.iq", qint64(2) << 30);
        const QString out = dir.write("inv_big.iq", "earlier output");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QX_KILLED_JOB_INPUT", in);
        child.setProcessEnvironment(env);
        // Starts this same test program again; the variable sends it into the branch in
        // initTestCase().
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForStarted());
        const QRegularExpression temporary("^\\.inv_big\\.iq\\.[A-Za-z0-9]{6}\\.tmp$");
        const auto temporaryFiles = [&] {
            return QDir(dir.path("")).entryList(QDir::Files | QDir::Hidden).filter(temporary);
        };
        // Waits up to 30 seconds until there is one temporary file with bytes in it, so the kill
        // strikes while the output is being written and not before it exists.
        QVERIFY(QTest::qWaitFor([&] {
            const QStringList found = temporaryFiles();
            return found.size() == 1 && QFileInfo(dir.path(found.first())).size() > 0;
        }, 30000));
        ::kill(pid_t(child.processId()), SIGKILL);
        // SIGKILL cannot be caught, so the child gets no chance to tidy up. It must be gone before
        // the folder is listed.
        QVERIFY(child.waitForFinished());
        // The input, the earlier output and the temporary file.
        QCOMPARE(QDir(dir.path("")).entryList(QDir::Files | QDir::Hidden).size(), 3);
        QCOMPARE(temporaryFiles().size(), 1);
        QCOMPARE(Scratch::read(out), QByteArray("earlier output"));
    }

    // Closing the window during a job saves the settings and hides the
    // window; the job runs on to its end and writes its whole output.
    void closingDuringAJob()
    {
        Scratch dir;
        const QByteArray data = randomBytes(kDefaultBlockSize, 13);
        const QString in = dir.write("close.iq", data);
        storeSetting("qxMirror", "Params/BlockSize", 4096);
        MainWindow w(nullptr, {});
        clearSettings("qxMirror");
        ToolHarness h(&w);
        w.show();
        w.lineEditFileName->setText(in);
        w.lineEditSeek->setText("0");
        h.onStatus("block: 0", [&] { w.close(); });
        h.pressStart();
        QVERIFY(!w.isVisible());
        // The input has kDefaultBlockSize bytes, and 256 blocks of 4096 bytes make 1048576, so all
        // of it was worked through after the window had closed.
        QCOMPARE(h.statuses, blockStatuses(256));
        QCOMPARE(QFileInfo(dir.path("inv_close.iq")).size(), qint64(data.size()));
        QCOMPARE(storedSettings().value("Path/RecentFile").toString(), in);
    }

    // A double-click on Start starts the job once: its second press does not
    // stop it, and the job runs to its end.
    void doubleClickDoesNotStop()
    {
        Scratch dir;
        const QByteArray data = randomBytes(kDefaultBlockSize, 12);
        const QString in = dir.write("dbl.iq", data);
        storeSetting("qxMirror", "Params/BlockSize", 256); // a job of many blocks
        MainWindow w(nullptr, {});
        clearSettings("qxMirror");
        ToolHarness h(&w);
        w.lineEditFileName->setText(in);
        w.lineEditSeek->setText("0");
        // However long the job takes to show its first block, the click is
        // within the interval.
        const int interval = QApplication::doubleClickInterval();
        // 600000 milliseconds are ten minutes. The interval holds for the whole application, so it
        // is put back before the comparisons, which could leave the function early.
        QApplication::setDoubleClickInterval(600000);
        h.onStatus("block: 0", [&] { QTest::mouseDClick(w.startPushButton, Qt::LeftButton); });
        h.pressStart();
        QApplication::setDoubleClickInterval(interval);
        // 1048576 bytes in blocks of 256 give 4096 statuses and one "Completed"; a press taken as
        // a stop would have cut the list short.
        QCOMPARE(h.statuses, blockStatuses(4096));
        QCOMPARE(QFileInfo(dir.path("inv_dbl.iq")).size(), qint64(data.size()));
    }

    // Only a regular file is an input: a pipe, a device, or a link to one,
    // is refused before anything is made, and nothing waits for a writer.
    void inputsThatAreNoFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("pipe") << "pipe";
        QTest::newRow("endless device") << "/dev/zero";
        QTest::newRow("link to a device") << "link";
    }

    void inputsThatAreNoFiles()
    {
        QFETCH(QString, kind);
        Scratch dir;
        // The device row uses its kind directly as the path; the other two rows replace it with a
        // path in the scratch folder.
        QString in = kind;
        if (kind == "pipe") {
            in = dir.path("fifo.iq");
            QCOMPARE(::mkfifo(QFile::encodeName(in).constData(), 0600), 0);
        } else if (kind == "link") {
            in = dir.path("random.iq");
            QVERIFY(QFile::link("/dev/urandom", in));
        }
        // Opening a pipe to read can wait until a writer comes. After two seconds the releaser
        // plays that writer, so a window that does wait fails the test instead of hanging it.
        const PipeReleaser releaser(in, std::chrono::seconds(2));
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        w.lineEditFileName->setText(in);
        w.lineEditSeek->setText("0");
        h.pressStart();
        QCOMPARE(h.errorTexts(), QStringList{"File " + in + " not open"});
        QVERIFY(h.statuses.isEmpty());
        // QDir::System is needed for pipes and devices to be listed. One entry is the pipe or link
        // itself; for the device path the folder stays empty. Anything more would be an output or
        // a temporary file.
        QCOMPARE(QDir(dir.path("")).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), kind == "/dev/zero" ? 0 : 1);
    }

    // Blocks that do not fit in memory end the job with a box that says so,
    // "Failed", and no output; the window goes on as before, and its
    // settings are saved when it closes.
    void blocksBeyondMemory()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer needs an address space without limit");
#endif
        Scratch dir;
        const QString in = dir.write("big.iq", randomBytes(4096, 5));
        const QString out = dir.write("inv_big.iq", "earlier output");
        // This is 2^30 - 4 bytes, just under 1 GiB, while the limit below is 512 << 20 = 536870912
        // bytes, about half of it. The block cannot be allocated under the limit, however small
        // the input is.
        const int block = 1073741820;
        storeSetting("qxMirror", "Params/BlockSize", block);
        {
            MainWindow w(nullptr, {});
            ToolHarness h(&w);
            w.lineEditFileName->setText(in);
            w.lineEditSeek->setText("8");
            {
                // The limit covers the job alone and is lifted before the results are read and the
                // job is run again.
                const AddressSpaceLimit limit(qint64(512) << 20);
                QVERIFY(limit.isSet());
                h.pressStart();
            }
            QCOMPARE(h.errorTexts(), QStringList{QStringLiteral("Not enough memory for blocks of %1 bytes").arg(block)});
            QCOMPARE(h.lastStatus(), QStringLiteral("Failed"));
            QCOMPARE(Scratch::read(out), QByteArray("earlier output"));
            // The input and the earlier output, with no temporary file beside them.
            QCOMPARE(QDir(dir.path("")).entryList(QDir::Files | QDir::Hidden).size(), 2);
            // Without the limit the same job runs.
            h.clear();
            h.pressStart();
            QCOMPARE(h.lastStatus(), QStringLiteral("Completed"));
            w.close();
        }
        // Seek was typed before the failed job, and its being stored shows that the window still
        // saved its settings afterwards.
        QCOMPARE(storedSettings().value("LastParam/Seek").toString(), QStringLiteral("8"));
        clearSettings("qxMirror");
    }

    // An output's room is set aside as it grows, a few blocks ahead of its
    // bytes and never for its whole size at once (on tmpfs, where it gains
    // nothing, not at all): at the job's first status the output takes
    // little more than its bytes, and after a stop nothing beyond them.
    void outputRoomFollowsItsBytes_data()
    {
        QTest::addColumn<QString>("parent");
        QTest::newRow("disk") << QDir::tempPath();
        QTest::newRow("tmpfs") << QStringLiteral("/dev/shm");
    }

    void outputRoomFollowsItsBytes()
    {
        QFETCH(QString, parent);
        // Skips the tmpfs row where /dev/shm is something else, since it would then only repeat
        // the disk row.
        if (!isOnTmpfs(parent) && parent == QLatin1String("/dev/shm"))
            QSKIP("no tmpfs at /dev/shm");
        Scratch dir(parent);
        QVERIFY(dir.isValid());
        const qint64 size = qint64(1) << 30;
        const QString in = dir.writeSparse("room.iq", size);
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        w.lineEditFileName->setText(in);
        w.lineEditSeek->setText("0");
        // Stays -1 if the callback does not find exactly one temporary file, and the check below
        // then fails instead of passing on a size that was not measured.
        qint64 atFirstStatus = -1;
        h.onStatus("block: 0", [&] {
            const QStringList temporary = QDir(dir.path("")).entryList({".inv_room.iq.*.tmp"}, QDir::Files | QDir::Hidden);
            if (temporary.size() == 1)
                atFirstStatus = allocatedBytes(dir.path(temporary.first()));
        });
        // The press at the first status is the stop, so the job ends after one block and its
        // output keeps that block.
        h.pressStartOnStatus("block: 0");
        h.pressStart();
        QCOMPARE(h.statuses, blockStatuses(1));
        // A quarter of 1 GiB is 268435456 bytes. That leaves space for a few blocks set aside in
        // advance, but not for the whole output at once.
        QVERIFY2(atFirstStatus >= 0 && atFirstStatus <= size / 4, qPrintable(QString::number(atFirstStatus)));
        const QString out = dir.path("inv_room.iq");
        QCOMPARE(QFileInfo(out).size(), qint64(kDefaultBlockSize));
        // After the stop the file holds one block of bytes. The margin of a second block allows
        // for rounding by the file system but not for a reserve left behind.
        QVERIFY2(allocatedBytes(out) <= 2 * kDefaultBlockSize, qPrintable(QString::number(allocatedBytes(out))));
    }

    void pressAfterStopRequestIsIgnored()
    {
        Scratch dir;
        const QByteArray data = randomBytes(3 * kDefaultBlockSize, 2);
        const QString in = dir.write("n.iq", data);
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        w.lineEditFileName->setText(in);
        w.lineEditSeek->setText("0");
        // Two presses at the same status: if the second were taken as a new Start, or cleared the
        // request to stop, there would be more than one block status or a longer output.
        h.pressStartOnStatus("block: 0", 2); // stop, then a press before the loop has ended
        h.pressStart();
        QCOMPARE(h.statuses, (QStringList{"block: 0", "Completed"}));
        QCOMPARE(QFileInfo(dir.path("inv_n.iq")).size(), qint64(kDefaultBlockSize));
    }
};

// The class uses Q_OBJECT inside a source file, so the moc output has to be included after it for
// its meta-object code to be built.
QX_TEST_MAIN(TestFrame)
#include "tst_frame.moc"
