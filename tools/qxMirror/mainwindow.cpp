#include "mainwindow.h"

#include "engine/iq.h"
#include "job.h"

#include <QFile>
#include <QFileInfo>
#include <QIntValidator>


namespace {

ToolIdentity programIdentity()
{
    ToolIdentity id;
    id.programName = QStringLiteral("qxMirror");
    id.settingsName = QStringLiteral("qxMirror");
    id.windowIcon = QStringLiteral(":/img/qxMirror.png");
    id.openFilter = QStringLiteral("Raw Data (*)");
    id.aboutDescription = QStringLiteral("invertation IQ data");
    id.readsBlockSize = true;
    return id;
}

} // namespace

MainWindow::MainWindow(QWidget *parent, const QStringList &arguments)
    : ToolWindow(programIdentity(), parent)
{
    setupUi(this);
    lineEditSeek->setValidator(new QIntValidator(0, 1410065407, this));
    initFrame({lineEditFileName, toolButtonOpen, actionFileOpen, lineEditSeek}, arguments);
}

void MainWindow::runJob(QFile &input)
{
    int block = 0;
    if (!seekAndBlockSize(seek, block))
        return;
    const QFileInfo info(recentFile);
    QFile output;
    if (!openOutput(output, info.absolutePath() + QStringLiteral("/inv_") + info.fileName()))
        return;

    Job job(*this);
    input.seek(seek);
    job.forEachIqBlock(input, output, block, [](char *bytes, int samples) {
        engine::invertIqBlock(bytes, samples);
    });
    job.finish({&output, &input}, trMain("Completed"));
}
