/*
 * Moves a file through a job block by block: a read fills the block's buffer, the kernel reworks
 * it there, and the same bytes are written out. Failures, output sizes and status counts go into
 * the block's own record. One read may span several status blocks.
 */
#include "blockjobs.h"

#include <algorithm>

PipelineJob::Read readBlock(JobInput &input, JobBlock &block, char *buffer, qint64 blockSize)
{
    if (input.atEnd())
        return PipelineJob::Read::PassEnd;
    // Taken before the read, which moves the position.
    block.offset = input.pos();
    block.size = input.read(buffer, blockSize);
    if (block.size >= 0)
        return PipelineJob::Read::Block;
    block.record.failure = input.notRead();
    return PipelineJob::Read::Failed;
}

bool writeBlock(JobOutput &output, int index, JobBlock &block, const char *data, qint64 count)
{
    const bool written = output.write(data, count);
    block.record.after.outputSizes[std::size_t(index)] = output.size();
    if (!written)
        block.record.failure = output.notWritten();
    return written;
}

qint64 readSizeFor(qint64 blockSize)
{
    // The division rounds down, so a blockSize above kLeastReadSize gives 0, which max raises to
    // one block.
    return blockSize * std::max<qint64>(1, kLeastReadSize / blockSize);
}

void statusPerBlock(JobBlock &block, qint64 blockSize, const JobState &perBlock)
{
    if (block.size <= blockSize)
        return;
    // Rounds up so that a short last block counts: 2500 bytes in blocks of 1024 give 3523 / 1024 =
    // 3.
    block.record.statuses = int((block.size + blockSize - 1) / blockSize);
    block.record.step = perBlock;
}

InPlaceJob::InPlaceJob(JobInput &input, JobOutput &output, qint64 blockSize, Kernel kernel)
    : input_(input), output_(output), blockSize_(blockSize), readSize_(readSizeFor(blockSize)),
      kernel_(std::move(kernel))
{
    output_.reserve(input_.size() - input_.pos());
}

void InPlaceJob::allocate(JobBlock &block)
{
    block.buffers[0].resize(std::size_t(readSize_));
}

PipelineJob::Read InPlaceJob::read(JobBlock &block)
{
    const Read read = readBlock(input_, block, block.buffers[0].data(), readSize_);
    if (read == Read::Block)
        statusPerBlock(block, blockSize_, {{blockSize_, 0}, 0});
    return read;
}

void InPlaceJob::work(JobBlock &block)
{
    kernel_(block.buffers[0].data(), block.size, block.pending);
}

bool InPlaceJob::write(JobBlock &block)
{
    return writeBlock(output_, 0, block, block.buffers[0].data(), block.size);
}
