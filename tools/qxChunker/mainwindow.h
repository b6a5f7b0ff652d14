// qxChunker: a file split into numbered parts of a chosen size.
#pragma once

#include "toolwindow.h"
#include "ui_mainwindow.h"

#include <QCoreApplication>

// The part size in bytes for the size field's value and the unit box's index
// (1 "Kb", 2 "Mb", 3 "Gb" shift the value left by 10, 20, 30 bits; any other
// index, no selection included, takes it in bytes). 0 when the value is 0 or
// less or its shift does not fit in a signed 64-bit number.
qint64 partSizeFor(qint64 value, int unitIndex);
// Decimal digits of a part index: those of size / partSize, at least one.
int partIndexWidth(qint64 size, qint64 partSize);

class MainWindow : public ToolWindow, public Ui::MainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr,
                        const QStringList &arguments = QCoreApplication::arguments());

protected:
    void readProgramSettings(QSettings &settings) override;
    void writeProgramSettings(QSettings &settings) override;
    void recentFileRestored(const QFileInfo &info) override;
    void fileAccepted(const QFileInfo &info, qint32 headerValue) override;
    void runJob(QFile &input) override;

private:
    qint64 partSize = 0;
};
