#include "mainwindow.h"

#include "engine/aligned.h"
#include "engine/int16ops.h"
#include "job.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cstring>

MainWindow::MainWindow(QWidget *parent, const QStringList &arguments)
    : ToolWindow(ToolIdentity("qxCombine", ":/img/qxCombine.png", "Summation of IQ data signals",
                              ToolIdentity::ReadsBlockSize | ToolIdentity::FixedTitle), parent)
{
    setupUi(this);
    toolButtonOpen1->setDefaultAction(actionFileOpen1);
    toolButtonOpen2->setDefaultAction(actionFileOpen2);
    initFrame({}, arguments);
}

void MainWindow::setFileName1(const QString &name)
{
    acceptInput(name, recentFile1, lineEditFileName1);
}

void MainWindow::setFileName2(const QString &name)
{
    acceptInput(name, recentFile2, lineEditFileName2);
}

void MainWindow::on_actionFileOpen1_triggered()
{
    setFileName1(askInputName());
}

void MainWindow::on_actionFileOpen2_triggered()
{
    setFileName2(askInputName());
}

void MainWindow::readRecentFiles(QSettings &settings)
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    recentFile1 = settings.value(QStringLiteral("Path/RecentFile1"), programFolder).toString();
    recentFile2 = settings.value(QStringLiteral("Path/RecentFile2"), programFolder).toString();
    lineEditFileName1->setText(recentFile1);
    lineEditFileName2->setText(recentFile2);
}

void MainWindow::writeRecentFiles(QSettings &settings)
{
    settings.setValue(QStringLiteral("Path/RecentFile1"), recentFile1);
    settings.setValue(QStringLiteral("Path/RecentFile2"), recentFile2);
}

void MainWindow::namesDropped(const QStringList &names)
{
    if (names.size() >= 1)
        setFileName1(names.at(0));
    if (names.size() >= 2)
        setFileName2(names.at(1));
}

void MainWindow::handleCommandLine(const QStringList &arguments)
{
    const QString first = firstArgumentInput(arguments);
    if (first.isEmpty())
        return;
    setFileName1(first);
    // A second input that does not exist is only ignored.
    if (arguments.size() >= 3)
        setFileName2(QFileInfo(arguments.at(2)).absoluteFilePath());
}

void MainWindow::startPressed()
{
    recentFile1 = lineEditFileName1->text();
    recentFile2 = lineEditFileName2->text();
    if (!checkInputName(lineEditFileName1, recentFile1)
        || !checkInputName(lineEditFileName2, recentFile2))
        return;
    QFile input1;
    QFile input2;
    if (!openInput(input1, recentFile1) || !openInput(input2, recentFile2))
        return;
    const int block = usableBlockSize();
    if (block == 0) {
        showError(trMain("Incorrect parameters"));
        return;
    }
    runSum(input1, input2, block);
}

void MainWindow::runSum(QFile &input1, QFile &input2, int block)
{
    const QFileInfo info1(recentFile1);
    const QString outputName = QStringLiteral("%1/sum_%2_%3.%4")
                                   .arg(info1.absolutePath(), info1.baseName(),
                                        QFileInfo(recentFile2).baseName(), info1.suffix());
    QFile output;
    if (!openOutput(output, outputName))
        return;

    Job job(*this);
    const int values = block / 2;
    engine::AlignedBuffer<int16_t> block1(values), block2(values), sum(values);
    char *bytes1 = reinterpret_cast<char *>(block1.data());
    char *bytes2 = reinterpret_cast<char *>(block2.data());
    char *sumBytes = reinterpret_cast<char *>(sum.data());

    // Loop 1: the common length, summed value by value; input 2 is asked for
    // as many bytes as input 1 gave, so its position keeps pace with input 1.
    job.forEachBlock(input1, bytes1, block, [&](qint64 n) {
        const qint64 got = job.read(input2, bytes2, n);
        if (got < 0)
            return false;
        const qint64 count = n / 2;
        // What input 2 no longer supplies counts as 0, a missing high byte included.
        if (2 * count > got)
            std::memset(bytes2 + got, 0, size_t(2 * count - got));
        engine::addSaturate(block1.data(), block2.data(), sum.data(), count);
        // An odd last byte of input 1 is no whole value: it passes unchanged.
        if (n % 2)
            sumBytes[n - 1] = bytes1[n - 1];
        return job.write(output, sumBytes, n);
    });

    // Loop 2: the rest of a longer input 2, copied; block numbers go on.
    // A stop or failure in loop 1 leaves job.running() false, so it does not run.
    if (input2.size() > input1.size())
        job.forEachBlock(input2, bytes2, block,
                         [&](qint64 n) { return job.write(output, bytes2, n); });

    job.finish({&output, &input1, &input2}, trMain("Completed"));
}
