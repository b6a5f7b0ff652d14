// The run state of a window's jobs and the running of one: a block job's
// reading, work and writing go on threads of their own (Pipeline) while the
// window stays responsive and shows the job's statuses.
//
// The window follows the job's records in turns of a few milliseconds of its
// event loop, so that input events, a stop among them, are taken between
// turns whatever the block size. Statuses are set in the status bar in
// order, but the bar is painted at most at the screen's rate; of a record of
// more statuses than paints could ever show one by one (thousands of blocks
// of a few bytes in one read) the first is set and the last reached at
// once, and at the end of every turn the bar holds the last status reached.
// The last status is always painted before the end message. A stop ends the
// job at the last status reached: the outputs hold exactly the blocks shown,
// whatever the threads had done ahead. The first failure, in the order of
// the blocks, ends the job with "Failed" and the error box; so does an input
// that becomes smaller than it was when the job first read it, found before
// the next status set. The threads' end and the outputs' last steps (cut
// back after a stop, closed, moved to their names; a failed job leaves none,
// JobOutput) run on a thread of their own while the window goes on
// answering, since a file system can take its time over them.
#pragma once

#include "jobfiles.h"
#include "pipeline.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QMainWindow;
class StatusProgress;

// A block job as the runner runs it: the stages of PipelineJob, and what the
// window shows and settles.
class BlockJob : public PipelineJob
{
public:
    // The job's inputs, checked before every status for having become smaller.
    virtual std::vector<const JobInput *> inputs() const = 0;
    // The outputs, in the order of JobState::outputSizes.
    virtual std::vector<JobOutput *> outputs() const = 0;
    // The first input has grown since the reader came to its end (the jobs
    // that read one input).
    bool grewAtEnd() const override;
    // A status shown when the job starts, before any block (none when empty).
    virtual QString startStatus() const { return QString(); }
    // The status of block `index`.
    virtual QString statusText(int index) const;
    // The total of the progress bar; none when negative.
    virtual qint64 progressTotal() const { return -1; }
    // After a stop: the outputs cut back to what they held after the last
    // status shown (`shown`, the number of statuses shown).
    virtual void cutBack(const JobState &state, int shown);
    // After a failure: nothing of the outputs is left.
    virtual void discardOutputs();
};

class JobRunner : public QObject
{
    Q_OBJECT

public:
    // Statuses go to the window's status bar; failures to `showError`.
    JobRunner(QMainWindow &window, std::function<void(const QString &)> showError);
    ~JobRunner() override;

    // A job runs, no stop was asked for and it is not ending.
    bool running() const { return active_ && !stopRequested_ && !ending_; }
    // A job has started and has not yet ended (a stopped one may still be ending).
    bool active() const { return active_; }
    // Asks the running job to stop.
    void requestStop() { stopRequested_ = true; }

    // Runs `job` to its end and shows `endMessage`, or "Failed" and the
    // error box; returns once the job has ended and its threads are gone.
    // Allocates the job's blocks first (std::bad_alloc when they do not fit).
    void run(BlockJob &job, const QString &endMessage);

    // A job that runs elsewhere (a child process): running from
    // startExternal() until endExternal().
    void startExternal();
    void endExternal();

private slots:
    void drain();
    void paint();

private:
    enum class Outcome { None, Completed, Stopped, Failed };

    void beginRecord();
    void showStatuses(std::chrono::steady_clock::time_point turnEnd);
    void reachStatus(int i);
    void setReachedStatus();
    void passEnded();
    bool inputShrank();
    void fail(const QString &message);
    void end(BlockJob &job);
    void settle();
    void leave();
    void showStatus(const QString &text);

    QMainWindow &window_;
    std::function<void(const QString &)> showError_;
    bool active_ = false;
    bool stopRequested_ = false;

    // The job in progress.
    BlockJob *job_ = nullptr;
    std::vector<const JobInput *> inputs_; // job_->inputs(), looked at before every status
    std::unique_ptr<Pipeline> pipeline_;
    std::unique_ptr<StatusProgress> progress_;
    bool draining_ = false;
    bool ending_ = false;
    Outcome outcome_ = Outcome::None;
    QString failure_;
    JobRecord record_;       // the record being shown
    bool inRecord_ = false;  // some of its statuses are still to come
    JobState recordBefore_;  // the state before its first status
    int recordReached_ = 0;  // its statuses reached
    JobState shown_;         // the state after the last status reached
    int shownStatuses_ = 0;
    int nextIndex_ = 0;
    bool statusBehind_ = false; // the bar does not hold the last status reached yet
    QTimer paintTimer_;
    bool unpainted_ = false;
};
