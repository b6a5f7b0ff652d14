#include "mainwindow.h"

#include "numberfields.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

MainWindow::MainWindow(QWidget *parent, const QStringList &arguments)
    : ToolWindow(ToolIdentity("qxRateConv", ":/img/qxMirror.png", "Resampling of IQ data files"),
                              parent),
      soxProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/sox/sox"))
{
    setupUi(this);
    auto *rateValidator = wholeNumberValidator(0, 1410065407, this);
    lineEditSamplerateIn->setValidator(rateValidator);
    lineEditSamplerateOut->setValidator(rateValidator);

    // One child-process object serves every run and dies with the window.
    process = new QProcess(this);
    connect(process, &QProcess::readyReadStandardError, this, &MainWindow::slotStandartError);
    connect(process, &QProcess::readyReadStandardOutput, this, &MainWindow::slotStandartOutput);
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &MainWindow::slotProcessFinished);
    connect(process, &QProcess::errorOccurred, this, &MainWindow::slotProcessError);

    initFrame({lineEditFileName, toolButtonOpen, actionFileOpen, nullptr}, arguments);
}

MainWindow::~MainWindow()
{
    // The process object is destroyed with the window's children: it kills a
    // running SoX and waits for it. Its last signals must not reach this
    // half-destroyed window.
    process->disconnect(this);
}

void MainWindow::readProgramSettings(QSettings &settings)
{
    lineEditSamplerateIn->setText(
        settings.value(QStringLiteral("LastParam/SampleRateIn"), QStringLiteral("9600")).toString());
    lineEditSamplerateOut->setText(
        settings.value(QStringLiteral("LastParam/SampleRateOut"), QStringLiteral("8000")).toString());
}

void MainWindow::writeProgramSettings(QSettings &settings)
{
    settings.setValue(QStringLiteral("LastParam/SampleRateIn"), lineEditSamplerateIn->text());
    settings.setValue(QStringLiteral("LastParam/SampleRateOut"), lineEditSamplerateOut->text());
}

// The input is open only to prove that it can be read; SoX reads it itself.
void MainWindow::runJob(QFile &input)
{
    FieldNumbers fields;
    sampleRateIn = fields.read<uint>(lineEditSamplerateIn->text());
    sampleRateOut = fields.read<uint>(lineEditSamplerateOut->text());
    const SoxCommand command = soxCommand(QFileInfo(recentFile).absoluteFilePath(),
                                          sampleRateIn, sampleRateOut);
    if (!fields.readAsShown() || sampleRateIn == 0 || sampleRateOut == 0) {
        showError(trMain("Incorrect samplerate"));
        return;
    }
    if (!QFileInfo::exists(soxProgram)) {
        showError(trMain("sox not found"));
        return;
    }
    // SoX would replace its own input.
    if (isJobInput(command.output)) {
        showError(trMain("Output file %1 is the input file").arg(command.output));
        return;
    }
    running = true;
    soxMessages.clear();
    inputPath = input.fileName();
    inputSize = input.size();
    process->start(QFileInfo(soxProgram).absoluteFilePath(), command.arguments, QIODevice::ReadWrite);
    // A start that failed at once has already reported itself.
    if (running)
        showStatus(trMain("Resampling, wait"));
}

// Stays running until SoX has ended and slotProcessFinished has run.
void MainWindow::stopJob()
{
    process->kill();
}

void MainWindow::slotStandartError()
{
    const QByteArray chunk = process->readAllStandardError();
    soxMessages.add(chunk);
    showStatus(soxProgressMessage(chunk));
    QCoreApplication::processEvents();
}

// SoX writes nothing of use on standard output; one line is taken and dropped.
void MainWindow::slotStandartOutput()
{
    process->readLine();
}

void MainWindow::slotProcessFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    running = false;
    if (exitStatus == QProcess::CrashExit) {
        showStatus(trMain("CrashExit"));
        return;
    }
    soxMessages.add(process->readAllStandardError());
    if (exitCode != 0 || !soxMessages.failure().isEmpty()) {
        // SoX ended by itself and failed, even if with code 0 (as after a
        // write that failed): its failure message, or its last, says why.
        QString message = soxMessages.failure();
        if (message.isEmpty())
            message = soxMessages.lastLine();
        if (message.isEmpty())
            message = trMain("sox exit code %1").arg(exitCode);
        showStatus(trMain("Failed"));
        showError(message);
    } else if (QFileInfo(inputPath).size() < inputSize) {
        // SoX ended by itself at the input's end, which came early.
        showStatus(trMain("Failed"));
        showError(trMain("File %1 not read").arg(inputPath));
    } else {
        showStatus(trMain("Completed"));
    }
}

// A SoX file that exists but cannot be run: no finished signal follows.
void MainWindow::slotProcessError(QProcess::ProcessError error)
{
    if (error != QProcess::FailedToStart)
        return;
    running = false;
    showStatus(trMain("Failed"));
    showError(trMain("sox not started"));
}
