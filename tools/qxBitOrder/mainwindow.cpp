#include "mainwindow.h"

#include "engine/aligned.h"
#include "engine/bits.h"
#include "job.h"

#include <QFile>
#include <QFileInfo>

namespace {

ToolIdentity programIdentity()
{
    ToolIdentity id;
    id.programName = QStringLiteral("qxBitOrder");
    id.settingsName = QStringLiteral("qxBitOrder");
    id.windowIcon = QStringLiteral(":/img/qxBitOrder.png");
    id.openFilter = QStringLiteral("Raw Data (*)");
    id.aboutDescription = QStringLiteral("toggle endian<br>Little Endian (Intel) -- Big Endian (Motorola)");
    id.restoresRecentFile = false;
    return id;
}

constexpr qint64 kBlockSize = 1000 * 1024;

} // namespace

MainWindow::MainWindow(QWidget *parent, const QStringList &arguments)
    : ToolWindow(programIdentity(), parent)
{
    setupUi(this);
    initFrame({fileNameLineEdit, openToolButton, actionFileOpen, nullptr}, arguments);
}

void MainWindow::runJob(QFile &input)
{
    // "<base>_rev.<complete suffix>": base up to the first dot, so the output
    // never has the input's name.
    const QFileInfo info(recentFile);
    QFile output;
    if (!openOutput(output, info.absolutePath() + QLatin1Char('/') + info.baseName()
                                + QStringLiteral("_rev.") + info.completeSuffix()))
        return;

    Job job(*this);
    engine::AlignedBuffer<char> buffer(kBlockSize);
    job.forEachBlock(input, buffer.data(), kBlockSize, [&](qint64 n) {
        engine::reverseBitsBlock(reinterpret_cast<unsigned char *>(buffer.data()), n);
        return job.write(output, buffer.data(), n);
    });
    job.finish({&output, &input}, trMain("Completed"));
}
