// Test helper for the programs' windows: fills fields by object name, presses
// Start, answers and records message boxes and file dialogs, records status
// messages, and can press Start again while a job runs (a stop).
#pragma once

#include "suite.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariant>

#include <functional>

class QStatusBar;

struct RecordedBox {
    QString title;
    QString text;
    int icon = 0; // QMessageBox::Icon
};

class ToolHarness : public QObject
{
    Q_OBJECT

public:
    explicit ToolHarness(QMainWindow *window);
    ~ToolHarness() override;

    QMainWindow *window() const { return window_; }

    // Text of a QLineEdit or QTextEdit (by object name).
    void setText(const char *objectName, const QString &text);
    QString text(const char *objectName) const;

    // Emits pressed() of "startPushButton"; for a block-loop program the job
    // has ended when this returns. A press comes no sooner than the
    // double-click interval after the one before.
    void pressStart();
    // Presses Start `presses` times from inside the job, right after the
    // status "block: <index>" (or any status equal to `status`) is shown.
    void pressStartOnStatus(const QString &status, int presses = 1);
    // Runs `action` once from inside the job, right after `status` is shown
    // for the `occurrence`-th time (e.g. to change an input under the job).
    void onStatus(const QString &status, std::function<void()> action, int occurrence = 1);
    // The next file dialog that opens chooses this path (empty: cancel).
    void answerFileDialog(const QString &path, const QString &filter = QString());
    // Waits until the job has ended: an end status ("Completed", "Complite",
    // "Failed", "CrashExit") is the last one, or a check refused the start
    // with an error box. A job in the window's own loop has ended already
    // when pressStart returns; qxRateConv's goes on in its child process.
    bool waitForJobEnd(int timeoutMs = 60000) const;

    // Inputs are never changed: every Start press made from outside a job
    // notes the files named in the window's file fields (object names that
    // contain "FileName"), and when the press returns, and again when the
    // harness goes, each must hold the bytes it held then, or the test
    // fails. A test that changes an input under a job on purpose calls
    // allowInputChanges() first.
    void allowInputChanges() { guardInputs_ = false; }
    // The first noted input that changed since the last press, and how; empty when none did.
    QString changedInput() const;

    // Every status message shown, in order (empty ones left out).
    QStringList statuses;
    // Every message box shown, in order.
    QList<RecordedBox> boxes;
    // The folder every file dialog opened in, in order.
    QStringList dialogFolders;
    QStringList errorTexts() const; // texts of the boxes titled "Error"
    QString lastStatus() const { return statuses.isEmpty() ? QString() : statuses.last(); }
    void clear();

private:
    struct InputState {
        QString path;
        qint64 size = -1;
        qint64 modified = 0; // nanoseconds
        quint64 inode = 0;
        QByteArray digest;   // of the bytes, for inputs up to 64 MiB
        bool operator==(const InputState &o) const;
    };
    static InputState inputState(const QString &path);
    void noteInputs();
    void checkInputs() const;
    void poll();

    QMainWindow *window_;
    QTimer timer_;
    QString stopStatus_;
    int stopPresses_ = 0;
    struct StatusAction {
        QString status;
        int remaining;
        std::function<void()> action;
    };
    QList<StatusAction> statusActions_;
    int pressDepth_ = 0;
    QElapsedTimer lastPress_;
    bool guardInputs_ = true;
    QList<InputState> inputs_;
    QStringList dialogAnswers_;
    QStringList dialogFilters_;
};

// A temporary folder with small helpers to make and read files.
class Scratch
{
public:
    // A folder made inside `parent` (by default the system's temporary folder).
    explicit Scratch(const QString &parent = QDir::tempPath());
    QString path(const QString &name) const;
    QString write(const QString &name, const QByteArray &bytes) const; // gives the path
    // A sparse file of `size` bytes, zero but for the pieces (offset, bytes)
    // written into it; gives the path. Files beyond 4 GiB cost no disk space.
    QString writeSparse(const QString &name, qint64 size,
                        const QList<QPair<qint64, QByteArray>> &pieces = {}) const;
    static QByteArray read(const QString &path);
    bool isValid() const { return dir_.isValid(); }

private:
    QTemporaryDir dir_;
};

// Bytes of disk (or memory) that a file takes up, as the file system allocated them.
qint64 allocatedBytes(const QString &path);
// Whether `folder` is on tmpfs.
bool isOnTmpfs(const QString &folder);

// The bytes of a committed image (resources/img/<name>), to compare with a
// compiled-in resource.
QByteArray sourceImage(const QString &name);

// Little-endian int16 values as bytes, and back.
QByteArray int16Bytes(const QList<int> &values);
QList<int> int16Values(const QByteArray &bytes);
// Deterministic pseudo-random bytes.
QByteArray randomBytes(qint64 count, quint32 seed = 1);

// The statuses of a block job: "block: 0" .. "block: <blocks - 1>", then the end message.
QStringList blockStatuses(int blocks, const QString &end = QStringLiteral("Completed"));

// A key in a program's settings file (settings name as the program uses it),
// e.g. to pre-set it before a window is built; and the whole file emptied.
void storeSetting(const QString &settingsName, const QString &key, const QVariant &value);
void clearSettings(const QString &settingsName);

// The window has the form's size, grown only where this platform's fonts need
// more room, and the user cannot resize it.
bool hasFormSize(const QWidget *window, const QSize &formSize);

// The settings of every test run live in a fresh temporary folder (the
// programs' settings are filed there by QX_TEST_MAIN), and the window system
// is the offscreen one.
void prepareTestEnvironment();

#define QX_TEST_MAIN(TestObject)                                                                   \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        prepareTestEnvironment();                                                                  \
        QApplication app(argc, argv);                                                              \
        QCoreApplication::setOrganizationName(QString::fromLatin1(kOrganisationName));             \
        placeSettings();                                                                           \
        TestObject tc;                                                                             \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
