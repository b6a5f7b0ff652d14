/*
 * Shows 64-bit counts on a bar with an int range by shifting the total and each count right by the
 * same amount.
 */
#include "statusprogress.h"

#include <QMainWindow>
#include <QProgressBar>
#include <QStatusBar>

#include <limits>

ProgressUnit ProgressUnit::forTotal(qint64 total)
{
    ProgressUnit unit;
    // A total of 2147483647 keeps shift 0; 2147483648 takes shift 1 and a range of 1073741824.
    while ((total >> unit.shift) > std::numeric_limits<int>::max())
        ++unit.shift;
    return unit;
}

StatusProgress::StatusProgress(QMainWindow &window, qint64 total)
    : window_(window), bar_(new QProgressBar(&window)), unit_(ProgressUnit::forTotal(total))
{
    bar_->setObjectName(QStringLiteral("progressBar"));
    bar_->setRange(0, unit_.scaled(total));
    bar_->setValue(0);
    window_.statusBar()->addPermanentWidget(bar_, 0);
}

StatusProgress::~StatusProgress()
{
    window_.statusBar()->removeWidget(bar_);
    bar_->deleteLater();
}

void StatusProgress::setValue(qint64 done)
{
    bar_->setValue(unit_.scaled(done));
}
