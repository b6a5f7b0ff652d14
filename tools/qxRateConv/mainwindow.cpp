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
    // Its last signals must not reach this half-destroyed window.
    process->disconnect(this);
    // A run in progress ends with the window: SoX is killed, and its output
    // stays as far as SoX had written it.
    if (output) {
        process->kill();
        process->waitForFinished(30000);
        output->commit();
    }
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
    const QString inputName = QFileInfo(recentFile).absoluteFilePath();
    if (!fields.readAsShown() || sampleRateIn == 0 || sampleRateOut == 0) {
        showError(trMain("Incorrect samplerate"));
        return;
    }
    if (!QFileInfo::exists(soxProgram)) {
        showError(trMain("sox not found"));
        return;
    }
    // SoX writes the output's temporary file, never the input.
    output = openOutput(soxCommand(inputName, sampleRateIn, sampleRateOut).output);
    if (!output)
        return;
    const SoxCommand command = soxCommand(inputName, sampleRateIn, sampleRateOut, output->temporaryPath());
    startExternalJob();
    soxMessages.clear();
    inputPath = input.fileName();
    inputSize = input.size();
    process->start(QFileInfo(soxProgram).absoluteFilePath(), command.arguments, QIODevice::ReadWrite);
    // A start that failed at once has already reported itself.
    if (running())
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
    // Killed (a stop) or crashed, SoX leaves the output as far as it came.
    if (exitStatus == QProcess::CrashExit) {
        endRun(trMain("CrashExit"));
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
        // SoX names the file it wrote: the output's temporary file.
        endRun(trMain("Failed"), message.replace(output->temporaryPath(), output->path()));
    } else if (QFileInfo(inputPath).size() < inputSize) {
        // SoX ended by itself at the input's end, which came early.
        endRun(trMain("Failed"), trMain("File %1 not read").arg(inputPath));
    } else {
        endRun(trMain("Completed"));
    }
}

// A SoX file that exists but cannot be run: no finished signal follows.
void MainWindow::slotProcessError(QProcess::ProcessError error)
{
    if (error != QProcess::FailedToStart)
        return;
    endRun(trMain("Failed"), trMain("sox not started"));
}

void MainWindow::endRun(QString status, QString failure)
{
    if (failure.isEmpty() && !output->commit()) {
        status = trMain("Failed");
        failure = output->notWritten();
    }
    output.reset(); // the output of a failed run goes
    endExternalJob();
    showStatus(status);
    if (!failure.isEmpty())
        showError(failure);
}
