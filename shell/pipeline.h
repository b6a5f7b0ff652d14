// A job's blocks on their way from its inputs to its outputs: one thread
// reads them, one works on them and one writes them, so that reading, work
// and writing overlap. A fixed set of blocks, their buffers allocated when
// the job starts, goes round between the three.
//
// The window follows the job through its records, one per written block, in
// the order of the blocks: what statuses the block stands for and what the
// outputs hold after each of them. The end of a pass is a record too: the
// reader waits there until the window has shown every block before it and
// tells it to read on (the input grew meanwhile, or a next pass follows) or
// to end.
#pragma once

#include "engine/aligned.h"
#include "engine/tasks.h"

#include <QString>

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The most outputs a block job writes at once.
constexpr int kMaxJobOutputs = 2;

// What a job's outputs hold and what its progress bar shows: after a
// record's statuses, or at any of them.
struct JobState {
    std::array<qint64, kMaxJobOutputs> outputSizes{};
    qint64 progress = 0;
};

// What the window shows of one written block.
struct JobRecord {
    enum Kind { Block, PassEnd, Failure, Done };
    Kind kind = Block;
    // Statuses the block stands for: most blocks one, none for a block the
    // window passes over without a status; a block can also stand for
    // several statuses that each cover `step` more of every output and of
    // the progress (the last of them ending at `after`).
    int statuses = 1;
    JobState step;
    JobState after;
    QString failure;

    // The state after status i (0-based) of this record, from the state before it.
    JobState stateAt(const JobState &before, int i) const;
    // The bytes in all outputs after the record (0 for a record that does not tell).
    qint64 outputBytes() const;
};

// One block as it goes round: its buffers, as the job uses them, and what
// each stage leaves in it for the next.
struct JobBlock {
    std::array<engine::AlignedBuffer<char>, 3> buffers;
    // Work on the block that the worker handed on to other threads: the
    // writer waits for it (and so does the block's end, before its buffers go).
    engine::TaskGroup pending;
    qint64 size = 0;      // bytes read
    qint64 produced = 0;  // bytes made from them, for a job that writes other bytes than it reads
    qint64 offset = 0;    // input position of the first byte read
    int pass = 0;
    JobRecord record;     // filled by the stages; the writer sends it on
};

// What a program's job does in each stage. read() and work() and write()
// run on their own threads, each for one block at a time in the blocks'
// order; the other calls come from the window's thread while the reader waits.
class PipelineJob
{
public:
    virtual ~PipelineJob() = default;

    // Allocates the buffers of one block, when the job starts (may throw std::bad_alloc).
    virtual void allocate(JobBlock &block) = 0;

    enum class Read { Block, PassEnd, Failed };
    // Reader: reads the next block of the current pass into `block`. Gives
    // PassEnd when the pass has nothing more to read (before or after a
    // block), Failed with block.record.failure set.
    virtual Read read(JobBlock &block) = 0;
    // Worker: the block's processing, or its start: what it adds to
    // block.pending goes on on other threads while the worker takes the
    // next block, and is done before write().
    virtual void work(JobBlock &block) { (void)block; }
    // Writer: writes the block and sets what its record says of the
    // outputs; false with block.record.failure set when a write failed.
    virtual bool write(JobBlock &block) = 0;

    // Window, with every block of the pass shown: whether the pass's input
    // has grown since the reader came to its end (it then reads on).
    virtual bool grewAtEnd() const = 0;
    // Window, once a pass has ended: prepares the next pass and gives true,
    // or false when the job has no more passes.
    virtual bool startNextPass() { return false; }
    // The first status index of the next pass: 0, or `next` to count on.
    virtual int nextPassIndex(int next) const { return next; }
};

// The three threads of a running job.
class Pipeline
{
public:
    // Starts the threads. The records wait, in the blocks' order, for
    // takeRecord(); the last is a Failure or a Done record. `recordsReady`
    // is called on the writer's thread when records wait that nobody has
    // been told of yet. The writer waits while kMaxRecords records wait, or
    // while what it wrote beyond the records taken comes to kMostWrittenAhead
    // bytes: memory stays the same when the window is held up (a modal box),
    // and a stop has little to take back, while the window's turns and
    // paints, or a processor taken from it for a moment, hold up no thread.
    // Throws std::system_error when a thread cannot be made.
    Pipeline(PipelineJob &job, std::vector<JobBlock> &blocks, std::function<void()> recordsReady);
    // Stops the threads and waits for them.
    ~Pipeline();
    Pipeline(const Pipeline &) = delete;
    Pipeline &operator=(const Pipeline &) = delete;

    // The reader waits at a PassEnd record: read on in the same or the next
    // pass, or end the job.
    void readOn();
    void end();
    // Every thread leaves at its next block; waits for them.
    void stop();

    // The next waiting record; false when none waits (the next one to come
    // calls recordsReady again).
    bool takeRecord(JobRecord &record);

    static constexpr std::size_t kMaxRecords = 64;
    static constexpr qint64 kMostWrittenAhead = 64 * 1048576;

private:
    // Blocks handed from one stage to the next; null stands for "no more".
    class Queue
    {
    public:
        void push(JobBlock *block);
        // The next block; false once stopped.
        bool pop(JobBlock *&block, const std::atomic<bool> &stopped);
        void wake();

    private:
        std::mutex mutex_;
        std::condition_variable ready_;
        std::deque<JobBlock *> blocks_;
    };

    enum class Decision { Waiting, ReadOn, End };

    void readLoop();
    void workLoop();
    void writeLoop();
    bool deliver(JobRecord record);
    bool awaitDecision();
    void decide(Decision decision);
    void join();

    PipelineJob &job_;
    std::function<void()> recordsReady_;
    std::mutex recordsMutex_;
    std::condition_variable recordTaken_;
    std::deque<JobRecord> records_;
    bool told_ = false;
    qint64 written_ = 0; // bytes in the outputs after the last record delivered
    qint64 taken_ = 0;   // and after the last one taken
    Queue free_, toWork_, toWrite_;
    std::atomic<bool> stopped_{false};
    std::mutex decisionMutex_;
    std::condition_variable decided_;
    Decision decision_ = Decision::Waiting;
    std::vector<std::thread> threads_;
};
