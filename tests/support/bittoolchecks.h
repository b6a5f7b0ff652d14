// Checks shared by the tests of the bit tools (qxBitExpand, qxBitCompact,
// qxBitOrder): their form and images, start-up and settings, output names,
// and the refusal of an output that names the input. Each takes the
// program's MainWindow as its template argument.
#pragma once

#include "bittextwindow.h"
#include "engine/bits.h"
#include "toolharness.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QSettings>
#include <QToolButton>
#include <QtTest>

#include <unistd.h>

// The bit text of the bytes (the kernel has its own tests).
inline QByteArray bitText(const QByteArray &bytes)
{
    QByteArray text(bytes.size() * 8, Qt::Uninitialized);
    engine::expandBits(reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size(), text.data());
    return text;
}

// The names in the folder, hidden ones included, sorted.
inline QStringList folderEntries(const Scratch &dir)
{
    return QDir(dir.path(QString()))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The single-row form without parameter group, its images and About text.
template <typename Window>
void checkBitToolForm(const QString &downImage, const QString &iconResource, const QString &iconImage,
                      const QString &aboutStart)
{
    Window w(nullptr, {});
    ToolHarness h(&w);
    QVERIFY(hasFormSize(&w, QSize(380, 105)));
    QVERIFY(!w.template findChild<QGroupBox *>());
    QCOMPARE(w.fileNameLineEdit->whatsThis(), QStringLiteral("bit file name"));
    QCOMPARE(w.openToolButton->defaultAction(), w.actionFileOpen);
    QCOMPARE(Scratch::read(QStringLiteral(":/img/down.png")), sourceImage(downImage));
    QCOMPARE(Scratch::read(iconResource), sourceImage(iconImage));
    w.actionAbout->trigger();
    QCOMPARE(h.boxes.size(), 1);
    QVERIFY2(h.boxes.first().text.startsWith(aboutStart), qPrintable(h.boxes.first().text));
}

// The shared bit-text window working in `direction` on a program's form
// (Form: its Ui::MainWindow). Two programs' MainWindow classes cannot be
// linked into one test, so a round trip pairs a program's own window with
// this one for the other direction.
template <typename Form, BitTextWindow::Direction direction>
class BitTextTestWindow : public BitTextWindow, public Form
{
public:
    BitTextTestWindow(QWidget *parent, const QStringList &arguments)
        : BitTextWindow(testIdentity(), direction, parent)
    {
        Form::setupUi(this);
        initFrame({Form::fileNameLineEdit, Form::openToolButton, Form::actionFileOpen, nullptr}, arguments);
    }

private:
    static ToolIdentity testIdentity()
    {
        return ToolIdentity(QStringLiteral("bit text test"), QString(), QString(), ToolIdentity::NoStartupRestore);
    }
};

// Expanding and packing give back every byte value and random data over many
// blocks of both: stream.bit gives stream.bin, whose packing writes
// stream.bit again.
template <typename ExpandWindow, typename CompactWindow>
void checkRoundTrip()
{
    Scratch dir;
    QByteArray data;
    for (int v = 0; v < 256; ++v)
        data.append(char(v));
    data += randomBytes(1048576 + 5, 29);
    const QString original = dir.write("stream.bit", data);
    {
        ExpandWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("fileNameLineEdit", original);
        h.pressStart();
        QCOMPARE(h.lastStatus(), QStringLiteral("Completed"));
    }
    const QString text = dir.path("stream.bin");
    QCOMPARE(Scratch::read(text), bitText(data));
    dir.write("stream.bit", "to be replaced by the packed bytes");
    {
        CompactWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("fileNameLineEdit", text);
        h.pressStart();
        QCOMPARE(h.statuses, blockStatuses(2));
    }
    QCOMPARE(Scratch::read(original), data);
    QCOMPARE(Scratch::read(text), bitText(data));
}

// Start-up and settings with the four shared keys only: the remembered file
// is shown in the file field while the title stays the program name; a file
// accepted later sets the title; at close exactly the shared keys are written.
template <typename Window>
void checkSharedSettingsOnly(const QString &programName)
{
    Scratch dir;
    const QString remembered = dir.write("remembered.raw", "1");
    const QString accepted = dir.write("accepted.raw", "2");
    {
        QSettings s(QSettings::IniFormat, QSettings::UserScope, programName, QString());
        s.clear();
        s.setValue("Path/RecentFilePath", dir.path(QString()));
        s.setValue("Path/RecentFile", remembered);
    }
    {
        Window w(nullptr, {});
        QCOMPARE(w.windowTitle(), programName);
        QCOMPARE(w.fileNameLineEdit->text(), remembered);
        w.setFileName(accepted);
        QCOMPARE(w.windowTitle(), QStringLiteral("accepted.raw - ") + programName);
        QCOMPARE(w.fileNameLineEdit->text(), accepted);
        w.close();
    }
    QSettings s(QSettings::IniFormat, QSettings::UserScope, programName, QString());
    QStringList keys = s.allKeys();
    keys.sort();
    QCOMPARE(keys, (QStringList{"Path/RecentFile", "Path/RecentFilePath", "Window/Geometry", "Window/State"}));
    QCOMPARE(s.value("Path/RecentFile").toString(), accepted);
    QCOMPARE(s.value("Path/RecentFilePath").toString(), QFileInfo(accepted).absolutePath());
    s.clear();
}

// A file accepted through setFileName is converted into the output of the
// expected name, which is the only new file; an older file of that name is
// replaced and the input is unchanged.
template <typename Window>
void checkOutputName(const QString &inputName, const QString &outputName, const QByteArray &input,
                     const QByteArray &output)
{
    Scratch dir;
    const QString in = dir.write(inputName, input);
    dir.write(outputName, "older output, replaced");
    Window w(nullptr, {});
    ToolHarness h(&w);
    w.setFileName(in);
    h.pressStart();
    QCOMPARE(h.lastStatus(), QStringLiteral("Completed"));
    QCOMPARE(Scratch::read(dir.path(outputName)), output);
    QStringList expected{inputName, outputName};
    expected.sort();
    QCOMPARE(folderEntries(dir), expected);
    QCOMPARE(Scratch::read(in), input);
}

// Rows (kind, input name, output name) in which the output name derived with
// `suffix` names the input: the same name, or a hard or symbolic link to it.
inline void addOutputIsInputRows(const QString &suffix)
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("inputName");
    QTest::addColumn<QString>("outputName");
    QTest::newRow("same name") << "same" << "rec.iq" + suffix << "rec.iq" + suffix;
    QTest::newRow("output is a hard link") << "hard" << "data.raw" << "data" + suffix;
    QTest::newRow("output is a symbolic link") << "symbolic" << "data.raw" << "data" + suffix;
}

