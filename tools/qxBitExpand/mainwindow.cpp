/*
 * Sets up the window that writes bytes out as bit text, with BitTextWindow doing the work in the
 * Expand direction.
 */
#include "mainwindow.h"

namespace {

ToolIdentity programIdentity()
{
    ToolIdentity id("qxBitExpand", ":/img/xpandimg_x128.png", "unpack byte data to bit stream 0101",
                    ToolIdentity::NoStartupRestore);
    id.openFilter = QStringLiteral("Bit file (*.bit);;Raw Data (*)");
    return id;
}

} // namespace

MainWindow::MainWindow(QWidget *parent, const QStringList &arguments)
    : BitTextWindow(programIdentity(), Direction::Expand, parent)
{
    // Creates the widgets that initFrame is given next.
    setupUi(this);
    initFrame({fileNameLineEdit, openToolButton, actionFileOpen, nullptr}, arguments);
}
