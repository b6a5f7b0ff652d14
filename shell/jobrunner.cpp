#include "jobrunner.h"

#include "engine/variants.h"
#include "statusprogress.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QScreen>
#include <QStatusBar>

#include <algorithm>

namespace {

// Blocks that go round in one job: one being read, one worked on, one being
// written, and one ready for whichever stage is quicker.
constexpr int kBlocksPerJob = 4;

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
    shown_ = JobState();
    shownStatuses_ = 0;
    nextIndex_ = 0;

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
    pipeline_.reset();

    // What the threads did beyond the last status shown is taken back.
    if (outcome_ == Outcome::Stopped)
        job.cutBack(shown_, shownStatuses_);
    settle();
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

void JobRunner::drain()
{
    if (draining_ || !pipeline_)
        return; // a status's handler opened an event loop: the drain in progress goes on after it
    draining_ = true;
    // The window's drawing may have left the vector registers in a state
    // that slows the code below (engine/variants.h).
    engine::clearUpperVectorState();
    JobRecord record;
    while (outcome_ == Outcome::None && !stopRequested_ && pipeline_->takeRecord(record)) {
        switch (record.kind) {
        case JobRecord::Block:
            showBlock(record);
            break;
        case JobRecord::PassEnd:
            passEnded();
            break;
        case JobRecord::Failure:
            fail(record.failure);
            break;
        case JobRecord::Done:
            outcome_ = Outcome::Completed;
            break;
        }
    }
    draining_ = false;
}

void JobRunner::showBlock(const JobRecord &record)
{
    const JobState before = shown_;
    if (record.statuses == 0 && !inputShrank())
        shown_ = record.after;
    for (int i = 0; i < record.statuses; ++i) {
        if (stopRequested_ || outcome_ != Outcome::None || inputShrank())
            return;
        shown_ = record.stateAt(before, i);
        ++shownStatuses_;
        if (progress_)
            progress_->setValue(shown_.progress);
        showStatus(job_->statusText(nextIndex_++));
    }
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
