#include "mainwindow.h"

#include "blockjobs.h"
#include "engine/aligned.h"
#include "numberfields.h"
#include "outputname.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The copy of a byte range, block by block in the kernel. "block: N" follows
// each block copied in full within the range; the block that the range's
// size cuts short ends the job without a status.
class CutJob : public BlockJob
{
public:
    // A negative start copies from the first byte; a start at or past the
    // end leaves nothing to copy.
    CutJob(QFile &input, JobOutput &output, qint64 start, qint64 size)
        : input_(input), output_(output), left_(size), buffer_(std::size_t(kLargeBlockSize))
    {
        input_.seek(qBound<qint64>(0, start, input_.size()));
        output_.reserve(std::min(left_, input_.size() - input_.pos()));
    }

    void allocate(JobBlock &) override {}

    Read read(JobBlock &block) override
    {
        if (cutShort_ || left_ <= 0 || input_.atEnd())
            return Read::PassEnd;
        const qint64 n = output_.copyFrom(input_, std::min(kLargeBlockSize, left_), buffer_.data(),
                                          kLargeBlockSize, block.record.failure);
        if (n < 0)
            return Read::Failed;
        if (n == 0)
            return Read::PassEnd;
        left_ -= n;
        block.record.after.outputSizes[0] = output_.size();
        if (n < kLargeBlockSize && !input_.atEnd()) {
            cutShort_ = true;
            block.record.statuses = 0;
        }
        return Read::Block;
    }

    bool write(JobBlock &) override { return true; }
    bool grewAtEnd() const override { return !cutShort_ && left_ > 0 && !input_.atEnd(); }
    std::vector<const JobInput *> inputs() const override { return {&input_}; }
    std::vector<JobOutput *> outputs() const override { return {&output_}; }

private:
    JobInput input_;
    JobOutput &output_;
    qint64 left_;
    bool cutShort_ = false;
    engine::AlignedBuffer<char> buffer_; // where the kernel cannot copy
};

} // namespace

MainWindow::MainWindow(QWidget *parent, const QStringList &arguments)
    : ToolWindow(ToolIdentity("qxExtract", ":/img/qxExtract.png",
                              "cutting and saving a file fragment"), parent)
{
    setupUi(this);
    initFrame({lineEditFileName, toolButtonOpen, actionFileOpen, nullptr}, arguments);
}

void MainWindow::on_lineEditCutStart_textChanged(const QString &text)
{
    lineEditCutSize->setText(cut.startChanged(text));
}

void MainWindow::on_lineEditCutEnd_textChanged(const QString &text)
{
    lineEditCutSize->setText(cut.endChanged(text));
}

void MainWindow::on_lineEditCutSize_textChanged(const QString &text)
{
    lineEditCutEnd->setText(cut.sizeChanged(text));
}

void MainWindow::showFile(qint64 size)
{
    labelFileSize->setText(fileSizeText(size));
    cut.setValues(0, size, size);
    // Each text is taken after the previous field's chain has run.
    lineEditCutStart->setText(QString::number(cut.start()));
    lineEditCutEnd->setText(QString::number(cut.end()));
    lineEditCutSize->setText(QString::number(cut.size()));
}

void MainWindow::recentFileRestored(const QFileInfo &info)
{
    showFile(info.size());
}

void MainWindow::fileAccepted(const QFileInfo &info, qint32)
{
    showFile(info.size());
}

void MainWindow::runJob(QFile &input)
{
    FieldNumbers fields;
    const qint64 start = fields.read<qint64>(lineEditCutStart->text());
    const qint64 size = fields.read<qint64>(lineEditCutSize->text());
    if (!fields.readAsShown()) {
        showError(trMain("Incorrect parameters"));
        return;
    }
    const std::unique_ptr<JobOutput> output = openOutput(outputname::appended(recentFile, QStringLiteral(".cut")));
    if (!output)
        return;
    CutJob job(input, *output, start, size);
    runBlockJob(job, trMain("Completed"));
}
