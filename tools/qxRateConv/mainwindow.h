// qxRateConv: resampling of an IQ file by SoX, run as a child process.
#pragma once

#include "sox.h"
#include "toolwindow.h"
#include "ui_mainwindow.h"

#include <QCoreApplication>
#include <QProcess>

#include <memory>

class MainWindow : public ToolWindow, public Ui::MainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr,
                        const QStringList &arguments = QCoreApplication::arguments());
    ~MainWindow() override;

protected:
    void readProgramSettings(QSettings &settings) override;
    void writeProgramSettings(QSettings &settings) override;
    void runJob(QFile &input) override;
    void stopJob() override;

    // The SoX program: "sox/sox" beside the executable.
    QString soxProgram;

private slots:
    void slotStandartError();
    void slotStandartOutput();
    void slotProcessFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void slotProcessError(QProcess::ProcessError error);

private:
    // The end of a run: the output moved to its name (removed after a
    // failure), then the status and the failure's box.
    void endRun(QString status, QString failure = QString());

    quint32 sampleRateIn = 0;
    quint32 sampleRateOut = 0;
    // SoX reads the input itself, to its end whatever it is then: the input
    // as it was at the start, to tell a run on a file that shrank meanwhile.
    QString inputPath;
    qint64 inputSize = 0;
    // The output SoX writes, moved to its name when SoX ends by itself or is stopped.
    std::unique_ptr<JobOutput> output;
    QProcess *process = nullptr;
    SoxMessages soxMessages;
};
