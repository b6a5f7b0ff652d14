#include "mainwindow.h"

#include "engine/aligned.h"
#include "job.h"
#include "numberfields.h"

#include <QFile>
#include <QFileInfo>

MainWindow::MainWindow(QWidget *parent, const QStringList &arguments)
    : ToolWindow(ToolIdentity("qxExtract", ":/img/qxExtract.png",
                              "cutting and saving a file fragment"), parent)
{
    setupUi(this);
    initFrame({lineEditFileName, toolButtonOpen, actionFileOpen, nullptr}, arguments);
}

void MainWindow::on_lineEditCutStart_textChanged(const QString &text)
{
    lineEditCutSize->setText(cut.startChanged(text));
}

void MainWindow::on_lineEditCutEnd_textChanged(const QString &text)
{
    lineEditCutSize->setText(cut.endChanged(text));
}

void MainWindow::on_lineEditCutSize_textChanged(const QString &text)
{
    lineEditCutEnd->setText(cut.sizeChanged(text));
}

void MainWindow::showFile(qint64 size)
{
    labelFileSize->setText(fileSizeText(size));
    cut.setValues(0, size, size);
    // Each text is taken after the previous field's chain has run.
    lineEditCutStart->setText(QString::number(cut.start()));
    lineEditCutEnd->setText(QString::number(cut.end()));
    lineEditCutSize->setText(QString::number(cut.size()));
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
    FieldNumbers fields;
    const qint64 start = fields.read<qint64>(lineEditCutStart->text());
    const qint64 size = fields.read<qint64>(lineEditCutSize->text());
    if (!fields.readAsShown()) {
        showError(trMain("Incorrect parameters"));
        return;
    }
    QFile output;
    if (!openOutput(output, QFileInfo(recentFile).absoluteFilePath() + QStringLiteral(".cut")))
        return;

    Job job(*this);
    engine::AlignedBuffer<char> buffer(static_cast<size_t>(blockSize));
    // A negative start reads from the first byte; a start at or past the end
    // leaves nothing to read.
    input.seek(qBound<qint64>(0, start, input.size()));
    // "block: N" follows each block read in full within the size; the block
    // that the size cuts short ends the job without it.
    job.copy(input, output, size, buffer.data(), blockSize, [&](qint64 n) {
        if (n < blockSize && !input.atEnd())
            return false;
        job.blockDone();
        return job.running() && !input.atEnd();
    });
    job.finish({&output, &input}, trMain("Completed"));
}
