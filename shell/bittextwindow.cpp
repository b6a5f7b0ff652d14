#include "bittextwindow.h"

#include "blockjobs.h"
#include "engine/bits.h"
#include "outputname.h"

namespace {

// Bytes of binary data per status: each block of the expansion reads 1 KiB,
// each of the packing 8 MiB of characters (1 MiB of bytes).
constexpr qint64 kExpandStatusBytes = 1024;
constexpr qint64 kCompactBlock = 8 * 1048576;
// The expansion reads 128 of its status blocks at a time: 1 MiB of text out.
constexpr qint64 kExpandBlock = 128 * kExpandStatusBytes;

// Bytes to bit text or back, block by block, with the count of the binary
// side's bytes on the progress bar: read when expanding, made when packing.
class BitTextJob : public BlockJob
{
public:
    BitTextJob(JobInput &input, JobOutput &output, bool expand)
        : input_(input), output_(output), expand_(expand), block_(expand ? kExpandBlock : kCompactBlock)
    {
        output_.reserve(expand ? input_.size() * engine::kBitsPerByte : input_.size() / engine::kBitsPerByte);
    }

    void allocate(JobBlock &block) override
    {
        block.buffers[0].resize(std::size_t(block_));
        block.buffers[1].resize(std::size_t(expand_ ? block_ * engine::kBitsPerByte : block_ / engine::kBitsPerByte));
    }

    Read read(JobBlock &block) override
    {
        const Read read = readBlock(input_, block, block.buffers[0].data(), block_);
        if (read == Read::Block && expand_) {
            // One status for every 1 KiB read, each adding its text.
            statusPerBlock(block, kExpandStatusBytes, {{kExpandStatusBytes * engine::kBitsPerByte, 0}, kExpandStatusBytes});
            block.record.after.progress = input_.pos();
        }
        return read;
    }

    void work(JobBlock &block) override
    {
        const auto *bytes = reinterpret_cast<const unsigned char *>(block.buffers[0].data());
        if (expand_) {
            engine::expandBits(bytes, block.size, block.buffers[1].data());
            block.produced = block.size * engine::kBitsPerByte;
        } else {
            // A read brings a whole block unless it reaches the end, so only
            // the last block can end inside a group; those characters are not used.
            block.produced = block.size / engine::kBitsPerByte;
            engine::compactBits(block.buffers[0].data(), block.produced,
                                reinterpret_cast<unsigned char *>(block.buffers[1].data()));
        }
    }

    bool write(JobBlock &block) override
    {
        const bool written = writeBlock(output_, 0, block, block.buffers[1].data(), block.produced);
        if (!expand_)
            block.record.after.progress = output_.size();
        return written;
    }

    std::vector<const JobInput *> inputs() const override { return {&input_}; }
    std::vector<JobOutput *> outputs() const override { return {&output_}; }
    qint64 progressTotal() const override
    {
        return expand_ ? input_.size() : input_.size() / engine::kBitsPerByte;
    }

private:
    JobInput &input_;
    JobOutput &output_;
    bool expand_;
    qint64 block_;
};

} // namespace

BitTextWindow::BitTextWindow(const ToolIdentity &identity, Direction direction, QWidget *parent)
    : ToolWindow(identity, parent), direction_(direction)
{
}

void BitTextWindow::runJob(QFile &input)
{
    const bool expand = direction_ == Direction::Expand;
    const std::unique_ptr<JobOutput> output =
        openOutput(outputname::withSuffix(recentFile, expand ? QStringLiteral("bin") : QStringLiteral("bit")));
    if (!output)
        return;
    JobInput in(input);
    BitTextJob job(in, *output, expand);
    runBlockJob(job, trMain("Completed"));
}
