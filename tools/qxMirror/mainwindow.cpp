#include "mainwindow.h"

#include "engine/iq.h"
#include "job.h"
#include "numberfields.h"

#include <QFile>
#include <QFileInfo>

MainWindow::MainWindow(QWidget *parent, const QStringList &arguments)
    : ToolWindow(ToolIdentity("qxMirror", ":/img/qxMirror.png", "invertation IQ data",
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