// For a row of addOutputIsInputRows: Start refuses with the error box and
// touches nothing: no status, no progress bar, no file changed or added.
template <typename Window>
void checkOutputIsInputRefused(const QByteArray &content)
{
    QFETCH(QString, kind);
    QFETCH(QString, inputName);
    QFETCH(QString, outputName);
    Scratch dir;
    const QString in = dir.write(inputName, content);
    const QByteArray from = QFile::encodeName(in);
    const QByteArray to = QFile::encodeName(dir.path(outputName));
    if (kind == QLatin1String("hard"))
        QVERIFY(::link(from.constData(), to.constData()) == 0);
    else if (kind == QLatin1String("symbolic"))
        QVERIFY(::symlink(from.constData(), to.constData()) == 0);
    const QStringList before = folderEntries(dir);
    Window w(nullptr, {});
    ToolHarness h(&w);
    h.setText("fileNameLineEdit", in);
    h.pressStart();
    QCOMPARE(h.errorTexts(), QStringList{"Output file " + dir.path(outputName) + " is the input file"});
    QVERIFY(h.statuses.isEmpty());
    QVERIFY(!w.template findChild<QProgressBar *>());
    QCOMPARE(Scratch::read(in), content);
    QCOMPARE(folderEntries(dir), before);
}
