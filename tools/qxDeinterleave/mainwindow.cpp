#include "mainwindow.h"

#include "engine/aligned.h"
#include "engine/int16ops.h"
#include "engine/iq.h"
#include "job.h"
#include "numberfields.h"

#include <QFile>
#include <QFileInfo>

MainWindow::MainWindow(QWidget *parent, const QStringList &arguments)
    : ToolWindow(ToolIdentity("qxDeinterleave", ":/img/qxMirror.png", "Split IQ to Re and Im part",
                              ToolIdentity::ReadsBlockSize), parent)
{
    setupUi(this);
    lineEditSeek->setValidator(wholeNumberValidator(0, 1410065407, this));
    initFrame({lineEditFileName, toolButtonOpen, actionFileOpen, lineEditSeek}, arguments);
}

void MainWindow::runJob(QFile &input)
{
    int block = 0;
    if (!seekAndBlockSize(seek, block))
        return;
    const QFileInfo info(recentFile);
    QFile re;
    QFile im;
    if (!openOutput(re, info.absolutePath() + QStringLiteral("/re_") + info.fileName())
        || !openOutput(im, info.absolutePath() + QStringLiteral("/im_") + info.fileName()))
        return;

    Job job(*this);
    // The byte block is read into int16 storage so the split reads whole values.
    engine::AlignedBuffer<int16_t> bytes(block / 2);
    engine::AlignedBuffer<int16_t> reValues(block / engine::kSampleBytes);
    engine::AlignedBuffer<int16_t> imValues(block / engine::kSampleBytes);
    input.seek(seek);
    job.forEachBlock(input, reinterpret_cast<char *>(bytes.data()), block, [&](qint64 n) {
        // Only complete samples count: a partial last sample gives neither output anything.
        const qint64 samples = n / engine::kSampleBytes;
        engine::splitComplex(bytes.data(), reValues.data(), imValues.data(), samples);
        return job.write(re, reinterpret_cast<const char *>(reValues.data()), 2 * samples)
               && job.write(im, reinterpret_cast<const char *>(imValues.data()), 2 * samples);
    });
    job.finish({&re, &im, &input}, trMain("Completed"));
}
