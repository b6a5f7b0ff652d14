/*
 * Sets up the window that packs bit text into bytes; the work itself is left to BitTextWindow,
 * told the direction.
 */
#include "mainwindow.h"

namespace {

ToolIdentity programIdentity()
{
    ToolIdentity id("qxBitCompact", ":/img/cmpctimg.png", "pack bit stream 0101 to bytes data file",
                    ToolIdentity::NoStartupRestore);
    id.openFilter = QStringLiteral("Bit file (*.bit);;Text file (*.txt);;Raw Data (*)");
    return id;
}

} // namespace

MainWindow::MainWindow(QWidget *parent, const QStringList &arguments)
    : BitTextWindow(programIdentity(), Direction::Compact, parent)
{
    // Must come first: it creates the widgets handed to initFrame.
    setupUi(this);
    initFrame({fileNameLineEdit, openToolButton, actionFileOpen, nullptr}, arguments);
}
