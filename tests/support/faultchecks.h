// Faults every program must survive without losing data or calling a failed
// job a success, checked through the program's own window:
//
//   checkJobFault<Window>(job)   (rows: addJobFaultRows())
//     an output path taken by a folder, an output in a folder that is missing
//     (a dangling link), a folder the program makes taken by a file, a disk
//     that fills during the job, and an input cut short during the job.
//     Each ends with exactly one error box and never with the end message,
//     and leaves no output: where files of the outputs' names were there
//     before, they stay as they were; nothing else is left, temporary files
//     included. (That inputs keep their bytes is checked by the harness at
//     every Start press.)
//
//   checkSettingsFault<Window>(settingsName)   (rows: addSettingsFaultRows())
//     a corrupt settings file, a settings file that is a folder, and a
//     settings folder that is a file: the window starts, shows, closes and
//     runs its checks without a message; when nothing can be read the
//     defaults apply.
//
//   checkSeekBeyond4GiB<Window>(job)
//     an IQ job whose Seek lies beyond 4 GiB in a sparse input writes what
//     the same job writes from a small file holding only the bytes after it.
#pragma once

#include "toolharness.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMap>
#include <QtTest>

#include <csignal>
#include <functional>
#include <memory>
#include <utility>

#include <sys/resource.h>

// One job of a program as the fault checks run it.
struct FaultJob {
    // The inputs, made in a scratch folder: name and bytes.
    QList<QPair<QString, QByteArray>> inputs;
    // Text fields set in order before Start (object name, text); a text that
    // equals an input's name stands for that input's path.
    QList<QPair<const char *, QString>> fields;
    // The input cut short, the status after which it happens, and its new size.
    QString shrunkInput;
    QString shrinkStatus = QStringLiteral("block: 0");
    qint64 shrinkTo = 0;
    // The file-size limit that stands in for a full disk; 0: half the largest output.
    qint64 diskLimit = 0;
    // The error texts when an output or its folder cannot be made; empty for
    // a program whose child process makes the output and tells why it failed
    // in a message that names the path.
    QString notCreated = QStringLiteral("File %1 not created");
    QString folderNotCreated = QStringLiteral("Folder %1 not created");
    QString notWritten = QStringLiteral("File %1 not written");
};

// A job on one input of `size` random bytes named `name`, shown in the file
// field `fileField`, with the other fields; the input is cut to `shrinkTo`
// bytes after the status "block: 0".
inline FaultJob singleInputJob(const QString &name, int size, qint64 shrinkTo, const char *fileField,
                               const QList<QPair<const char *, QString>> &fields = {})
{
    FaultJob job;
    job.inputs = {{name, randomBytes(size, 31)}};
    job.fields = QList<QPair<const char *, QString>>{{fileField, name}} + fields;
    job.shrunkInput = name;
    job.shrinkTo = shrinkTo;
    return job;
}

// A file-size limit for this process and the children it starts, with
// SIGXFSZ ignored so that writes past it fail instead of ending the process;
// both are restored when it goes.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = rlim_t(bytes);
        ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    bool isSet() const { return ok_; }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
    bool ok_ = false;
};

namespace faultdetail {

// Every file below the folder but the inputs, by relative path.
inline QMap<QString, QByteArray> outputsIn(const QString &folder, const QStringList &inputs)
{
    QMap<QString, QByteArray> found;
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = root.relativeFilePath(path);
        if (!inputs.contains(name))
            found.insert(name, Scratch::read(path));
    }
    return found;
}

struct Run {
    QStringList statuses;
    QStringList errors;
    QMap<QString, QByteArray> outputs;
    QString inputChange;
};

// Writes the inputs into dir, prepares the folder, runs the job in a fresh
// window (with the limit, if any, while Start is pressed) and waits for its end.
template <class Window>
Run runOnce(const FaultJob &job, const Scratch &dir, const std::function<void(ToolHarness &)> &prepare,
            qint64 diskLimit = 0)
{
    QStringList inputNames;
    for (const auto &input : job.inputs) {
        dir.write(input.first, input.second);
        inputNames << input.first;
    }
    Window w(nullptr, {});
    ToolHarness h(&w);
    for (const auto &field : job.fields) {
        const bool isInput = inputNames.contains(field.second);
        h.setText(field.first, isInput ? dir.path(field.second) : field.second);
    }
    if (prepare)
        prepare(h);
    {
        std::unique_ptr<FileSizeLimit> limit;
        if (diskLimit > 0) {
            limit = std::make_unique<FileSizeLimit>(diskLimit);
            if (!limit->isSet())
                qFatal("cannot set a file-size limit");
        }
        h.pressStart();
    }
    if (!h.waitForJobEnd())
        qWarning("the job did not end");
    return {h.statuses, h.errorTexts(), outputsIn(dir.path(QStringLiteral(".")), inputNames), h.changedInput()};
}

