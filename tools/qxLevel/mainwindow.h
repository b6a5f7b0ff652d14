// qxLevel: scales the 16-bit values of an IQ file so that its peak becomes a
// chosen maximum (a measuring pass, then a scaling pass).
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
    void readProgramSettings(QSettings &settings) override;
    void writeProgramSettings(QSettings &settings) override;
    void runJob(QFile &input) override;

private:
    qint64 seek = 0;
};
