/*
 * Samples the window's "progressBar" whenever the status bar shows a non-empty message, so a test
 * can compare the run of ranges and values.
 */
#include "progresswatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QStatusBar>

#include <QtTest>

ProgressWatch::ProgressWatch(QMainWindow *window) : window_(window)
{
    connect(window_->statusBar(), &QStatusBar::messageChanged, this, [this](const QString &text) {
        if (text.isEmpty())
            return;
        // Looked up anew each time: a message shown while no bar exists adds no state.
        if (auto *found = window_->findChild<QProgressBar *>(QStringLiteral("progressBar"))) {
            bar = found;
            states << stateOf(found);
        }
    });
}

ProgressState ProgressWatch::stateOf(const QProgressBar *bar)
{
    return {bar->minimum(), bar->maximum(), bar->value()};
}

void ProgressWatch::deleteScheduled()
{
    // Delivers deleteLater's events at once, without a return to the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

char *toString(const ProgressState &state)
{
    return QTest::toString(QStringLiteral("%1..%2 at %3").arg(state.minimum).arg(state.maximum).arg(state.value));
}
