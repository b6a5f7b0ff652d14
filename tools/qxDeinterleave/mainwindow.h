// qxDeinterleave: splits an IQ file into a file of its I values and a file of
// its Q values.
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
    void runJob(QFile &input) override;

private:
    qint64 seek = 0;
};
