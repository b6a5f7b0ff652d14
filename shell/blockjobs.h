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

// One input read block by block from its position, each block reworked in
// place by the program's kernel and written whole to one output: the
// programs whose output is their input reworked byte for byte.
class InPlaceJob : public BlockJob
{
public:
    // kernel(bytes, count) reworks the `count` bytes of one block; it runs on
    // a thread of its own, one block after the other in their order.
    using Kernel = std::function<void(char *, qint64)>;

    InPlaceJob(JobInput &input, JobOutput &output, qint64 blockSize, Kernel kernel);

    void allocate(JobBlock &block) override;
    Read read(JobBlock &block) override;
    void work(JobBlock &block) override;
    bool write(JobBlock &block) override;
    bool grewAtEnd() const override;
    std::vector<const JobInput *> inputs() const override { return {&input_}; }
    std::vector<JobOutput *> outputs() const override { return {&output_}; }

private:
    JobInput &input_;
    JobOutput &output_;
    qint64 blockSize_;
    Kernel kernel_;
};
