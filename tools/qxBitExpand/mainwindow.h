// qxBitExpand: bytes written out as bit text.
#pragma once

#include "bittextwindow.h"
#include "ui_mainwindow.h"

#include <QCoreApplication>

class MainWindow : public BitTextWindow, public Ui::MainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr,
                        const QStringList &arguments = QCoreApplication::arguments());
};
