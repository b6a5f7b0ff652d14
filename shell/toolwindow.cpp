/*
 * Carries a tool's window from restored settings through the choice of an input to a running job.
 * Names from the dialog, a drop or the command line go through setFileName(), which fills the file
 * field. Start reads that field again, checks and opens the file and passes it to runJob(), whose
 * blocks runner_ then drives. initFrame() has to come before these steps, since they use frame_.
 * Inputs opened for a job are listed in jobInputs_, which createOutput() consults before it opens
 * an output.
 */
#include "toolwindow.h"

#include "blockjobs.h"
#include "engine/iq.h"
#include "suite.h"
#include "jobfiles.h"
#include "jobrunner.h"
#include "filedrops.h"
#include "numberfields.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QStatusBar>
#include <QSysInfo>
#include <QToolButton>
#include <QUrl>

#include <cstdlib>
#include <new>
#include <system_error>
#include <sys/stat.h>

ToolWindow::ToolWindow(const ToolIdentity &identity, QWidget *parent)
    : QMainWindow(parent), identity_(identity),
      runner_(new JobRunner(*this, [this](const QString &message) { showError(message); }))
{
}

ToolWindow::~ToolWindow() = default;

QString ToolWindow::titleFor(const QString &fileName) const
{
    // The file name goes in after trMain(), which thus gets the same text for every file.
    return trMain(qPrintable(QStringLiteral("%1 - ") + identity_.programName)).arg(fileName);
}

void ToolWindow::initFrame(const Frame &frame, const QStringList &arguments)
{
    // Stored first because readSettings() and handleCommandLine() below already fill its fields.
    frame_ = frame;
    setWindowIcon(QIcon(identity_.windowIcon));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    // The fixed-size hint above only acts on Windows; fix the size here too,
    // grown where this platform's fonts and style need more room than the form.
    setFixedSize(size().expandedTo(minimumSizeHint()));
    // Comes after setFixedSize(), so a stored geometry can move the window but not resize it.
    readSettings();
    setAcceptDrops(true);
    new FileDropForwarder(this);
    if (frame_.openAction)
        connect(frame_.openAction, &QAction::triggered, this, &ToolWindow::on_actionFileOpen_triggered);
    if (frame_.openButton && frame_.openAction)
        frame_.openButton->setDefaultAction(frame_.openAction);
    // Comes last so that a file named on the command line replaces the restored one in the field
    // and the title.
    handleCommandLine(arguments);
}

// ---------------------------------------------------------------- settings

void ToolWindow::readSettings()
{
    const auto settings = openSettings(identity_.settingsName);
    QSettings &s = *settings;
    if (s.contains(QStringLiteral("Window/Geometry")))
        setGeometry(s.value(QStringLiteral("Window/Geometry")).toRect());
    if (s.contains(QStringLiteral("Window/State")))
        restoreState(s.value(QStringLiteral("Window/State")).toByteArray(), 0);
    recentFilePath = s.value(QStringLiteral("Path/RecentFilePath"),
                             QCoreApplication::applicationDirPath()).toString();
    readRecentFiles(s);
    if (identity_.readsBlockSize)
        blockSize = s.value(QStringLiteral("Params/BlockSize"), kDefaultBlockSize).toInt();
    // Read whether or not the recent file still exists; readRecentFileSettings() below runs only
    // when that file is restored.
    readProgramSettings(s);
    if (identity_.restoresRecentFile && QFileInfo::exists(recentFile)) {
        const QFileInfo info(recentFile);
        setWindowTitle(titleFor(info.fileName()));
        if (frame_.seekField)
            frame_.seekField->setText(s.value(QStringLiteral("LastParam/Seek"), QStringLiteral("0")).toString());
        readRecentFileSettings(s);
        recentFileRestored(info);
    }
}

void ToolWindow::readRecentFiles(QSettings &s)
{
    recentFile = s.value(QStringLiteral("Path/RecentFile"),
                         QCoreApplication::applicationDirPath()).toString();
    if (frame_.fileField)
        frame_.fileField->setText(recentFile);
}

