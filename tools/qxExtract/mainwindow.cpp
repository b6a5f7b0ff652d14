#include "mainwindow.h"

#include "engine/aligned.h"
#include "job.h"

#include <QFile>
#include <QFileInfo>

namespace {

ToolIdentity programIdentity()
{
    ToolIdentity id;
    id.programName = QStringLiteral("qxExtract");
    id.settingsName = QStringLiteral("qxExtract");
    id.windowIcon = QStringLiteral(":/img/qxExtract.png");
    id.openFilter = QStringLiteral("Raw Data (*)");
    id.aboutDescription = QStringLiteral("cutting and saving a file fragment");
    return id;
}

// Decimal, signed 64-bit; text that does not parse reads as 0.
qint64 parsed(const QString &text)
{
    return text.toLongLong(nullptr, 10);
}

// Sum and difference that wrap around in two's complement (done unsigned, as
// signed overflow is undefined).
QString wrappedSum(qint64 a, qint64 b)
{
    return QString::number(qint64(quint64(a) + quint64(b)));
}

QString wrappedDifference(qint64 a, qint64 b)
{
    return QString::number(qint64(quint64(a) - quint64(b)));
}

} // namespace

MainWindow::MainWindow(QWidget *parent, const QStringList &arguments)
    : ToolWindow(programIdentity(), parent)
{
    setupUi(this);
    initFrame({lineEditFileName, toolButtonOpen, actionFileOpen, nullptr}, arguments);
}

void MainWindow::on_lineEditCutStart_textChanged(const QString &text)
{
    cutStart = parsed(text);
    lineEditCutSize->setText(wrappedDifference(cutEnd, cutStart));
}

void MainWindow::on_lineEditCutEnd_textChanged(const QString &text)
{
    cutEnd = parsed(text);
    lineEditCutSize->setText(wrappedDifference(cutEnd, cutStart));
}

void MainWindow::on_lineEditCutSize_textChanged(const QString &text)
{
    cutSize = parsed(text);
    lineEditCutEnd->setText(wrappedSum(cutStart, cutSize));
}

void MainWindow::showFile(qint64 size)
{
    labelFileSize->setText(fileSizeText(size));
    cutStart = 0;
    cutEnd = cutSize = size;
    // Each text is taken after the previous field's chain has run.
    lineEditCutStart->setText(QString::number(cutStart));
    lineEditCutEnd->setText(QString::number(cutEnd));
    lineEditCutSize->setText(QString::number(cutSize));
}

void MainWindow::recentFileRestored(const QFileInfo &info)
{
    showFile(info.size());
}

void MainWindow::fileAccepted(const QFileInfo &info, qint32)
{
    showFile(info.size());
}

void MainWindow::runJob(QFile &input)
{
    blockSize = int(Job::kCopyBufferSize);
    cutStart = parsed(lineEditCutStart->text());
    cutSize = parsed(lineEditCutSize->text());
    QFile output;
    if (!openOutput(output, QFileInfo(recentFile).absoluteFilePath() + QStringLiteral(".cut")))
        return;

    Job job(*this);
    engine::AlignedBuffer<char> buffer(static_cast<size_t>(blockSize));
    // A negative start reads from the first byte; a start at or past the end
    // leaves nothing to read.
    input.seek(qBound<qint64>(0, cutStart, input.size()));
    // "block: N" follows each block read in full within the size; the block
    // that the size cuts short ends the job without it.
    job.copy(input, output, cutSize, buffer.data(), blockSize, [&](qint64 n) {
        if (n < blockSize && !input.atEnd())
            return false;
        job.blockDone();
        return job.running() && !input.atEnd();
    });
    job.finish({&output, &input}, trMain("Completed"));
}