inline bool endedNormally(const QStringList &statuses)
{
    return statuses.contains(QStringLiteral("Completed")) || statuses.contains(QStringLiteral("Complite"));
}

} // namespace faultdetail

// The faults of every job; a program that makes a folder for its outputs
// adds "program's folder is a file".
inline QStringList jobFaults()
{
    return {"output is a folder", "output folder missing", "disk full", "input shrinks"};
}

// The rows of checkJobFault.
inline void addJobFaultRows(const QStringList &faults = jobFaults())
{
    QTest::addColumn<QString>("fault");
    for (const QString &fault : faults)
        QTest::newRow(qPrintable(fault)) << fault;
}

namespace faultdetail {

// Each failed run: one error box, the expected one (or, when none is given,
// one that names `path`), and no end message; the files left are those that
// were there before (`left`), as they were.
inline void checkFailed(const Run &run, const QString &expected, const QString &path,
                        const QMap<QString, QByteArray> &left)
{
    QCOMPARE(run.errors.size(), 1);
    if (expected.isEmpty())
        QVERIFY2(run.errors.first().contains(path), qPrintable(run.errors.first()));
    else
        QCOMPARE(run.errors.first(), expected);
    QVERIFY2(!endedNormally(run.statuses), qPrintable(run.statuses.join(", ")));
    QCOMPARE(run.outputs, left);
}

// Earlier files of the outputs' names, each with bytes of its own.
inline QMap<QString, QByteArray> earlierFiles(const QMap<QString, QByteArray> &reference)
{
    QMap<QString, QByteArray> earlier;
    for (const QString &output : reference.keys())
        earlier.insert(output, QByteArray("earlier ") + output.toUtf8());
    return earlier;
}

inline void placeFiles(const Scratch &dir, const QMap<QString, QByteArray> &files)
{
    for (auto it = files.begin(); it != files.end(); ++it) {
        QDir().mkpath(QFileInfo(dir.path(it.key())).path());
        dir.write(it.key(), it.value());
    }
}

// Each output's name taken, in turn, by a folder or by a link into a folder
// that is missing: nothing is made.
template <class Window>
void checkOutputInTheWay(const FaultJob &job, const QMap<QString, QByteArray> &reference, bool folder)
{
    for (const QString &output : reference.keys()) {
        Scratch dir;
        const QString path = dir.path(output);
        const Run run = runOnce<Window>(job, dir, [&](ToolHarness &) {
            QDir().mkpath(QFileInfo(path).path());
            if (folder)
                QDir().mkpath(path);
            else
                QFile::link(dir.path(QStringLiteral("missing/") + QFileInfo(output).fileName()), path);
        });
        const QString expected = job.notCreated.isEmpty() ? QString() : job.notCreated.arg(path);
        // A dangling link is a file of its own, without bytes.
        QMap<QString, QByteArray> inTheWay;
        if (!folder)
            inTheWay.insert(output, QByteArray());
        checkFailed(run, expected, path, inTheWay);
        if (QTest::currentTestFailed())
            return;
    }
}

// Each folder the program makes for its outputs taken by a file, which stays.
template <class Window>
void checkProgramFolderIsAFile(const FaultJob &job, const QMap<QString, QByteArray> &reference)
{
    QStringList folders;
    for (const QString &output : reference.keys())
        if (output.contains(QLatin1Char('/')) && !folders.contains(QFileInfo(output).path()))
            folders << QFileInfo(output).path();
    QVERIFY(!folders.isEmpty());
    for (const QString &folder : folders) {
        Scratch dir;
        const QString path = dir.path(folder);
        const Run run = runOnce<Window>(job, dir, [&](ToolHarness &) { dir.write(folder, "a file"); });
        const QString expected = job.folderNotCreated.isEmpty() ? QString() : job.folderNotCreated.arg(path);
        QCOMPARE(run.errors, QStringList{expected});
        QVERIFY(!endedNormally(run.statuses));
        QCOMPARE(Scratch::read(path), QByteArray("a file"));
    }
}

// A disk that fills before the largest output is half written: the box
// names an output that the limit cuts short, and earlier files stay.
template <class Window>
void checkDiskFull(const FaultJob &job, const QMap<QString, QByteArray> &reference)
{
    qint64 largest = 0;
    for (const QByteArray &bytes : reference)
        largest = qMax<qint64>(largest, bytes.size());
    const qint64 limit = job.diskLimit > 0 ? job.diskLimit : largest / 2;
    QVERIFY(limit > 0 && limit < largest);
    Scratch dir;
    const QMap<QString, QByteArray> earlier = earlierFiles(reference);
    const Run run = runOnce<Window>(job, dir, [&](ToolHarness &) { placeFiles(dir, earlier); }, limit);
    QString expected;
    for (auto it = reference.begin(); it != reference.end(); ++it)
        if (!job.notWritten.isEmpty() && it.value().size() > limit
            && run.errors.value(0) == job.notWritten.arg(dir.path(it.key())))
            expected = run.errors.value(0);
    QVERIFY2(job.notWritten.isEmpty() || !expected.isEmpty(), qPrintable(run.errors.join(", ")));
    checkFailed(run, expected, QString(), earlier);
    QCOMPARE(run.statuses.value(run.statuses.size() - 1), QStringLiteral("Failed"));
}

// An input cut short after a status: "File %1 not read", and earlier files stay.
template <class Window>
void checkInputShrinks(const FaultJob &job, const QMap<QString, QByteArray> &reference)
{
    Scratch dir;
    const QString input = dir.path(job.shrunkInput);
    const QMap<QString, QByteArray> earlier = earlierFiles(reference);
    const Run run = runOnce<Window>(job, dir, [&](ToolHarness &h) {
        placeFiles(dir, earlier);
        h.allowInputChanges();
        h.onStatus(job.shrinkStatus, [&] { QFile::resize(input, job.shrinkTo); });
    });
    QCOMPARE(QFileInfo(input).size(), job.shrinkTo);
    QVERIFY(!run.inputChange.isEmpty()); // the harness notices changed inputs
    checkFailed(run, QStringLiteral("File %1 not read").arg(input), input, earlier);
    QCOMPARE(run.statuses.value(run.statuses.size() - 1), QStringLiteral("Failed"));
}

} // namespace faultdetail