void ToolWindow::writeSettings()
{
    const auto settings = openSettings(identity_.settingsName);
    QSettings &s = *settings;
    s.setValue(QStringLiteral("Window/Geometry"), geometry());
    s.setValue(QStringLiteral("Window/State"), saveState(0));
    s.setValue(QStringLiteral("Path/RecentFilePath"), recentFilePath);
    writeRecentFiles(s);
    // Kept as the text stands in the field, without a number check; seekAndBlockSize() judges it
    // when it is used.
    if (frame_.seekField)
        s.setValue(QStringLiteral("LastParam/Seek"), frame_.seekField->text());
    writeProgramSettings(s);
}

void ToolWindow::writeRecentFiles(QSettings &s)
{
    s.setValue(QStringLiteral("Path/RecentFile"), recentFile);
}

void ToolWindow::closeEvent(QCloseEvent *event)
{
    // The event keeps its accepted state, so the window closes once the settings are written.
    Q_UNUSED(event)
    writeSettings();
}

// ---------------------------------------------------------- file acceptance

void ToolWindow::setFileName(const QString &name)
{
    // A refused name leaves the title, the field and the recent paths as they were.
    if (!acceptInput(name, recentFile, frame_.fileField))
        return;
    const QFileInfo info(name);
    if (identity_.titleFollowsFile)
        setWindowTitle(titleFor(info.fileName()));

    // Header presets: Seek skips a "wav" (44 bytes) or "sgn" (8 bytes) header,
    // and the int32 at byte 24 / 4 (their sample rate) is handed to the program.
    qint32 headerValue = 0;
    if (frame_.seekField) {
        // The suffix is compared with its case. Any other suffix leaves Seek alone and hands on 0.
        const QString suffix = info.suffix();
        const bool wav = suffix == QLatin1String("wav");
        if (wav || suffix == QLatin1String("sgn")) {
            QFile file(recentFile);
            if (!file.open(QIODevice::ReadOnly)) {
                // A wav that cannot be opened stops here, before fileAccepted(); a sgn goes on
                // with the value 0 and its Seek text unchanged.
                if (wav)
                    return;
            } else {
                // Bytes that a short file does not deliver stay 0.
                unsigned char bytes[4] = {0, 0, 0, 0};
                file.seek(wav ? 24 : 4);
                file.read(reinterpret_cast<char *>(bytes), 4);
                // Put together lowest byte first, whatever the machine's byte order: 44 AC 00 00
                // (hex) gives 44100. Each byte is widened to quint32 before its shift, so the top
                // one cannot overflow an int.
                headerValue = qint32(quint32(bytes[0]) | quint32(bytes[1]) << 8
                                     | quint32(bytes[2]) << 16 | quint32(bytes[3]) << 24);
                frame_.seekField->setText(wav ? QStringLiteral("44") : QStringLiteral("8"));
            }
        }
    }
    fileAccepted(info, headerValue);
}

bool ToolWindow::acceptInput(const QString &name, QString &recent, QLineEdit *field)
{
    const QFileInfo info(name);
    if (name.isEmpty() || !info.exists())
        return false;
    // The next file dialog opens in this folder. Both paths are stored as absolute ones, so they
    // still hold when the program is started from another working directory.
    recentFilePath = info.absolutePath();
    recent = info.absoluteFilePath();
    if (field)
        field->setText(recent);
    return true;
}

void ToolWindow::handleCommandLine(const QStringList &arguments)
{
    const QString name = firstArgumentInput(arguments);
    if (!name.isEmpty())
        setFileName(name);
}

QString ToolWindow::firstArgumentInput(const QStringList &arguments)
{
    // The first argument is the program itself, so an input needs at least two. An empty result
    // means that none was named.
    if (arguments.size() < 2)
        return QString();
    const QFileInfo info(arguments.at(1));
    // This exit bypasses closeEvent(), so the stored settings stay as they are.
    if (!info.exists())
        std::exit(0); // a named input that does not exist: end before the window shows
    return info.absoluteFilePath();
}

void ToolWindow::on_actionFileOpen_triggered()
{
    setFileName(askInputName());
}

QString ToolWindow::askInputName()
{
    // A cancelled dialog gives an empty string, which acceptInput() turns away.
    return QFileDialog::getOpenFileName(this, trMain("Select File"), recentFilePath,
                                        trMain(qPrintable(identity_.openFilter)));
}

