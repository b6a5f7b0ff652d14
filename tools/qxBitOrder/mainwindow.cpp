/*
 * Reverses bits throughout a file, block by block, and writes the result to a new file beside the
 * tagged name's base; runInPlaceJob drives the blocks.
 */
#include "mainwindow.h"

#include "engine/bits.h"
#include "outputname.h"

namespace {

constexpr qint64 kBlockSize = 1000 * 1024;

} // namespace

MainWindow::MainWindow(QWidget *parent, const QStringList &arguments)
    : ToolWindow(ToolIdentity("qxBitOrder", ":/img/qxBitOrder.png",
                              "toggle endian<br>Little Endian (Intel) -- Big Endian (Motorola)",
                              ToolIdentity::NoStartupRestore),
                 parent)
{
    // The widgets must exist before initFrame receives them.
    setupUi(this);
    initFrame({fileNameLineEdit, openToolButton, actionFileOpen, nullptr}, arguments);
}

// An input "a.tar.gz" gives "a_rev.tar.gz". Each block is changed in its own buffer by one call,
// so the task group stays unused.
void MainWindow::runJob(QFile &input)
{
    // "<base>_rev.<complete suffix>": base up to the first dot, so the output
    // never has the input's name.
    runInPlaceJob(input, 0, outputname::taggedAtFirstDot(recentFile, QStringLiteral("_rev")), kBlockSize,
                  [](char *bytes, qint64 count, engine::TaskGroup &) {
                      engine::reverseBitsBlock(reinterpret_cast<unsigned char *>(bytes), count);
                  },
                  trMain("Completed"));
}
