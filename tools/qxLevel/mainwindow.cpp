#include "mainwindow.h"

#include "engine/aligned.h"
#include "engine/level.h"
#include "job.h"
#include "numberfields.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>

MainWindow::MainWindow(QWidget *parent, const QStringList &arguments)
    : ToolWindow(ToolIdentity("qxLevel", ":/img/qxMirror.png", "Normalization of IQ data level",
                              ToolIdentity::ReadsBlockSize), parent)
{
    setupUi(this);
    auto *validator = wholeNumberValidator(0, 1410065407, this);
    lineEditSeek->setValidator(validator);
    lineEditMaximum->setValidator(validator);
    initFrame({lineEditFileName, toolButtonOpen, actionFileOpen, lineEditSeek}, arguments);
}

void MainWindow::readProgramSettings(QSettings &settings)
{
    lineEditMaximum->setText(settings.value(QStringLiteral("LastParam/Maximum"), QStringLiteral("1400")).toString());
}

void MainWindow::writeProgramSettings(QSettings &settings)
{
    settings.setValue(QStringLiteral("LastParam/Maximum"), lineEditMaximum->text());
}

void MainWindow::runJob(QFile &input)
{
    int block = 0;
    if (!seekAndBlockSize(seek, block))
        return;
    // The maximum is read when the measuring pass has ended; a text that
    // would not read as shown is refused before anything is written.
    if (!readsAsShown(lineEditMaximum->text(), true)) {
        showError(trMain("Incorrect parameters"));
        return;
    }
    const QFileInfo info(recentFile);
    QFile output;
    if (!openOutput(output, info.absolutePath() + QStringLiteral("/norm_") + info.fileName()))
        return;

    Job job(*this);
    engine::AlignedBuffer<char> bytes(block);

    // Pass 1: the largest magnitude from Seek on, -32768 counting as 32768.
    input.seek(seek);
    int peak = 0;
    job.forEachBlock(input, bytes.data(), block, [&](qint64 n) {
        peak = std::max(peak, engine::peakMagnitude(bytes.data(), n / 2));
        return true;
    });

    // Pass 2: the bytes before Seek (a header) are copied as they are, the
    // values from Seek on are scaled, so the output is as long as the input.
    job.restartBlockIndex();
    const float scale = fieldNumber<float>(lineEditMaximum->text()).value_or(0.0f) / float(peak);
    input.seek(0);
    const qint64 header = std::min(seek, input.size());
    const qint64 copied = !job.running() ? 0
                          : job.copy(input, output, header, bytes.data(), block, [&](qint64) {
                                job.blockDone();
                                return job.running();
                            });
    if (copied == header) {
        job.forEachBlock(input, bytes.data(), block, [&](qint64 n) {
            engine::scaleInt16(bytes.data(), n / 2, scale);
            return job.write(output, bytes.data(), n);
        });
    }
    job.finish({&output, &input}, trMain("Completed"));
}