void ToolWindow::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *mime = event->mimeData();
    for (const QString &format : mime->formats())
        qDebug("mimeData: %s", format.toLocal8Bit().constData());
    // Qt sends a drop only after the drag was accepted, so dropEvent() sees data with at least one
    // of these two formats.
    if (mime->hasFormat(QStringLiteral("text/plain")) || mime->hasFormat(QStringLiteral("text/uri-list")))
        event->acceptProposedAction();
}

void ToolWindow::dropEvent(QDropEvent *event)
{
    event->acceptProposedAction();
    const QMimeData *mime = event->mimeData();
    QStringList names;
    // URLs take precedence over text when a drag carries both. File URLs become local paths;
    // others stay whole and are later refused unless a file of that name exists.
    if (mime->hasUrls()) {
        for (const QUrl &url : mime->urls()) {
            if (url.isEmpty())
                continue;
            if (url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0)
                names << url.toLocalFile();
            else
                names << url.toString();
        }
    } else {
        names = mime->text().split(QLatin1Char('\n'));
    }
    namesDropped(names);
}

void ToolWindow::namesDropped(const QStringList &names)
{
    // The window takes one input: of a, b and c dropped together, c is used.
    if (!names.isEmpty())
        setFileName(names.last());
}

// ----------------------------------------------------------------- About

void ToolWindow::on_actionAbout_triggered()
{
    // The placeholders are filled after trMain(), so the text it gets does not change with the
    // date or the processor. __DATE__ is the day this source file was compiled, not the day the
    // program was linked.
    const QString text = trMain(qPrintable(identity_.programName + QStringLiteral(" - ")
                                           + identity_.aboutDescription
                                           + QStringLiteral("<br>Version of %1, %2")))
                             .arg(QStringLiteral(__DATE__))
                             .arg(QSysInfo::buildCpuArchitecture());
    QMessageBox::about(this, trMain(qPrintable(identity_.programName)), text);
}

// ------------------------------------------------------------ Start frame

void ToolWindow::on_startPushButton_pressed()
{
    // The button both starts and stops. With a double-click interval of 400 ms, a press 150 ms
    // after the start does nothing, and one after 900 ms asks the job to stop.
    if (runner_->running()) {
        // The second press of a double-click on Start does not stop the job
        // that its first press started.
        if (startPress_.elapsed() >= QApplication::doubleClickInterval())
            stopJob();
        return;
    }
    // A press that arrives after a stop request but before the stopped job
    // has ended is ignored: jobs never nest.
    if (runner_->active())
        return;
    // Restarted only by a press that gets this far, so ignored presses do not lengthen the
    // double-click time.
    startPress_.start();
    // Inputs left over from an earlier job would otherwise still be refused as output names.
    jobInputs_.clear();
    // A job whose buffers, filter state or threads do not fit in memory ends
    // here with its box; its outputs went with it.
    try {
        startPressed();
    } catch (const std::bad_alloc &) {
        memoryRanShort();
    } catch (const std::system_error &) {
        // Pipeline throws this when a thread cannot be made; the user sees it as a shortage of
        // memory.
        memoryRanShort();
    }
}

void ToolWindow::memoryRanShort()
{
    showStatus(trMain("Failed"));
    // Names the size in use after engine::usableBlockSize(), which can differ from the stored
    // setting.
    showError(identity_.readsBlockSize ? trMain("Not enough memory for blocks of %1 bytes").arg(usableBlockSize())
                                       : notEnoughMemory());
}

void ToolWindow::stopJob()
{
    runner_->requestStop();
}

bool ToolWindow::running() const
{
    return runner_->running();
}

void ToolWindow::runBlockJob(BlockJob &job, const QString &endMessage)
{
    runner_->run(job, endMessage);
}

void ToolWindow::runInPlaceJob(QFile &input, qint64 from, const QString &outputPath, qint64 blockBytes,
                               const InPlaceJob::Kernel &kernel, const QString &endMessage)
{
    // Null means that openOutput() has already shown the reason, so the job ends without a second
    // box.
    const std::unique_ptr<JobOutput> output = openOutput(outputPath);
    if (!output)
        return;
    JobInput in(input);
    in.seek(from);
    // The job refers to objects that live only until this method returns, so the runner must have
    // finished with them when run() comes back.
    InPlaceJob job(in, *output, blockBytes, kernel);
    runBlockJob(job, endMessage);
}

