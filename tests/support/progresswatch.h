// Watches the progress bar that a job shows in the status bar ("progressBar"):
// its range and value at every status message, and the bar itself after the
// job (removed from view and waiting for deletion).
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QProgressBar>

class QMainWindow;

struct ProgressState {
    int minimum = 0;
    int maximum = 0;
    int value = 0;
    bool operator==(const ProgressState &o) const
    {
        return minimum == o.minimum && maximum == o.maximum && value == o.value;
    }
};

class ProgressWatch : public QObject
{
    Q_OBJECT

public:
    explicit ProgressWatch(QMainWindow *window);

    // The bar's state at each status message shown while a bar existed.
    QList<ProgressState> states;
    // The last bar seen (null once deleted).
    QPointer<QProgressBar> bar;

    static ProgressState stateOf(const QProgressBar *bar);
    // Runs the pending deferred deletions.
    static void deleteScheduled();

private:
    QMainWindow *window_;
};

char *toString(const ProgressState &state);
