#include "mainwindow.h"

#include "blockjobs.h"
#include "engine/level.h"
#include "numberfields.h"
#include "outputname.h"

#include <QFile>
#include <QSettings>

#include <algorithm>
#include <functional>

namespace {

// Two passes over the input. The measuring pass finds the largest magnitude
// from Seek on, -32768 counting as 32768. The scaling pass copies the bytes
// before Seek (a header) as they are and scales the values from Seek on by
// maximum / peak, so the output is as long as the input; the maximum is read
// when the measuring pass has ended.
class LevelJob : public BlockJob
{
public:
    LevelJob(JobInput &input, JobOutput &output, qint64 seek, qint64 blockSize, std::function<float()> maximum)
        : input_(input), output_(output), seek_(seek), block_(blockSize), readSize_(readSizeFor(blockSize)),
          maximum_(std::move(maximum))
    {
        input_.seek(seek);
        output_.reserve(input_.size());
    }

    void allocate(JobBlock &block) override { block.buffers[0].resize(std::size_t(readSize_)); }

    Read read(JobBlock &block) override
    {
        block.pass = pass_;
        char *bytes = block.buffers[0].data();
        if (pass_ == 1 && input_.pos() < header_)
            return readBlock(input_, block, bytes, std::min(block_, header_ - input_.pos()));
        const Read read = readBlock(input_, block, bytes, readSize_);
        if (read == Read::Block)
            statusPerBlock(block, block_, {{pass_ == 0 ? 0 : block_, 0}, 0});
        return read;
    }

    void work(JobBlock &block) override
    {
        const qint64 values = block.size / 2;
        if (block.pass == 0)
            peak_ = std::max(peak_, engine::peakMagnitude(block.buffers[0].data(), values));
        else if (block.offset >= header_)
            engine::scaleInt16(block.buffers[0].data(), values, scale_);
    }

    bool write(JobBlock &block) override
    {
        return block.pass == 0 || writeBlock(output_, 0, block, block.buffers[0].data(), block.size);
    }

    bool startNextPass() override
    {
        if (pass_ == 1)
            return false;
        pass_ = 1;
        scale_ = maximum_() / float(peak_);
        header_ = std::min(seek_, input_.size());
        input_.seek(0);
        return true;
    }

    int nextPassIndex(int) const override { return 0; }
    std::vector<const JobInput *> inputs() const override { return {&input_}; }
    std::vector<JobOutput *> outputs() const override { return {&output_}; }

private:
    JobInput &input_;
    JobOutput &output_;
    qint64 seek_;
    qint64 block_;
    qint64 readSize_;
    std::function<float()> maximum_;
    int pass_ = 0;
    int peak_ = 0;
    float scale_ = 0.0f;
    qint64 header_ = 0;
};

} // namespace

MainWindow::MainWindow(QWidget *parent, const QStringList &arguments)
    : ToolWindow(ToolIdentity("qxLevel", ":/img/qxMirror.png", "Normalization of IQ data level",
                              ToolIdentity::ReadsBlockSize), parent)
{
    setupUi(this);
    auto *validator = wholeNumberValidator(0, 1410065407, this);
    lineEditSeek->setValidator(validator);
    lineEditMaximum->setValidator(validator);
    initFrame({lineEditFileName, toolButtonOpen, actionFileOpen, lineEditSeek}, arguments);
}

void MainWindow::readProgramSettings(QSettings &settings)
{
    lineEditMaximum->setText(settings.value(QStringLiteral("LastParam/Maximum"), QStringLiteral("1400")).toString());
}

void MainWindow::writeProgramSettings(QSettings &settings)
{
    settings.setValue(QStringLiteral("LastParam/Maximum"), lineEditMaximum->text());
}

void MainWindow::runJob(QFile &input)
{
    int block = 0;
    if (!seekAndBlockSize(seek, block))
        return;
    // The maximum is read when the measuring pass has ended; a text that
    // would not read as shown is refused before anything is written.
    if (!readsAsShown(lineEditMaximum->text(), true)) {
        showError(trMain("Incorrect parameters"));
        return;
    }
    const std::unique_ptr<JobOutput> output = openOutput(outputname::prefixed(recentFile, QStringLiteral("norm_")));
    if (!output)
        return;
    JobInput in(input);
    LevelJob job(in, *output, seek, block,
                 [this] { return fieldNumber<float>(lineEditMaximum->text()).value_or(0.0f); });
    runBlockJob(job, trMain("Completed"));
}
