#include "mainwindow.h"

namespace {

ToolIdentity programIdentity()
{
    ToolIdentity id;
    id.programName = QStringLiteral("qxBitExpand");
    id.settingsName = QStringLiteral("qxBitExpand");
    id.windowIcon = QStringLiteral(":/img/xpandimg_x128.png");
    id.openFilter = QStringLiteral("Bit file (*.bit);;Raw Data (*)");
    id.aboutDescription = QStringLiteral("unpack byte data to bit stream 0101");
    id.restoresRecentFile = false;
    return id;
}

} // namespace

MainWindow::MainWindow(QWidget *parent, const QStringList &arguments)
    : BitTextWindow(programIdentity(), Direction::Expand, parent)
{
    setupUi(this);
    initFrame({fileNameLineEdit, openToolButton, actionFileOpen, nullptr}, arguments);
}