void ToolWindow::startExternalJob()
{
    runner_->startExternal();
}

void ToolWindow::endExternalJob()
{
    runner_->endExternal();
}

void ToolWindow::startPressed()
{
    // The field counts here, not the last accepted name, since the user may have typed another
    // path. Such a path has not passed acceptInput(), hence the checks that follow.
    recentFile = frame_.fileField->text();
    if (!checkInputName(frame_.fileField, recentFile))
        return;
    // Runs while no file is open yet; false ends the start without a message from here.
    if (!checkBeforeOpen())
        return;
    QFile input(recentFile);
    if (!openInput(input, recentFile))
        return;
    // The file is closed when `input` goes out of scope, so nothing may use it after runJob()
    // returns.
    runJob(input);
}

bool ToolWindow::checkInputName(QLineEdit *field, const QString &path)
{
    if (path.isEmpty()) {
        showError(trMain("Set file name"));
        field->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (!QFileInfo::exists(path)) {
        showError(trMain("File %1 not found").arg(path));
        return false;
    }
    return true;
}

bool ToolWindow::openInput(QFile &file, const QString &path)
{
    file.setFileName(path);
    // Only a regular file is an input: a folder opens on some platforms, a
    // pipe would wait for a writer and a device never ends.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        showError(trMain("File %1 not open").arg(path));
        return false;
    }
    // Listed only once it is open. A job with further inputs has to open them here as well, or
    // createOutput() cannot tell them from its outputs.
    jobInputs_ << path;
    return true;
}

namespace {

// Whether both paths name one file as the file system sees it (links and
// case-insensitive names included): same device and inode.
bool sameFile(const QString &a, const QString &b)
{
    struct stat sa, sb;
    // stat() follows links, so a link to an input compares equal to it. A path that does not exist
    // yet, as a new output's usually does not, makes stat() fail and gives false.
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0
        && ::stat(QFile::encodeName(b).constData(), &sb) == 0
        && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace

bool ToolWindow::isJobInput(const QString &path) const
{
    for (const QString &input : jobInputs_)
        if (sameFile(path, input))
            return true;
    return false;
}

// Leaves the reason in `failure` and shows nothing; openOutput() is the variant that adds the box.
std::unique_ptr<JobOutput> ToolWindow::createOutput(const QString &path, QString &failure) const
{
    // A derived output name can still name an input (a ".bin" input of
    // qxBitExpand, a link): opening it would empty the input before it is read.
    if (isJobInput(path)) {
        failure = trMain("Output file %1 is the input file").arg(path);
        return nullptr;
    }
    return JobOutput::create(path, failure);
}

std::unique_ptr<JobOutput> ToolWindow::openOutput(const QString &path)
{
    QString failure;
    std::unique_ptr<JobOutput> output = createOutput(path, failure);
    if (!output)
        showError(failure);
    return output;
}

void ToolWindow::showError(const QString &message)
{
    // The box is modal and returns only when closed, but events are still handled meanwhile, so
    // other slots can run before the caller goes on.
    QMessageBox::critical(this, trMain("Error"), message);
}

void ToolWindow::showStatus(const QString &text)
{
    // A timeout of 0 keeps the text until another message replaces it or it is cleared.
    statusBar()->showMessage(text, 0);
}

QString ToolWindow::fileSizeText(qint64 bytes)
{
    return trMain("file size: %1 b").arg(bytes);
}

int ToolWindow::usableBlockSize() const
{
    return engine::usableBlockSize(blockSize);
}

bool ToolWindow::seekAndBlockSize(qint64 &seek, int &block)
{
    // Without a seek field the job starts at 0, and an empty field reads as 0 too. "20,000" does
    // not read as shown and "-5" is negative, so both bring up the box, as does a block size of 0.
    // Both results are set even when this gives false, so callers must test the return value
    // before they use them.
    FieldNumbers fields;
    seek = frame_.seekField ? fields.read<qint64>(frame_.seekField->text()) : 0;
    block = usableBlockSize();
    if (!fields.readAsShown() || seek < 0 || block == 0) {
        showError(trMain("Incorrect parameters"));
        return false;
    }
    return true;
}

