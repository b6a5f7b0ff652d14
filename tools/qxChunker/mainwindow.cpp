#include "mainwindow.h"

#include "engine/aligned.h"
#include "job.h"
#include "numberfields.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <limits>

namespace {

// "Write/BlockSize" is kept and written back; the split itself does not use it.
constexpr int kDefaultWriteBlockSize = 10485760;

} // namespace

qint64 partSizeFor(qint64 value, int unitIndex)
{
    const int shift = unitIndex >= 1 && unitIndex <= 3 ? 10 * unitIndex : 0;
    if (value <= 0 || value > (std::numeric_limits<qint64>::max() >> shift))
        return 0;
    return value << shift;
}

int partIndexWidth(qint64 size, qint64 partSize)
{
    return int(QString::number(size / partSize).size());
}

MainWindow::MainWindow(QWidget *parent, const QStringList &arguments)
    : ToolWindow(ToolIdentity("qxChunker", ":/img/qxChunker.png",
                              "splitting a large file on<br>several fragments"), parent)
{
    setupUi(this);
    initFrame({lineEditFileName, toolButtonOpen, actionFileOpen, nullptr}, arguments);
}

void MainWindow::readProgramSettings(QSettings &settings)
{
    lineEditPartSize->setText(settings.value(QStringLiteral("Part/PartSize"), QStringLiteral("1000000")).toString());
    // An index outside the box leaves it without a selection (-1).
    comboBoxSize->setCurrentIndex(settings.value(QStringLiteral("Part/Units"), 0).toInt());
    blockSize = settings.value(QStringLiteral("Write/BlockSize"), kDefaultWriteBlockSize).toInt();
}

void MainWindow::writeProgramSettings(QSettings &settings)
{
    settings.setValue(QStringLiteral("Part/PartSize"), lineEditPartSize->text());
    settings.setValue(QStringLiteral("Write/BlockSize"), blockSize);
    settings.setValue(QStringLiteral("Part/Units"), comboBoxSize->currentIndex());
}

void MainWindow::recentFileRestored(const QFileInfo &info)
{
    labelFileSize->setText(fileSizeText(info.size()));
}

void MainWindow::fileAccepted(const QFileInfo &info, qint32)
{
    labelFileSize->setText(fileSizeText(info.size()));
}

void MainWindow::runJob(QFile &input)
{
    FieldNumbers fields;
    partSize = partSizeFor(fields.read<qint64>(lineEditPartSize->text()), comboBoxSize->currentIndex());
    if (!fields.readAsShown() || partSize <= 0) {
        showError(trMain("Incorrect parameters"));
        return;
    }
    const QFileInfo info(recentFile);
    const QString folder = info.absoluteFilePath() + QStringLiteral("_split");
    if (!QDir().mkpath(folder)) {
        showError(trMain("Folder %1 not created").arg(folder));
        return;
    }

    Job job(*this);
    job.step(trMain("Processing..."));
    // Each part is copied through a buffer of at most 10 MiB, whatever its size.
    engine::AlignedBuffer<char> buffer(static_cast<size_t>(qMin(partSize, Job::kCopyBufferSize)));
    const int width = partIndexWidth(input.size(), partSize);
    const QString name = info.fileName();
    for (qint64 index = 0; job.running() && !input.atEnd(); ++index) {
        const QString indexText = QStringLiteral("%1").arg(index, width, 10, QLatin1Char('0'));
        QFile part;
        if (!job.create(part, QStringLiteral("%1/%2.part%3").arg(folder, name, indexText)))
            break;
        const qint64 copied = job.copy(input, part, partSize, buffer.data(), qint64(buffer.size()));
        if (!job.close(part) || copied == 0)
            break;
        job.step(trMain("part: %1").arg(index));
    }
    job.finish({&input}, trMain("Completed"));
}
