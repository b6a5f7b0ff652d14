#include "jobrunner.h"

#include "engine/variants.h"
#include "statusprogress.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QScreen>
#include <QStatusBar>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

namespace {

// Blocks that go round in one job: one being read, one worked on, one being
// written, and one ready for whichever stage is quicker.
constexpr int kBlocksPerJob = 4;

// The window's work on a job's records in one turn of its event loop.
constexpr std::chrono::milliseconds kTurn(8);

// The most statuses of one record that are set one by one. Setting a status
// takes about a microsecond: a record of more (blocks of a few bytes) would
// hold up the window for statuses that no paint shows, so of such a record
// only the first and the last are set.
constexpr int kMostStatusesSetEach = 4096;

// Runs `steps` on a thread of its own while the window goes on taking its
// events, and returns once they are done; where no thread can be made, they
// run here.
void runAside(QObject &window, const std::function<void()> &steps)
{
    std::atomic<bool> done{false};
    std::thread thread;
    try {
        thread = std::thread([&] {
            steps();
            done = true;
            QMetaObject::invokeMethod(&window, [] {}, Qt::QueuedConnection); // wakes the loop below
        });
    } catch (const std::system_error &) {
        steps();
        return;
    }
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    thread.join();
}

} // namespace

QString BlockJob::statusText(int index) const
{
    return trMain("block: %1").arg(index);
}

bool BlockJob::grewAtEnd() const
{
    return !inputs().front()->atEnd();
}

void BlockJob::cutBack(const JobState &state, int shown)
{
    (void)shown;
    const std::vector<JobOutput *> files = outputs();
    for (std::size_t i = 0; i < files.size() && i < state.outputSizes.size(); ++i)
        files[i]->truncate(state.outputSizes[i]);
}

void BlockJob::discardOutputs()
{
    for (JobOutput *output : outputs())
        output->discard();
}

JobRunner::JobRunner(QMainWindow &window, std::function<void(const QString &)> showError)
    : QObject(&window), window_(window), showError_(std::move(showError))
{
    connect(&paintTimer_, &QTimer::timeout, this, &JobRunner::paint);
}

JobRunner::~JobRunner() = default;

void JobRunner::startExternal()
{
    active_ = true;
    stopRequested_ = false;
}

void JobRunner::endExternal()
{
    active_ = false;
    stopRequested_ = false;
}

void JobRunner::run(BlockJob &job, const QString &endMessage)
{
    std::vector<JobBlock> blocks(kBlocksPerJob);
    for (JobBlock &block : blocks)
        job.allocate(block);

    active_ = true;
    stopRequested_ = false;
    job_ = &job;
    outcome_ = Outcome::None;
    failure_.clear();
    inRecord_ = false;
    shown_ = JobState();
    shownStatuses_ = 0;
    nextIndex_ = 0;
    statusBehind_ = false;

    inputs_ = job.inputs();

    QStatusBar *bar = window_.statusBar();
    const QString startStatus = job.startStatus();
    if (!startStatus.isEmpty())
        bar->showMessage(startStatus, 0);
    const qint64 progressTotal = job.progressTotal();
    if (progressTotal >= 0)
        progress_ = std::make_unique<StatusProgress>(window_, progressTotal);
    // Statuses are set as blocks are written but painted by the timer only.
    bar->setUpdatesEnabled(false);
    const QScreen *screen = window_.screen();
    const qreal rate = screen && screen->refreshRate() > 0 ? screen->refreshRate() : 60.0;
    paintTimer_.start(std::max(1, int(1000.0 / rate)));

    try {
        pipeline_ = std::make_unique<Pipeline>(job, blocks, [this] {
            QMetaObject::invokeMethod(this, &JobRunner::drain, Qt::QueuedConnection);
        });
    } catch (...) {
        leave();
        throw;
    }
    while (outcome_ == Outcome::None && !stopRequested_)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (outcome_ == Outcome::None)
        outcome_ = Outcome::Stopped;
    ending_ = true;
    runAside(window_, [this, &job] { end(job); });
    ending_ = false;
    paint();
    leave();
    if (outcome_ == Outcome::Failed) {
        showStatus(trMain("Failed"));
        showError_(failure_);
    } else {
        showStatus(endMessage);
    }
}

// The window as it was before the job: its status bar painted as usual, no
// progress bar, no job.
void JobRunner::leave()
{
    paintTimer_.stop();
    window_.statusBar()->setUpdatesEnabled(true);
    progress_.reset();
    job_ = nullptr;
    inputs_.clear();
    active_ = false;
    stopRequested_ = false;
}

// The threads end; what they did beyond the last status reached is taken
// back, and the outputs settle. Runs aside from the window, which meanwhile
// only paints and takes its events.
void JobRunner::end(BlockJob &job)
{
    pipeline_.reset();
    if (outcome_ == Outcome::Stopped)
        job.cutBack(shown_, shownStatuses_);
    settle();
}

