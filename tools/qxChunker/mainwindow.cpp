#include "mainwindow.h"

#include "blockjobs.h"
#include "engine/aligned.h"
#include "numberfields.h"
#include "outputname.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

// The input copied into parts "<name>.part<index>" of partSize bytes each
// (the last one shorter), the index with as many digits as the highest
// index has. A part is copied in blocks of at most 10 MiB, in the kernel;
// "part: N" follows each part. A stop keeps the parts shown.
class PartsJob : public BlockJob
{
public:
    using CreateOutput = std::function<std::unique_ptr<JobOutput>(const QString &, QString &)>;

    PartsJob(QFile &input, const QString &partPrefix, bool madeFolder, qint64 partSize, CreateOutput create)
        : input_(input), prefix_(partPrefix), madeFolder_(madeFolder), partSize_(partSize),
          width_(partIndexWidth(input_.size(), partSize)), create_(std::move(create)),
          buffer_(std::size_t(std::min(partSize, kLargeBlockSize)))
    {
    }

    void allocate(JobBlock &) override {}

    Read read(JobBlock &block) override
    {
        if (!part_) {
            if (input_.atEnd())
                return Read::PassEnd;
            const QString index = QStringLiteral("%1").arg(qint64(parts_.size()), width_, 10, QLatin1Char('0'));
            std::unique_ptr<JobOutput> part = create_(prefix_ + QStringLiteral(".part") + index, block.record.failure);
            if (!part)
                return Read::Failed;
            part->reserve(std::min(partSize_, input_.size() - input_.pos()));
            parts_.push_back(std::move(part));
            part_ = parts_.back().get();
        }
        const qint64 want = std::min(kLargeBlockSize, partSize_ - part_->size());
        const qint64 n = part_->copyFrom(input_, want, buffer_.data(), qint64(buffer_.size()), block.record.failure);
        if (n < 0)
            return Read::Failed;
        block.record.statuses = 0;
        if (n < want || part_->size() == partSize_) {
            // The part is complete: at its size, or at the input's end.
            const bool empty = part_->size() == 0;
            if (!part_->close()) {
                block.record.failure = part_->notWritten();
                return Read::Failed;
            }
            part_ = nullptr;
            if (empty)
                return Read::PassEnd;
            block.record.statuses = 1;
        }
        return Read::Block;
    }

    bool write(JobBlock &) override { return true; }
    QString startStatus() const override { return trMain("Processing..."); }
    QString statusText(int index) const override { return trMain("part: %1").arg(index); }
    std::vector<const JobInput *> inputs() const override { return {&input_}; }

    std::vector<JobOutput *> outputs() const override
    {
        std::vector<JobOutput *> files;
        for (const auto &part : parts_)
            files.push_back(part.get());
        return files;
    }

    // A stop keeps the parts shown; a part begun after them goes.
    void cutBack(const JobState &, int shown) override
    {
        while (int(parts_.size()) > shown) {
            parts_.back()->discard();
            parts_.pop_back();
        }
    }

    // A failed job leaves no parts, nor the folder it made for them.
    void discardOutputs() override
    {
        BlockJob::discardOutputs();
        if (madeFolder_)
            QDir().rmdir(QFileInfo(prefix_).path());
    }

private:
    JobInput input_;
    QString prefix_;
    bool madeFolder_;
    qint64 partSize_;
    int width_;
    CreateOutput create_;
    engine::AlignedBuffer<char> buffer_; // where the kernel cannot copy
    std::vector<std::unique_ptr<JobOutput>> parts_;
    JobOutput *part_ = nullptr; // the part being copied
};

} // namespace

qint64 partSizeFor(qint64 value, int unitIndex)
{
    const int shift = unitIndex >= 1 && unitIndex <= 3 ? 10 * unitIndex : 0;
    if (value <= 0 || value > (std::numeric_limits<qint64>::max() >> shift))
        return 0;
    return value << shift;
}

int partIndexWidth(qint64 size, qint64 partSize)
{
    return int(QString::number(size / partSize).size());
}

MainWindow::MainWindow(QWidget *parent, const QStringList &arguments)
    : ToolWindow(ToolIdentity("qxChunker", ":/img/qxChunker.png",
                              "splitting a large file on<br>several fragments"), parent)
{
    setupUi(this);
    initFrame({lineEditFileName, toolButtonOpen, actionFileOpen, nullptr}, arguments);
}

void MainWindow::readProgramSettings(QSettings &settings)
{
    lineEditPartSize->setText(settings.value(QStringLiteral("Part/PartSize"), QStringLiteral("1000000")).toString());
    // An index outside the box leaves it without a selection (-1).
    comboBoxSize->setCurrentIndex(settings.value(QStringLiteral("Part/Units"), 0).toInt());
    // "Write/BlockSize" is kept and written back; the split itself does not use it.
    blockSize = settings.value(QStringLiteral("Write/BlockSize"), kLargeBlockSize).toInt();
}

void MainWindow::writeProgramSettings(QSettings &settings)
{
    settings.setValue(QStringLiteral("Part/PartSize"), lineEditPartSize->text());
    settings.setValue(QStringLiteral("Write/BlockSize"), blockSize);
    settings.setValue(QStringLiteral("Part/Units"), comboBoxSize->currentIndex());
}

void MainWindow::recentFileRestored(const QFileInfo &info)
{
    labelFileSize->setText(fileSizeText(info.size()));
}

void MainWindow::fileAccepted(const QFileInfo &info, qint32)
{
    labelFileSize->setText(fileSizeText(info.size()));
}

void MainWindow::runJob(QFile &input)
{
    FieldNumbers fields;
    partSize = partSizeFor(fields.read<qint64>(lineEditPartSize->text()), comboBoxSize->currentIndex());
    if (!fields.readAsShown() || partSize <= 0) {
        showError(trMain("Incorrect parameters"));
        return;
    }
    const QString folder = outputname::appended(recentFile, QStringLiteral("_split"));
    const bool madeFolder = !QFileInfo(folder).isDir();
    if (!QDir().mkpath(folder)) {
        showError(trMain("Folder %1 not created").arg(folder));
        return;
    }
    PartsJob job(input, folder + QLatin1Char('/') + QFileInfo(recentFile).fileName(), madeFolder, partSize,
                 [this](const QString &path, QString &failure) { return createOutput(path, failure); });
    runBlockJob(job, trMain("Completed"));
}
