#include "mainwindow.h"

#include "blockjobs.h"
#include "engine/int16ops.h"
#include "engine/iq.h"
#include "numberfields.h"
#include "outputname.h"

#include <QFile>

namespace {

// Each block's I values to one output, its Q values to the other. Only
// complete samples count: a partial last sample gives neither output anything.
class SplitJob : public BlockJob
{
public:
    SplitJob(JobInput &input, JobOutput &re, JobOutput &im, qint64 blockSize)
        : input_(input), re_(re), im_(im), block_(blockSize), readSize_(readSizeFor(blockSize))
    {
        // Counted from the current position, so the input must be moved to its start before the
        // job is made. Dividing first drops a partial sample: 10 bytes left make 2 samples, so 4
        // bytes for each output.
        const qint64 half = (input_.size() - input_.pos()) / engine::kSampleBytes * 2;
        re_.reserve(half);
        im_.reserve(half);
    }

    void allocate(JobBlock &block) override
    {
        block.buffers[0].resize(std::size_t(readSize_));
        block.buffers[1].resize(std::size_t(readSize_ / 2));
        block.buffers[2].resize(std::size_t(readSize_ / 2));
    }

    Read read(JobBlock &block) override
    {
        const Read read = readBlock(input_, block, block.buffers[0].data(), readSize_);
        // A block (a whole number of samples) gives each output half its bytes.
        if (read == Read::Block)
            statusPerBlock(block, block_, {{block_ / 2, block_ / 2}, 0});
        return read;
    }

    void work(JobBlock &block) override
    {
        const qint64 samples = block.size / engine::kSampleBytes;
        engine::splitComplex(reinterpret_cast<const int16_t *>(block.buffers[0].data()),
                             reinterpret_cast<int16_t *>(block.buffers[1].data()),
                             reinterpret_cast<int16_t *>(block.buffers[2].data()), samples);
        // Bytes for each output, one 2-byte value per sample; write goes by this and not by
        // block.size.
        block.produced = 2 * samples;
    }

    bool write(JobBlock &block) override
    {
        // Indexes 0 and 1 follow the order in outputs(). If the first write fails, the second is
        // not tried.
        return writeBlock(re_, 0, block, block.buffers[1].data(), block.produced)
               && writeBlock(im_, 1, block, block.buffers[2].data(), block.produced);
    }

    std::vector<const JobInput *> inputs() const override { return {&input_}; }
    std::vector<JobOutput *> outputs() const override { return {&re_, &im_}; }

private:
    JobInput &input_;
    JobOutput &re_;
    JobOutput &im_;
    qint64 block_;
    qint64 readSize_;
};

} // namespace

MainWindow::MainWindow(QWidget *parent, const QStringList &arguments)
    : ToolWindow(ToolIdentity("qxDeinterleave", ":/img/qxMirror.png", "Split IQ to Re and Im part",
                              ToolIdentity::ReadsBlockSize), parent)
{
    setupUi(this);
    lineEditSeek->setValidator(wholeNumberValidator(0, 1410065407, this));
    initFrame({lineEditFileName, toolButtonOpen, actionFileOpen, lineEditSeek}, arguments);
}

void MainWindow::runJob(QFile &input)
{
    int block = 0;
    if (!seekAndBlockSize(seek, block))
        return;
    const std::unique_ptr<JobOutput> re = openOutput(outputname::prefixed(recentFile, QStringLiteral("re_")));
    if (!re)
        return;
    // Both outputs must be open before the job starts; a failure here ends the run with nothing
    // split.
    const std::unique_ptr<JobOutput> im = openOutput(outputname::prefixed(recentFile, QStringLiteral("im_")));
    if (!im)
        return;
    JobInput in(input);
    in.seek(seek);
    SplitJob job(in, *re, *im, block);
    runBlockJob(job, trMain("Completed"));
}
