#include "toolharness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTextEdit>

#include <cstdlib>
#include <random>

ToolHarness::ToolHarness(QMainWindow *window) : window_(window)
{
    connect(window_->statusBar(), &QStatusBar::messageChanged, this, [this](const QString &text) {
        if (text.isEmpty())
            return;
        statuses << text;
        if (stopPresses_ > 0 && text == stopStatus_) {
            const int presses = stopPresses_;
            stopPresses_ = 0;
            for (int i = 0; i < presses; ++i)
                pressStart();
        }
    });
    // Modal boxes and dialogs run their own event loops; this timer keeps
    // firing inside them and answers them.
    connect(&timer_, &QTimer::timeout, this, &ToolHarness::poll);
    timer_.start(2);
}

ToolHarness::~ToolHarness() = default;

void ToolHarness::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        if (!box->isVisible())
            return;
        boxes.append({box->windowTitle(), box->text(), int(box->icon())});
        box->done(QMessageBox::Ok);
    } else if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
        if (!dialog->isVisible())
            return;
        dialogFolders << dialog->directory().absolutePath();
        const QString answer = dialogAnswers_.isEmpty() ? QString() : dialogAnswers_.takeFirst();
        const QString filter = dialogFilters_.isEmpty() ? QString() : dialogFilters_.takeFirst();
        if (answer.isEmpty()) {
            dialog->reject();
            return;
        }
        if (!filter.isEmpty())
            dialog->selectNameFilter(filter);
        dialog->selectFile(answer);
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
    emit button->pressed();
}

void ToolHarness::pressStartOnStatus(const QString &status, int presses)
{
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
    statuses.clear();
    boxes.clear();
    dialogFolders.clear();
}

Scratch::Scratch() = default;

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

QByteArray Scratch::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QByteArray sourceImage(const QString &name)
{
    return Scratch::read(qEnvironmentVariable("QX_SOURCE_DIR") + QStringLiteral("/resources/img/") + name);
}

QByteArray int16Bytes(const QList<int> &values)
{
    QByteArray bytes;
    for (int v : values) {
        bytes.append(char(v & 0xff));
        bytes.append(char((v >> 8) & 0xff));
    }
    return bytes;
}

QList<int> int16Values(const QByteArray &bytes)
{
    QList<int> values;
    for (int i = 0; i + 1 < bytes.size(); i += 2)
        values << int(qint16(quint16(quint8(bytes[i])) | quint16(quint8(bytes[i + 1])) << 8));
    return values;
}

QByteArray randomBytes(qint64 count, quint32 seed)
{
    std::mt19937 gen(seed);
    QByteArray bytes(int(count), Qt::Uninitialized);
    for (qint64 i = 0; i < count; ++i)
        bytes[int(i)] = char(gen() & 0xff);
    return bytes;
}

QStringList blockStatuses(int blocks, const QString &end)
{
    QStringList statuses;
    for (int i = 0; i < blocks; ++i)
        statuses << QStringLiteral("block: %1").arg(i);
    return statuses << end;
}

namespace {

// The folder the programs keep their settings in (as the shell sets it).
void useProgramSettingsPath()
{
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
}

} // namespace

void storeSetting(const QString &settingsName, const QString &key, const QVariant &value)
{
    useProgramSettingsPath();
    QSettings s(QSettings::IniFormat, QSettings::UserScope, settingsName, QString());
    s.setValue(key, value);
}

void clearSettings(const QString &settingsName)
{
    useProgramSettingsPath();
    QSettings s(QSettings::IniFormat, QSettings::UserScope, settingsName, QString());
    s.clear();
}

bool hasFormSize(const QWidget *window, const QSize &formSize)
{
    return window->width() >= formSize.width() && window->height() >= formSize.height()
           && window->minimumSize() == window->maximumSize() && window->size() == window->minimumSize();
}

void prepareTestEnvironment()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QTemporaryDir settingsHome;
    qputenv("XDG_DATA_HOME", settingsHome.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", settingsHome.path().toLocal8Bit());
}
