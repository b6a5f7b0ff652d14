#include "mainwindow.h"

#include "blockjobs.h"
#include "engine/iq.h"
#include "numberfields.h"
#include "outputname.h"

#include <QFile>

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
    const std::unique_ptr<JobOutput> output = openOutput(outputname::prefixed(recentFile, QStringLiteral("inv_")));
    if (!output)
        return;
    JobInput in(input);
    in.seek(seek);
    InPlaceJob job(in, *output, block, [](char *bytes, qint64 count) {
        engine::invertIqBlock(bytes, count / engine::kSampleBytes);
    });
    runBlockJob(job, trMain("Completed"));
}
