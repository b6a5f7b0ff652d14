/*
 * Drives a tool window as a user would and keeps what it showed. Two paths feed the records: the
 * status bar's signal, which also fires presses and actions planned for a status, and a timer that
 * answers modal boxes and dialogs. Presses can nest, since a job may run inside the pressed()
 * signal and show statuses that press again. The outermost press notes the input files before and
 * compares them after. Scratch and the free functions make and read the test data and set up the
 * environment.
 */
#include "toolharness.h"

#include "suite.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTextEdit>
#include <QThread>
#include <QtTest>

#include <cstdlib>
#include <random>

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

ToolHarness::ToolHarness(QMainWindow *window) : window_(window)
{
    connect(window_->statusBar(), &QStatusBar::messageChanged, this, [this](const QString &text) {
        // The signal also comes with an empty text when a message is cleared.
        if (text.isEmpty())
            return;
        statuses << text;
        if (stopPresses_ > 0 && text == stopStatus_) {
            const int presses = stopPresses_;
            // Zeroed before the presses: a press can show the same status and enter this slot
            // again, which would otherwise start another round.
            stopPresses_ = 0;
            for (int i = 0; i < presses; ++i)
                pressStart();
        }
        for (int i = 0; i < statusActions_.size(); ++i) {
            // Counts down to the wanted occurrence: with 2, the first match leaves 1 and goes on,
            // the second leaves 0 and runs the action.
            if (statusActions_[i].status != text || --statusActions_[i].remaining > 0)
                continue;
            // Taken off the list before it runs, so that the action can show statuses or plan
            // further actions without running twice. The indexes may have shifted by then, hence
            // the break; at most one action runs here.
            const std::function<void()> action = statusActions_.takeAt(i).action;
            action();
            break;
        }
    });
    // Modal boxes and dialogs run their own event loops; this timer keeps
    // firing inside them and answers them.
    connect(&timer_, &QTimer::timeout, this, &ToolHarness::poll);
    timer_.start(2);
}

ToolHarness::~ToolHarness()
{
    checkInputs();
}

void ToolHarness::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        // A box that is not visible is left to a later tick, so only shown boxes are recorded.
        if (!box->isVisible())
            return;
        boxes.append({box->windowTitle(), box->text(), int(box->icon())});
        box->done(QMessageBox::Ok);
    } else if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
        if (!dialog->isVisible())
            return;
        dialogFolders << dialog->directory().absolutePath();
        // answerFileDialog fills both lists together, so both are taken from here in step, even
        // for a cancel. With no answer planned, the dialog is cancelled too.
        const QString answer = dialogAnswers_.isEmpty() ? QString() : dialogAnswers_.takeFirst();
        const QString filter = dialogFilters_.isEmpty() ? QString() : dialogFilters_.takeFirst();
        if (answer.isEmpty()) {
            dialog->reject();
            return;
        }
        if (!filter.isEmpty())
            dialog->selectNameFilter(filter);
        dialog->selectFile(answer);
        // Called by name because accept() is protected in QFileDialog.
        QMetaObject::invokeMethod(dialog, "accept");
    }
}

void ToolHarness::setText(const char *objectName, const QString &text)
{
    if (auto *line = window_->findChild<QLineEdit *>(QString::fromLatin1(objectName)))
        line->setText(text);
    else if (auto *edit = window_->findChild<QTextEdit *>(QString::fromLatin1(objectName)))
        edit->setPlainText(text);
    else
        qFatal("no text field %s", objectName);
}

QString ToolHarness::text(const char *objectName) const
{
    if (auto *line = window_->findChild<QLineEdit *>(QString::fromLatin1(objectName)))
        return line->text();
    if (auto *edit = window_->findChild<QTextEdit *>(QString::fromLatin1(objectName)))
        return edit->toPlainText();
    qFatal("no text field %s", objectName);
    return QString();
}