template <class Window>
void checkJobFault(const FaultJob &job)
{
    using namespace faultdetail;
    QFETCH(QString, fault);

    // The job without fault: its outputs are the measure.
    QMap<QString, QByteArray> reference;
    {
        Scratch dir;
        const Run run = runOnce<Window>(job, dir, nullptr);
        QVERIFY2(endedNormally(run.statuses) && run.errors.isEmpty(),
                 qPrintable(run.statuses.join(", ") + QStringLiteral(" / ") + run.errors.join(", ")));
        reference = run.outputs;
    }
    QVERIFY(!reference.isEmpty());

    if (fault == QLatin1String("output is a folder"))
        checkOutputInTheWay<Window>(job, reference, true);
    else if (fault == QLatin1String("output folder missing"))
        checkOutputInTheWay<Window>(job, reference, false);
    else if (fault == QLatin1String("program's folder is a file"))
        checkProgramFolderIsAFile<Window>(job, reference);
    else if (fault == QLatin1String("disk full"))
        checkDiskFull<Window>(job, reference);
    else if (fault == QLatin1String("input shrinks"))
        checkInputShrinks<Window>(job, reference);
    else
        QFAIL(qPrintable(QStringLiteral("unknown fault ") + fault));
}

// ------------------------------------------------------------- settings

namespace faultdetail {

// What the user sees of the settings: the window title, every text field and every list box.
inline QStringList visibleSettings(const QWidget &w)
{
    QStringList shown{w.windowTitle()};
    for (const QLineEdit *field : w.findChildren<QLineEdit *>())
        if (!field->parent()->inherits("QComboBox"))
            shown << field->objectName() + QLatin1Char('=') + field->text();
    for (const QComboBox *box : w.findChildren<QComboBox *>())
        shown << box->objectName() + QLatin1Char('=') + QString::number(box->currentIndex());
    return shown;
}

} // namespace faultdetail

