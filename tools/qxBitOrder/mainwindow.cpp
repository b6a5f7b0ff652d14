#include "mainwindow.h"

#include "engine/aligned.h"
#include "engine/bits.h"
#include "job.h"

#include <QFile>
#include <QFileInfo>

namespace {

constexpr qint64 kBlockSize = 1000 * 1024;

} // namespace

MainWindow::MainWindow(QWidget *parent, const QStringList &arguments)
    : ToolWindow(ToolIdentity("qxBitOrder", ":/img/qxBitOrder.png",
                              "toggle endian<br>Little Endian (Intel) -- Big Endian (Motorola)",
                              ToolIdentity::NoStartupRestore),
                 parent)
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
