/*
 * Adds two files of 16-bit values with saturation into one file as long as the longer input. A
 * start takes both names from the fields, checks and opens both files, reads the block size and
 * hands a SumJob to runBlockJob. Input 1 sets the pace while it lasts; input 2 is read in step
 * with it and supplies the rest if it is longer. The passes share the inputs' read positions, and
 * neither input is rewound.
 */
#include "mainwindow.h"

#include "blockjobs.h"
#include "engine/int16ops.h"
#include "outputname.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <cstring>

namespace {

// The sum in two passes. Pass 1 runs over the common length: each block of
// input 1 is summed value by value with as many bytes of input 2, so that
// input 2 keeps pace with input 1. Pass 2, only when input 2 is the longer,
// copies the rest of input 2; block numbers go on.
class SumJob : public BlockJob
{
public:
    SumJob(JobInput &input1, JobInput &input2, JobOutput &output, qint64 blockSize)
        : input1_(input1), input2_(input2), output_(output), block_(blockSize), readSize_(readSizeFor(blockSize))
    {
        output_.reserve(std::max(input1_.size(), input2_.size()));
    }

    void allocate(JobBlock &block) override
    {
        for (auto &buffer : block.buffers)
            buffer.resize(std::size_t(readSize_));
    }

    Read read(JobBlock &block) override
    {
        // work and write choose their buffers by the pass noted in the block, not by pass_.
        block.pass = pass_;
        const Read read = readBlock(pass_ == 1 ? input2_ : input1_, block,
                                    block.buffers[pass_ == 1 ? 1 : 0].data(), readSize_);
        if (read != Read::Block)
            return read;
        statusPerBlock(block, block_, {{block_, 0}, 0});
        if (pass_ == 1)
            return read;
        // Here produced is the number of bytes input 2 gave. Fewer than block.size, even 0, is no
        // failure, since work fills the gap with zeros.
        block.produced = input2_.read(block.buffers[1].data(), block.size);
        if (block.produced >= 0)
            return Read::Block;
        block.record.failure = input2_.notRead();
        return Read::Failed;
    }

    void work(JobBlock &block) override
    {
        if (block.pass == 1)
            return;
        char *bytes1 = block.buffers[0].data();
        char *bytes2 = block.buffers[1].data();
        char *sum = block.buffers[2].data();
        const qint64 n = block.size;
        // With n = 5 and 3 bytes from input 2, count is 2: the two whole values need 4 bytes, so
        // index 3 is zeroed, and byte 4 comes from input 1 alone.
        const qint64 count = n / 2;
        // What input 2 no longer supplies counts as 0, a missing high byte included.
        if (2 * count > block.produced)
            std::memset(bytes2 + block.produced, 0, std::size_t(2 * count - block.produced));
        engine::addSaturate(reinterpret_cast<const int16_t *>(bytes1), reinterpret_cast<const int16_t *>(bytes2),
                            reinterpret_cast<int16_t *>(sum), count);
        // An odd last byte of input 1 is no whole value: it passes unchanged.
        if (n % 2)
            sum[n - 1] = bytes1[n - 1];
    }

    bool write(JobBlock &block) override
    {
        // The copying pass writes input 2's own buffer, which work left untouched. The length is
        // block.size, so an odd last byte is written too.
        return writeBlock(output_, 0, block, block.buffers[block.pass == 1 ? 1 : 2].data(), block.size);
    }

    bool grewAtEnd() const override { return !(pass_ == 1 ? input2_ : input1_).atEnd(); }

    bool startNextPass() override
    {
        // Input 2 already stands where the summing pass stopped: with sizes 10 and 16, that pass
        // uses 10 bytes of each and this one copies the last 6.
        if (pass_ == 1 || input2_.size() <= input1_.size())
            return false;
        pass_ = 1;
        return true;
    }

