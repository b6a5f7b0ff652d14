// qxTapFilter: filters an IQ file with FIR coefficients typed into the text
// field or imported from a GNU Radio taps file or a MATLAB .fcf export.
#pragma once

#include "firwindow.h"
#include "ui_mainwindow.h"

#include <QCoreApplication>

#include <vector>

class MainWindow : public FirWindow, public Ui::MainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr,
                        const QStringList &arguments = QCoreApplication::arguments());

    // The importers: the coefficient text of the file becomes the text field's
    // content. A file that cannot be opened changes nothing; a GNU Radio file
    // without a "taps" line shows the last coefficient text taken or imported.
    void importGnuRadioTaps(QString fileName);
    void importMatlabFcf(QString fileName);

protected:
    void readProgramSettings(QSettings &settings) override;
    void writeProgramSettings(QSettings &settings) override;
    bool checkBeforeOpen() override;
    void runJob(QFile &input) override;

private slots:
    void on_actionImport_triggered();

private:
    QString recentFilterPath;         // folder of the last chosen coefficient file
    QString tapsText;                 // the coefficient text last taken at Start or imported
    std::vector<double> checkedTaps;  // the coefficients checked for the Start in progress
};
