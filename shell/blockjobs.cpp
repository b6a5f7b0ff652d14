#include "blockjobs.h"

PipelineJob::Read readBlock(JobInput &input, JobBlock &block, char *buffer, qint64 blockSize)
{
    if (input.atEnd())
        return PipelineJob::Read::PassEnd;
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

InPlaceJob::InPlaceJob(JobInput &input, JobOutput &output, qint64 blockSize, Kernel kernel)
    : input_(input), output_(output), blockSize_(blockSize), kernel_(std::move(kernel))
{
}

void InPlaceJob::allocate(JobBlock &block)
{
    block.buffers[0].resize(std::size_t(blockSize_));
}

PipelineJob::Read InPlaceJob::read(JobBlock &block)
{
    return readBlock(input_, block, block.buffers[0].data(), blockSize_);
}

void InPlaceJob::work(JobBlock &block)
{
    kernel_(block.buffers[0].data(), block.size);
}

bool InPlaceJob::write(JobBlock &block)
{
    return writeBlock(output_, 0, block, block.buffers[0].data(), block.size);
}

bool InPlaceJob::grewAtEnd() const
{
    return !input_.atEnd();
}
