// The block jobs several programs share, and the steps every block job
// takes on its files.
#pragma once

#include "jobrunner.h"
#include "suite.h"

#include <functional>

// Reads the next block of `input` into `buffer`: PassEnd at the input's end,
// Failed ("File %1 not read" in the block's record) when the read fails.
PipelineJob::Read readBlock(JobInput &input, JobBlock &block, char *buffer, qint64 blockSize);
// Writes `count` bytes to output number `index` of the job and notes in the
// block's record what it then holds; false with "File %1 not written" in the
// record when they do not all go out.
bool writeBlock(JobOutput &output, int index, JobBlock &block, const char *data, qint64 count);

// Small blocks are read, worked on and written several at a time, so that
// reads and writes are large; each keeps its own status. The bytes a job
// with blocks of `blockSize` bytes reads at a time: as many whole blocks as
// make kLeastReadSize, at least one.
qint64 readSizeFor(qint64 blockSize);
// Makes a read of several blocks stand for one status per block (the last
// may be short), each adding perBlock[i] bytes to output i.
void statusPerBlock(JobBlock &block, qint64 blockSize, const JobState &perBlock);

// One input read block by block from its position, reworked in place by the
// program's kernel and written whole to one output: the programs whose
// output is their input reworked byte for byte.
class InPlaceJob : public BlockJob
{
public:
    // kernel(bytes, count, pending) reworks the `count` bytes of one read in
    // place: whole blocks, the last of the input possibly shorter. It runs on
    // a thread of its own for one read after the other in their order, and
    // may hand the work on to other threads, adding it to `pending`: the
    // bytes are written once that is done.
    using Kernel = std::function<void(char *, qint64, engine::TaskGroup &)>;

    InPlaceJob(JobInput &input, JobOutput &output, qint64 blockSize, Kernel kernel);

    void allocate(JobBlock &block) override;
    Read read(JobBlock &block) override;
    void work(JobBlock &block) override;
    bool write(JobBlock &block) override;
    std::vector<const JobInput *> inputs() const override { return {&input_}; }
    std::vector<JobOutput *> outputs() const override { return {&output_}; }

private:
    JobInput &input_;
    JobOutput &output_;
    qint64 blockSize_;  // bytes per status
    qint64 readSize_;   // bytes per read: a whole number of blocks
    Kernel kernel_;
};
