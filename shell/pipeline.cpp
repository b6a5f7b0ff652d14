/*
 * Moves a fixed set of blocks round a ring: free_ feeds the reader, toWork_ the worker, toWrite_
 * the writer, which puts them back into free_. Each queue is first-in first-out with one consumer,
 * which keeps the blocks in order. The writer copies each block's record into records_, and
 * takeRecord() empties that from the other side. A PassEnd record travels the same way while the
 * reader waits for readOn() or end(). Setting stopped_ ends all these waits.
 */
#include "pipeline.h"

#include "engine/variants.h"
#include "jobfiles.h"

#include <algorithm>
#include <new>

namespace {

// A block's work, or the wait for what it handed on: work that finds no
// memory for its own buffers fails the job, at its block.
template <class Step>
void failingForMemory(JobBlock &block, Step step)
{
    // An exception that left a thread's function would end the program, so it becomes a Failure
    // record that travels on with the block.
    try {
        step();
    } catch (const std::bad_alloc &) {
        block.record.kind = JobRecord::Failure;
        block.record.failure = notEnoughMemory();
    }
}

} // namespace

JobState JobRecord::stateAt(const JobState &before, int i) const
{
    // With 3 statuses, a step of 4, 10 before and 20 after, the progress runs 14, 18, 20: the last
    // status takes `after` itself.
    if (i + 1 >= statuses)
        return after;
    JobState at;
    for (int o = 0; o < kMaxJobOutputs; ++o)
        at.outputSizes[o] = std::min(before.outputSizes[o] + (i + 1) * step.outputSizes[o], after.outputSizes[o]);
    at.progress = std::min(before.progress + (i + 1) * step.progress, after.progress);
    return at;
}

qint64 JobRecord::outputBytes() const
{
    qint64 bytes = 0;
    for (const qint64 size : after.outputSizes)
        bytes += size;
    return bytes;
}

// ------------------------------------------------------------------ queue

void Pipeline::Queue::push(JobBlock *block)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        blocks_.push_back(block);
    }
    ready_.notify_one();
}

bool Pipeline::Queue::pop(JobBlock *&block, const std::atomic<bool> &stopped)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The test runs under the lock, so a block pushed before the wait is not missed. A stop wins
    // over blocks still queued.
    ready_.wait(lock, [&] { return stopped.load() || !blocks_.empty(); });
    if (stopped.load())
        return false;
    block = blocks_.front();
    blocks_.pop_front();
    return true;
}

void Pipeline::Queue::wake()
{
    // Taking the lock orders the wake after a waiter's test of the flag.
    { std::lock_guard<std::mutex> lock(mutex_); }
    ready_.notify_all();
}

// --------------------------------------------------------------- pipeline

Pipeline::Pipeline(PipelineJob &job, std::vector<JobBlock> &blocks, std::function<void()> recordsReady)
    : job_(job), recordsReady_(std::move(recordsReady))
{
    // The queues hold pointers into `blocks`, so the vector must not move or drop its elements
    // while the threads run.
    for (JobBlock &block : blocks)
        free_.push(&block);
    try {
        threads_.emplace_back([this] { readLoop(); });
        threads_.emplace_back([this] { workLoop(); });
        threads_.emplace_back([this] { writeLoop(); });
    } catch (...) {
        // The destructor does not run when a constructor throws, and destroying a joinable
        // std::thread would end the program.
        stop(); // a thread that could not be made: those made end first
        throw;
    }
}

Pipeline::~Pipeline()
{
    stop();
}

void Pipeline::readLoop()
{
    engine::clearUpperVectorState();
    JobBlock *block = nullptr;
    while (free_.pop(block, stopped_)) {
        block->record = JobRecord();
        block->size = 0;
        block->produced = 0;
        const PipelineJob::Read read = job_.read(*block);
        if (read == PipelineJob::Read::Failed) {
            block->record.kind = JobRecord::Failure;
            toWork_.push(block);
            return;
        }
        if (read == PipelineJob::Read::PassEnd) {
            block->record.kind = JobRecord::PassEnd;
            toWork_.push(block);
            if (!awaitDecision()) {
                // Null follows the last block through the worker, and the writer turns it into the
                // Done record.
                toWork_.push(nullptr);
                return;
            }
            continue;
        }
        toWork_.push(block);
    }
}

