// The progress bar a job shows at the right end of the status bar.
//
// Counts are 64-bit, a bar's range is a 32-bit int: counts are shown in
// bytes while the total fits, otherwise in units of 2^shift bytes, the
// smallest that fits, so the bar runs from start to end for any size.
#pragma once

#include <QtGlobal>

class QMainWindow;
class QProgressBar;

struct ProgressUnit {
    int shift = 0;

    static ProgressUnit forTotal(qint64 total);
    int scaled(qint64 count) const { return int(count >> shift); }
};

class StatusProgress
{
public:
    // Creates "progressBar" (range 0 to total) as a permanent widget of the
    // window's status bar.
    StatusProgress(QMainWindow &window, qint64 total);
    // Removes the bar from the status bar and schedules it for deletion.
    ~StatusProgress();
    StatusProgress(const StatusProgress &) = delete;
    StatusProgress &operator=(const StatusProgress &) = delete;

    void setValue(qint64 done);

private:
    QMainWindow &window_;
    QProgressBar *bar_;
    ProgressUnit unit_;
};
