// qxExtract: a byte range of a file saved as a new file, the range given by
// three linked fields (start, end, size).
#pragma once

#include "cutfields.h"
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
    void recentFileRestored(const QFileInfo &info) override;
    void fileAccepted(const QFileInfo &info, qint32 headerValue) override;
    void runJob(QFile &input) override;

private slots:
    // The three fields stay linked while the user types (CutFields).
    void on_lineEditCutStart_textChanged(const QString &text);
    void on_lineEditCutEnd_textChanged(const QString &text);
    void on_lineEditCutSize_textChanged(const QString &text);

private:
    // The size label, then the whole file as the range.
    void showFile(qint64 size);

    CutFields cut;
};
