/*
 * Inverts an IQ file block by block: the job starts only once seekAndBlockSize has accepted the
 * offset and block size, and its result is named with an "inv_" prefix.
 */
#include "mainwindow.h"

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
    runInPlaceJob(input, seek, outputname::prefixed(recentFile, QStringLiteral("inv_")), block,
                  [](char *bytes, qint64 count, engine::TaskGroup &) {
                      // The count arrives in bytes but is passed on in whole samples; the integer
                      // division drops a remainder shorter than one.
                      engine::invertIqBlock(bytes, count / engine::kSampleBytes);
                  },
                  trMain("Completed"));
}