void ToolHarness::pressStart()
{
    auto *button = window_->findChild<QPushButton *>(QStringLiteral("startPushButton"));
    if (!button)
        qFatal("no startPushButton");
    // Only a press from outside notes the inputs; a nested one would replace the noted state in
    // the middle of a job.
    const bool outermost = pressDepth_ == 0;
    if (outermost)
        noteInputs();
    // Presses come as a user's separate clicks, never as a double-click: the
    // window takes a second press within the double-click interval of the
    // one that started a job for part of a double-click. The wait processes
    // no events, so a job's statuses stand still meanwhile.
    // The window's clock starts a moment after ours: a little more is waited.
    if (lastPress_.isValid()) {
        // With an interval of 400 ms and 150 ms gone by, the sleep is 252 ms; after more than 400
        // ms there is none.
        const qint64 since = lastPress_.elapsed();
        const qint64 interval = QApplication::doubleClickInterval();
        if (since <= interval)
            QThread::msleep(unsigned(interval - since + 2));
    }
    // Restarted before the signal, so the time a job takes inside it counts towards the next wait.
    lastPress_.start();
    ++pressDepth_;
    emit button->pressed();
    --pressDepth_;
    if (outermost)
        checkInputs();
}

void ToolHarness::onStatus(const QString &status, std::function<void()> action, int occurrence)
{
    statusActions_.append({status, occurrence, std::move(action)});
}

bool ToolHarness::waitForJobEnd(int timeoutMs) const
{
    static const QStringList ends{"Completed", "Complite", "Failed", "CrashExit"};
    // An error box ends the wait only when no status was shown. A "Completed" left from an earlier
    // job would end it at once, so call clear() between jobs.
    return QTest::qWaitFor([this] { return ends.contains(lastStatus()) || (statuses.isEmpty() && !errorTexts().isEmpty()); },
                           timeoutMs);
}

bool ToolHarness::InputState::operator==(const InputState &o) const
{
    // Time and inode also reveal a file rewritten or replaced with the same bytes.
    return path == o.path && size == o.size && modified == o.modified && inode == o.inode && digest == o.digest;
}

ToolHarness::InputState ToolHarness::inputState(const QString &path)
{
    InputState state;
    state.path = path;
    struct stat st {};
    // A missing file keeps size -1 and so differs from the state noted while it existed.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return state;
    state.size = st.st_size;
    state.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    state.inode = st.st_ino;
    // Up to 67108864 bytes are hashed; a larger file keeps an empty digest and is compared by
    // size, time and inode alone.
    if (state.size <= (qint64(64) << 20)) {
        QFile file(path);
        QCryptographicHash hash(QCryptographicHash::Sha1);
        if (file.open(QIODevice::ReadOnly) && hash.addData(&file))
            state.digest = hash.result();
    }
    return state;
}

void ToolHarness::noteInputs()
{
    inputs_.clear();
    for (const QLineEdit *field : window_->findChildren<QLineEdit *>()) {
        // Ignoring case lets both "lineEditFileName" and "fileNameLineEdit" match.
        if (!field->objectName().contains(QLatin1String("FileName"), Qt::CaseInsensitive))
            continue;
        const QFileInfo info(field->text());
        // Empty fields and names of files that do not exist yet are passed over.
        if (info.isFile())
            inputs_ << inputState(info.absoluteFilePath());
    }
}

QString ToolHarness::changedInput() const
{
    for (const InputState &before : inputs_) {
        const InputState now = inputState(before.path);
        if (!(now == before))
            return QStringLiteral("input %1 changed: %2 bytes before, %3 now%4")
                .arg(before.path)
                .arg(before.size)
                .arg(now.size)
                .arg(now.digest != before.digest ? QStringLiteral(", other bytes") : QString());
    }
    return QString();
}

void ToolHarness::checkInputs() const
{
    if (!guardInputs_)
        return;
    const QString change = changedInput();
    // Marks the running test as failed but does not leave it; the caller goes on.
    if (!change.isEmpty())
        QTest::qFail(qPrintable(change), __FILE__, __LINE__);
}

void ToolHarness::pressStartOnStatus(const QString &status, int presses)
{
    // Holds one plan at a time: a second call replaces the first.
    stopStatus_ = status;
    stopPresses_ = presses;
}

void ToolHarness::answerFileDialog(const QString &path, const QString &filter)
{
    dialogAnswers_ << path;
    dialogFilters_ << filter;
}

QStringList ToolHarness::errorTexts() const
{
    QStringList texts;
    for (const RecordedBox &box : boxes)
        if (box.title == QLatin1String("Error"))
            texts << box.text;
    return texts;
}