inline void addSettingsFaultRows()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("corrupt file") << "corrupt file";
    QTest::newRow("file is a folder") << "file is a folder";
    QTest::newRow("folder is a file") << "folder is a file";
}

template <class Window>
void checkSettingsFault(const QString &settingsName)
{
    using namespace faultdetail;
    QFETCH(QString, fault);
    const QString folder = settingsFolder();
    const QString ini = folder + QLatin1Char('/') + settingsName + QStringLiteral(".ini");
    QDir(folder).removeRecursively();
    QStringList defaults;
    {
        Window w(nullptr, {});
        defaults = visibleSettings(w);
    }

    if (fault == QLatin1String("corrupt file")) {
        QVERIFY(QDir().mkpath(folder));
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Values of the wrong type for the shell's keys, serialised values
        // that do not decode, a cut-off line and bytes that are no text.
        file.write("[Window]\nGeometry=@Rect(1 2 x)\nState=@ByteArray(\\0\\xff\\x1\nExtra=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x3QWZ)\n"
                   "[Path]\nRecentFile=@Variant(\\0\\0\\0\\n\\xff\\xff\\xff\\xfe)\nRecentFilePath=@Rect(\n"
                   "[Params]\nBlockSize=@Size(-1 -1)\n[LastParam]\nSeek=@Variant(\\0\\0\\0\\x2\\0\\0\\0\n[[[\n=\n");
        file.write(randomBytes(512, 77));
        file.close();
    } else if (fault == QLatin1String("file is a folder")) {
        QVERIFY(QDir().mkpath(ini));
    } else {
        QVERIFY(QDir().mkpath(QFileInfo(folder).path()));
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("not a folder") == 12);
    }

    {
        Window w(nullptr, {});
        ToolHarness h(&w);
        if (fault != QLatin1String("corrupt file"))
            QCOMPARE(visibleSettings(w), defaults);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        h.pressStart(); // whatever the fields hold: a check's box or a job, never a crash
        QVERIFY(h.waitForJobEnd());
        h.clear();
        w.close();
        QVERIFY(h.boxes.isEmpty()); // closing reports nothing
    }
    // Whatever is in the way stays as it was; a corrupt file may be rewritten.
    if (fault == QLatin1String("file is a folder"))
        QVERIFY(QFileInfo(ini).isDir());
    else if (fault == QLatin1String("folder is a file"))
        QCOMPARE(Scratch::read(folder), QByteArray("not a folder"));
    {
        Window again(nullptr, {});
        again.close();
    }
    QFile::remove(folder);
    QDir(folder).removeRecursively();
}

// ------------------------------------------------------------- Seek

// `job` runs with "lineEditSeek" set to 5 GiB + 4 on an input of that many
// bytes (sparse) followed by the bytes of its only input, and with Seek 0 on
// those bytes alone; the two runs must write the same outputs.
template <class Window>
void checkSeekBeyond4GiB(FaultJob job)
{
    using namespace faultdetail;
    QCOMPARE(job.inputs.size(), 1);
    const QString name = job.inputs.first().first;
    const QByteArray tail = job.inputs.first().second;
    const qint64 seek = (qint64(5) << 30) + 4;

    QMap<QString, QByteArray> small;
    {
        Scratch dir;
        job.fields.append({"lineEditSeek", QStringLiteral("0")});
        const Run run = runOnce<Window>(job, dir, nullptr);
        QVERIFY(endedNormally(run.statuses));
        small = run.outputs;
    }
    Scratch dir;
    const QString path = dir.writeSparse(name, seek + tail.size(), {{seek, tail}});
    Window w(nullptr, {});
    ToolHarness h(&w);
    for (const auto &field : job.fields)
        h.setText(field.first, field.second == name ? path : field.second);
    h.setText("lineEditSeek", QString::number(seek));
    h.pressStart();
    QCOMPARE(h.lastStatus(), QStringLiteral("Completed"));
    QCOMPARE(outputsIn(dir.path(QStringLiteral(".")), {name}), small);
}