void Pipeline::workLoop()
{
    engine::clearUpperVectorState();
    JobBlock *block = nullptr;
    while (toWork_.pop(block, stopped_)) {
        if (block && block->record.kind == JobRecord::Block)
            failingForMemory(*block, [this, block] { job_.work(*block); });
        // Once handed on, the block may come round to the reader again.
        const bool last = !block || block->record.kind == JobRecord::Failure;
        toWrite_.push(block);
        if (last)
            return;
    }
}

void Pipeline::writeLoop()
{
    engine::clearUpperVectorState();
    JobBlock *block = nullptr;
    while (toWrite_.pop(block, stopped_)) {
        if (!block) {
            JobRecord done;
            done.kind = JobRecord::Done;
            deliver(done);
            return;
        }
        if (block->record.kind == JobRecord::Block) {
            failingForMemory(*block, [block] { block->pending.wait(); });
            // The kind is tested again because the wait may just have turned the block into a
            // failure.
            if (block->record.kind == JobRecord::Block && !job_.write(*block))
                block->record.kind = JobRecord::Failure;
        }
        // Copied before the block goes back: once it is in free_, the reader may reset its record.
        JobRecord record = block->record;
        free_.push(block);
        const bool failed = record.kind == JobRecord::Failure;
        if (!deliver(std::move(record)) || failed)
            return;
    }
}


bool Pipeline::deliver(JobRecord record)
{
    bool tell = false;
    {
        std::unique_lock<std::mutex> lock(recordsMutex_);
        // A record without sizes counts as 0 bytes; the maximum keeps it from lowering the count.
        written_ = std::max(written_, record.outputBytes());
        // An empty records_ admits a record of any size. Otherwise a single block beyond
        // kMostWrittenAhead would wait for ever.
        recordTaken_.wait(lock, [this] {
            return stopped_.load() || records_.empty()
                   || (records_.size() < kMaxRecords && written_ - taken_ < kMostWrittenAhead);
        });
        if (stopped_.load())
            return false;
        records_.push_back(std::move(record));
        // Only the first record after takeRecord() has found the queue empty calls recordsReady_,
        // so the receiver must take records until it gets false. The call is made without the
        // lock, which takeRecord() needs too.
        tell = !told_;
        told_ = true;
    }
    if (tell)
        recordsReady_();
    return true;
}

bool Pipeline::takeRecord(JobRecord &record)
{
    {
        std::lock_guard<std::mutex> lock(recordsMutex_);
        if (records_.empty()) {
            told_ = false;
            return false;
        }
        record = std::move(records_.front());
        records_.pop_front();
        taken_ = std::max(taken_, record.outputBytes());
    }
    recordTaken_.notify_one();
    return true;
}

bool Pipeline::awaitDecision()
{
    std::unique_lock<std::mutex> lock(decisionMutex_);
    decided_.wait(lock, [this] { return stopped_.load() || decision_ != Decision::Waiting; });
    const bool readOn = !stopped_.load() && decision_ == Decision::ReadOn;
    // Set back so that the next pass's end waits again. A decision made before the reader arrives
    // is not lost, as the wait tests it first.
    decision_ = Decision::Waiting;
    return readOn;
}

void Pipeline::readOn()
{
    decide(Decision::ReadOn);
}

void Pipeline::end()
{
    decide(Decision::End);
}

void Pipeline::decide(Decision decision)
{
    {
        std::lock_guard<std::mutex> lock(decisionMutex_);
        decision_ = decision;
    }
    decided_.notify_all();
}

void Pipeline::stop()
{
    // The flag comes first. Passing through each mutex then ensures that a waiter either sees the
    // flag or is already asleep when the notification comes.
    stopped_.store(true);
    free_.wake();
    toWork_.wake();
    toWrite_.wake();
    { std::lock_guard<std::mutex> lock(decisionMutex_); }
    decided_.notify_all();
    { std::lock_guard<std::mutex> lock(recordsMutex_); }
    recordTaken_.notify_all();
    join();
}

void Pipeline::join()
{
    for (std::thread &thread : threads_)
        if (thread.joinable())
            thread.join();
    // With the list cleared, a second stop(), such as the destructor's, finds nothing to join.
    threads_.clear();
}