    std::vector<const JobInput *> inputs() const override { return {&input1_, &input2_}; }
    std::vector<JobOutput *> outputs() const override { return {&output_}; }

private:
    JobInput &input1_;
    JobInput &input2_;
    JobOutput &output_;
    qint64 block_;
    qint64 readSize_;
    // 0 while summing, 1 while copying the rest of input 2.
    int pass_ = 0;
};

} // namespace

MainWindow::MainWindow(QWidget *parent, const QStringList &arguments)
    : ToolWindow(ToolIdentity("qxCombine", ":/img/qxCombine.png", "Summation of IQ data signals",
                              ToolIdentity::ReadsBlockSize | ToolIdentity::FixedTitle), parent)
{
    setupUi(this);
    // setupUi connects the actions' slots by name, so renaming an action or its slot breaks the
    // link.
    toolButtonOpen1->setDefaultAction(actionFileOpen1);
    toolButtonOpen2->setDefaultAction(actionFileOpen2);
    initFrame({}, arguments);
}

void MainWindow::setFileName1(const QString &name)
{
    acceptInput(name, recentFile1, lineEditFileName1);
}

void MainWindow::setFileName2(const QString &name)
{
    acceptInput(name, recentFile2, lineEditFileName2);
}

void MainWindow::on_actionFileOpen1_triggered()
{
    setFileName1(askInputName());
}

void MainWindow::on_actionFileOpen2_triggered()
{
    setFileName2(askInputName());
}

void MainWindow::readRecentFiles(QSettings &settings)
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    recentFile1 = settings.value(QStringLiteral("Path/RecentFile1"), programFolder).toString();
    recentFile2 = settings.value(QStringLiteral("Path/RecentFile2"), programFolder).toString();
    lineEditFileName1->setText(recentFile1);
    lineEditFileName2->setText(recentFile2);
}

void MainWindow::writeRecentFiles(QSettings &settings)
{
    settings.setValue(QStringLiteral("Path/RecentFile1"), recentFile1);
    settings.setValue(QStringLiteral("Path/RecentFile2"), recentFile2);
}

void MainWindow::namesDropped(const QStringList &names)
{
    // One dropped file replaces input 1 and leaves input 2 as it is; names after the second are
    // ignored.
    if (names.size() >= 1)
        setFileName1(names.at(0));
    if (names.size() >= 2)
        setFileName2(names.at(1));
}

void MainWindow::handleCommandLine(const QStringList &arguments)
{
    const QString first = firstArgumentInput(arguments);
    if (first.isEmpty())
        return;
    setFileName1(first);
    // A second input that does not exist is only ignored.
    if (arguments.size() >= 3)
        setFileName2(QFileInfo(arguments.at(2)).absoluteFilePath());
}

void MainWindow::startPressed()
{
    // Taken from the fields so that a typed name counts; runSum builds the output name from these
    // members.
    recentFile1 = lineEditFileName1->text();
    recentFile2 = lineEditFileName2->text();
    if (!checkInputName(lineEditFileName1, recentFile1)
        || !checkInputName(lineEditFileName2, recentFile2))
        return;
    QFile input1;
    QFile input2;
    if (!openInput(input1, recentFile1) || !openInput(input2, recentFile2))
        return;
    // runSum opens the output only after this last check, so a refused start opens none.
    const int block = usableBlockSize();
    if (block == 0) {
        showError(trMain("Incorrect parameters"));
        return;
    }
    runSum(input1, input2, block);
}

void MainWindow::runSum(QFile &input1, QFile &input2, int block)
{
    const std::unique_ptr<JobOutput> output = openOutput(outputname::sum(recentFile1, recentFile2));
    if (!output)
        return;
    JobInput in1(input1);
    JobInput in2(input2);
    // The job keeps references to both inputs and the output, so they are declared before it and
    // outlive it.
    SumJob job(in1, in2, *output, block);
    runBlockJob(job, trMain("Completed"));
}
