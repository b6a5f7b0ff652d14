// qxFreqShift: moves the spectrum of an IQ file down by a chosen frequency.
#pragma once

#include "toolwindow.h"
#include "ui_mainwindow.h"

#include <QCoreApplication>

class MainWindow : public ToolWindow, public Ui::MainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr,
                        const QStringList &arguments = QCoreApplication::arguments());

protected:
    void readRecentFileSettings(QSettings &settings) override;
    void writeProgramSettings(QSettings &settings) override;
    void fileAccepted(const QFileInfo &info, qint32 headerValue) override;
    void runJob(QFile &input) override;

private:
    qint64 seek = 0;
    int sampleRate = 0;
    int freq = 0;
};
