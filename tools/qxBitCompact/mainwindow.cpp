#include "mainwindow.h"

namespace {

ToolIdentity programIdentity()
{
    ToolIdentity id;
    id.programName = QStringLiteral("qxBitCompact");
    id.settingsName = QStringLiteral("qxBitCompact");
    id.windowIcon = QStringLiteral(":/img/cmpctimg.png");
    id.openFilter = QStringLiteral("Bit file (*.bit);;Text file (*.txt);;Raw Data (*)");
    id.aboutDescription = QStringLiteral("pack bit stream 0101 to bytes data file");
    id.restoresRecentFile = false;
    return id;
}

} // namespace

MainWindow::MainWindow(QWidget *parent, const QStringList &arguments)
    : BitTextWindow(programIdentity(), Direction::Compact, parent)
{
    setupUi(this);
    initFrame({fileNameLineEdit, openToolButton, actionFileOpen, nullptr}, arguments);
}
