// qxCombine: the value-by-value saturating sum of two IQ files.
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

    // Take a file for input 1 or input 2; a name that does not exist is ignored.
    void setFileName1(const QString &name);
    void setFileName2(const QString &name);

protected:
    void readRecentFiles(QSettings &settings) override;
    void writeRecentFiles(QSettings &settings) override;
    void namesDropped(const QStringList &names) override;
    void handleCommandLine(const QStringList &arguments) override;
    void startPressed() override;

private slots:
    void on_actionFileOpen1_triggered();
    void on_actionFileOpen2_triggered();

private:
    void runSum(QFile &input1, QFile &input2, int block);

    QString recentFile1;
    QString recentFile2;
};
