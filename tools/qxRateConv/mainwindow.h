// qxRateConv: resampling of an IQ file by SoX, run as a child process.
#pragma once

#include "sox.h"
#include "toolwindow.h"
#include "ui_mainwindow.h"

#include <QCoreApplication>
#include <QProcess>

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
    quint32 sampleRateIn = 0;
    quint32 sampleRateOut = 0;
    // SoX reads the input itself, to its end whatever it is then: the input
    // as it was at the start, to tell a run on a file that shrank meanwhile.
    QString inputPath;
    qint64 inputSize = 0;
    QProcess *process = nullptr;
    SoxMessages soxMessages;
};
