#include "firwindow.h"

#include "engine/fir.h"
#include "job.h"

#include <QFile>
#include <QFileInfo>

QString FirWindow::outputPathWithTag(const QString &tag) const
{
    const QFileInfo info(recentFile);
    return QStringLiteral("%1/%2%3.%4").arg(info.absolutePath(), info.completeBaseName(), tag, info.suffix());
}

void FirWindow::runFirJob(QFile &input, const QString &outputPath, const std::vector<double> &taps)
{
    // This job's own filter state: nothing of an earlier job reaches it.
    engine::FirFilter filter(taps);
    QFile output;
    if (!openOutput(output, outputPath))
        return;

    Job job(*this);
    job.forEachSampleBlock(input, output, kBlockSize, [&](engine::cf32 *samples, int count) {
        filter.filterInPlace(samples, count);
    });
    job.finish({&output, &input}, trMain("Complite"));
}