// An input that is now smaller than at its first read was not read to its
// end, and an output whose last bytes did not go out was not written: either
// fails the job. The outputs of a job that did not fail go to their names.
void JobRunner::settle()
{
    inputShrank();
    const std::vector<JobOutput *> outputs = job_->outputs();
    for (JobOutput *output : outputs)
        if (outcome_ != Outcome::Failed && !output->close())
            fail(output->notWritten());
    for (JobOutput *output : outputs)
        if (outcome_ != Outcome::Failed && !output->commit())
            fail(output->notWritten());
    if (outcome_ == Outcome::Failed)
        job_->discardOutputs();
}

// One turn: records are taken and their statuses reached until none waits
// or the turn's time is up; the next turn then follows the events that came
// meanwhile.
void JobRunner::drain()
{
    if (draining_ || ending_ || !pipeline_)
        return; // a status's handler opened an event loop: the drain in progress goes on after it
    draining_ = true;
    // The window's drawing may have left the vector registers in a state
    // that slows the code below (engine/variants.h).
    engine::clearUpperVectorState();
    const auto turnEnd = std::chrono::steady_clock::now() + kTurn;
    bool waiting = true; // records or statuses wait beyond this turn
    while (outcome_ == Outcome::None && !stopRequested_) {
        if (std::chrono::steady_clock::now() >= turnEnd)
            break;
        if (inRecord_) {
            showStatuses(turnEnd);
        } else if (pipeline_->takeRecord(record_)) {
            beginRecord();
        } else {
            waiting = false; // the next record tells of itself
            break;
        }
    }
    if (statusBehind_)
        setReachedStatus();
    draining_ = false;
    if (waiting && outcome_ == Outcome::None && !stopRequested_)
        QMetaObject::invokeMethod(this, &JobRunner::drain, Qt::QueuedConnection);
}

void JobRunner::beginRecord()
{
    switch (record_.kind) {
    case JobRecord::Block:
        if (record_.statuses == 0) {
            if (!inputShrank())
                shown_ = record_.after;
            return;
        }
        recordBefore_ = shown_;
        recordReached_ = 0;
        inRecord_ = true;
        break;
    case JobRecord::PassEnd:
        passEnded();
        break;
    case JobRecord::Failure:
        fail(record_.failure);
        break;
    case JobRecord::Done:
        outcome_ = Outcome::Completed;
        break;
    }
}

// Reaches the record's statuses in order, each set in the bar, until the
// turn ends. Of a record of many statuses the first is set, and the last
// reached at once. Before each, the inputs are looked at: one cut short
// under the job fails it before anything more is shown.
void JobRunner::showStatuses(std::chrono::steady_clock::time_point turnEnd)
{
    while (recordReached_ < record_.statuses) {
        if (stopRequested_ || outcome_ != Outcome::None || std::chrono::steady_clock::now() >= turnEnd
            || inputShrank())
            return;
        if (recordReached_ > 0 && record_.statuses > kMostStatusesSetEach) {
            reachStatus(record_.statuses - 1);
            statusBehind_ = true;
        } else {
            reachStatus(recordReached_);
            setReachedStatus();
        }
    }
    inRecord_ = false;
}

// Status i of the record (0-based) becomes the last reached.
void JobRunner::reachStatus(int i)
{
    const int passed = i + 1 - recordReached_;
    shown_ = record_.stateAt(recordBefore_, i);
    recordReached_ = i + 1;
    shownStatuses_ += passed;
    nextIndex_ += passed;
}

void JobRunner::setReachedStatus()
{
    statusBehind_ = false;
    if (progress_)
        progress_->setValue(shown_.progress);
    showStatus(job_->statusText(nextIndex_ - 1));
}

// Every block of the pass has been shown: the reader reads on if the input
// grew meanwhile, or in the next pass, or ends the job.
void JobRunner::passEnded()
{
    if (job_->grewAtEnd()) {
        pipeline_->readOn();
    } else if (job_->startNextPass()) {
        nextIndex_ = job_->nextPassIndex(nextIndex_);
        pipeline_->readOn();
    } else {
        pipeline_->end();
    }
}

bool JobRunner::inputShrank()
{
    for (const JobInput *input : inputs_) {
        if (input->shrank()) {
            fail(input->notRead());
            return true;
        }
    }
    return false;
}

void JobRunner::fail(const QString &message)
{
    if (outcome_ != Outcome::Failed)
        failure_ = message;
    outcome_ = Outcome::Failed;
}

void JobRunner::showStatus(const QString &text)
{
    window_.statusBar()->showMessage(text, 0);
    unpainted_ = true;
}

void JobRunner::paint()
{
    if (!unpainted_)
        return;
    unpainted_ = false;
    QStatusBar *bar = window_.statusBar();
    bar->setUpdatesEnabled(true);
    bar->repaint();
    bar->setUpdatesEnabled(false);
}
