// qxLowpass: low-pass filters an IQ file with a Bartlett-windowed sinc
// designed from the sample rate, the bandwidth to keep and the tap count.
#pragma once

#include "firwindow.h"
#include "ui_mainwindow.h"

#include <QCoreApplication>

class MainWindow : public FirWindow, public Ui::MainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr,
                        const QStringList &arguments = QCoreApplication::arguments());

protected:
    void readProgramSettings(QSettings &settings) override;
    void writeProgramSettings(QSettings &settings) override;
    void runJob(QFile &input) override;
};