void ToolHarness::clear()
{
    // Planned presses, actions and dialog answers stay, as do the noted inputs.
    statuses.clear();
    boxes.clear();
    dialogFolders.clear();
}

// QTemporaryDir replaces the XXXXXX with random characters and removes the folder with this
// object.
Scratch::Scratch(const QString &parent) : dir_(parent + QStringLiteral("/qx-XXXXXX"))
{
}

QString Scratch::path(const QString &name) const
{
    return dir_.filePath(name);
}

QString Scratch::write(const QString &name, const QByteArray &bytes) const
{
    const QString p = path(name);
    QFile file(p);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(p));
    return p;
}

QString Scratch::writeSparse(const QString &name, qint64 size, const QList<QPair<qint64, QByteArray>> &pieces) const
{
    const QString p = path(name);
    QFile file(p);
    // The length is set first, so the pieces can go in at any offset and in any order.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
        qFatal("cannot make %s", qPrintable(p));
    for (const auto &piece : pieces)
        if (!file.seek(piece.first) || file.write(piece.second) != piece.second.size())
            qFatal("cannot write %s", qPrintable(p));
    return p;
}

QByteArray Scratch::read(const QString &path)
{
    QFile file(path);
    // An unreadable file and an empty one give the same result.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

qint64 allocatedBytes(const QString &path)
{
    struct stat st {};
    // st_blocks counts units of 512 bytes whatever the file system's block size: 8 blocks are 4096
    // bytes. A failed stat gives -1.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_blocks) * 512 : -1;
}

bool isOnTmpfs(const QString &folder)
{
    struct statfs fs {};
    return ::statfs(QFile::encodeName(folder).constData(), &fs) == 0 && fs.f_type == TMPFS_MAGIC;
}

QByteArray sourceImage(const QString &name)
{
    return Scratch::read(qEnvironmentVariable("QX_SOURCE_DIR") + QStringLiteral("/resources/img/") + name);
}

QByteArray int16Bytes(const QList<int> &values)
{
    QByteArray bytes;
    for (int v : values) {
        // Low byte first: -2 becomes fe ff. Bits above the lowest 16 are dropped.
        bytes.append(char(v & 0xff));
        bytes.append(char((v >> 8) & 0xff));
    }
    return bytes;
}

QList<int> int16Values(const QByteArray &bytes)
{
    QList<int> values;
    // The cast to qint16 restores the sign: fe ff is 0xfffe, so -2. An odd last byte is ignored.
    for (int i = 0; i + 1 < bytes.size(); i += 2)
        values << int(qint16(quint16(quint8(bytes[i])) | quint16(quint8(bytes[i + 1])) << 8));
    return values;
}

QByteArray randomBytes(qint64 count, quint32 seed)
{
    // The standard fixes this generator's sequence, so a seed gives the same bytes everywhere.
    std::mt19937 gen(seed);
    QByteArray bytes(int(count), Qt::Uninitialized);
    for (qint64 i = 0; i < count; ++i)
        bytes[int(i)] = char(gen() & 0xff);
    return bytes;
}

QStringList blockStatuses(int blocks, const QString &end)
{
    QStringList statuses;
    // Three blocks give "block: 0" to "block: 2"; zero blocks give the end message alone.
    for (int i = 0; i < blocks; ++i)
        statuses << QStringLiteral("block: %1").arg(i);
    return statuses << end;
}

void storeSetting(const QString &settingsName, const QString &key, const QVariant &value)
{
    openSettings(settingsName)->setValue(key, value);
}

void clearSettings(const QString &settingsName)
{
    openSettings(settingsName)->clear();
}

bool hasFormSize(const QWidget *window, const QSize &formSize)
{
    // Equal minimum and maximum sizes are what keeps the user from resizing.
    return window->width() >= formSize.width() && window->height() >= formSize.height()
           && window->minimumSize() == window->maximumSize() && window->size() == window->minimumSize();
}

void prepareTestEnvironment()
{
    // Must be set before the QApplication is built, which picks its platform plugin then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static, so that the folder outlasts this call and stays until the program exits.
    static QTemporaryDir settingsHome;
    qputenv("XDG_DATA_HOME", settingsHome.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", settingsHome.path().toLocal8Bit());
}
