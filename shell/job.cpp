#include "job.h"

#include "toolwindow.h"

#include "engine/aligned.h"
#include "engine/iq.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>

Job::Job(ToolWindow &window) : window_(window)
{
    window_.running = true;
    window_.jobActive_ = true;
}

Job::~Job()
{
    if (!finished_)
        finish({}, QString());
}

bool Job::running() const
{
    return window_.running && failure_.isEmpty();
}

bool Job::fail(const QString &message)
{
    if (failure_.isEmpty())
        failure_ = message;
    return false;
}

qint64 Job::sizeAtFirstRead(const QFile &input)
{
    for (const auto &known : inputSizes_)
        if (known.first == &input)
            return known.second;
    inputSizes_.emplace_back(&input, input.size());
    return inputSizes_.back().second;
}

bool Job::shrank(const QFile &input) const
{
    for (const auto &known : inputSizes_)
        if (known.first == &input)
            return input.size() < known.second;
    return false;
}

bool Job::failRead(const QFile &input)
{
    return fail(ToolWindow::trMain("File %1 not read").arg(input.fileName()));
}

qint64 Job::read(QFile &input, char *buffer, qint64 max)
{
    const qint64 size = sizeAtFirstRead(input);
    const qint64 n = input.read(buffer, max);
    // A file read brings less than asked only at its end: an end before the
    // known size means the file was cut short under the job.
    if (n < 0 || (n < max && input.pos() < size)) {
        failRead(input);
        return -1;
    }
    return n;
}

bool Job::write(QFile &output, const char *data, qint64 count)
{
    // Blocks go out in pieces of 256 KiB. A larger write lets the kernel put
    // it into large page-cache folios, taken from free memory that a virtual
    // machine may have handed back to its host; their first use then makes
    // the write many times slower (1 GiB in 1 MiB writes: 3 s instead of 0.4 s
    // on the build machines). Smaller pieces cost nothing measurable.
    constexpr qint64 kPiece = 262144;
    for (qint64 done = 0; done < count;) {
        const qint64 n = std::min(kPiece, count - done);
        if (output.write(data + done, n) != n)
            return fail(ToolWindow::trMain("File %1 not written").arg(output.fileName()));
        done += n;
    }
    return true;
}

bool Job::create(QFile &output, const QString &path)
{
    const QString failure = window_.createOutput(output, path);
    return failure.isEmpty() || fail(failure);
}

bool Job::close(QFile &file)
{
    if (!file.isOpen())
        return true;
    const bool writable = file.openMode() & QIODevice::WriteOnly;
    bool ok = !writable || file.flush();
    file.close();
    ok = ok && (!writable || file.error() == QFileDevice::NoError);
    if (!ok)
        return fail(ToolWindow::trMain("File %1 not written").arg(file.fileName()));
    return true;
}

qint64 Job::copy(QFile &input, QFile &output, qint64 count, char *buffer, qint64 bufferSize,
                 const std::function<bool(qint64)> &chunkDone)
{
    qint64 copied = 0;
    while (copied < count && !failed()) {
        const qint64 n = read(input, buffer, qMin(bufferSize, count - copied));
        if (n <= 0 || !write(output, buffer, n))
            break;
        copied += n;
        if (chunkDone && !chunkDone(n))
            break;
    }
    return copied;
}

void Job::step(const QString &status)
{
    window_.showStatus(status);
    QCoreApplication::processEvents();
}

void Job::blockDone()
{
    step(ToolWindow::trMain("block: %1").arg(blockIndex_++));
}

bool Job::forEachBlock(QFile &input, char *buffer, qint64 blockSize,
                       const std::function<bool(qint64)> &process)
{
    if (input.atEnd())
        return !failed();
    while (running()) {
        const qint64 n = read(input, buffer, blockSize);
        if (n < 0 || !process(n))
            break;
        blockDone();
        if (n == 0 || input.atEnd())
            break;
    }
    return !failed();
}

void Job::finish(std::initializer_list<QFile *> files, const QString &endMessage)
{
    if (finished_)
        return;
    finished_ = true;
    for (QFile *file : files) {
        // A loop that ended on atEnd() after an input was cut short at a
        // block boundary read nothing short: its size tells.
        if (shrank(*file))
            failRead(*file);
        close(*file);
    }
    window_.running = false;
    window_.jobActive_ = false;
    if (failed()) {
        window_.showStatus(ToolWindow::trMain("Failed"));
        window_.showError(failure_);
    } else if (!endMessage.isNull()) {
        window_.showStatus(endMessage);
    }
}

bool Job::forEachSampleBlock(QFile &input, QFile &output, int blockSize,
                             const std::function<void(engine::cf32 *, int)> &process)
{
    engine::AlignedBuffer<char> bytes(static_cast<std::size_t>(blockSize));
    engine::AlignedBuffer<engine::cf32> samples(static_cast<std::size_t>(blockSize / engine::kSampleBytes));
    return forEachBlock(input, bytes.data(), blockSize, [&](qint64 n) {
        const int count = int(n / engine::kSampleBytes);
        engine::int16ToFloat(bytes.data(), reinterpret_cast<float *>(samples.data()), 2 * count);
        process(samples.data(), count);
        engine::truncateToInt16(samples.data(), count, bytes.data());
        return write(output, bytes.data(), n);
    });
}

bool Job::forEachIqBlock(QFile &input, QFile &output, int blockSize,
                         const std::function<void(char *, int)> &process)
{
    engine::AlignedBuffer<char> bytes(static_cast<std::size_t>(blockSize));
    return forEachBlock(input, bytes.data(), blockSize, [&](qint64 n) {
        process(bytes.data(), int(n / engine::kSampleBytes));
        return write(output, bytes.data(), n);
    });
}
