#include "bittextwindow.h"

#include "engine/aligned.h"
#include "engine/bits.h"
#include "job.h"
#include "statusprogress.h"

#include <QFile>
#include <QFileInfo>

BitTextWindow::BitTextWindow(const ToolIdentity &identity, Direction direction, QWidget *parent)
    : ToolWindow(identity, parent), direction_(direction)
{
}

void BitTextWindow::runJob(QFile &input)
{
    const bool expand = direction_ == Direction::Expand;
    const QFileInfo info(recentFile);
    const QString outputPath = info.absolutePath() + QLatin1Char('/') + info.completeBaseName()
                               + (expand ? QStringLiteral(".bin") : QStringLiteral(".bit"));
    QFile output;
    if (!openOutput(output, outputPath))
        return;

    // Expanding reads 1 KiB of bytes per block, packing 8 MiB of characters;
    // both give at most 1 MiB per block. Expanded text is gathered over many
    // blocks and written 1 MiB at a time (and at the end of the job).
    const qint64 inputBlock = expand ? 1024 : 8 * 1048576;
    const qint64 blockOutput = expand ? inputBlock * engine::kBitsPerByte
                                      : inputBlock / engine::kBitsPerByte;
    const qint64 capacity = 1048576;
    engine::AlignedBuffer<char> in(inputBlock);
    engine::AlignedBuffer<char> out(capacity);
    const auto *inBytes = reinterpret_cast<const unsigned char *>(in.data());
    qint64 pending = 0;

    Job job(*this);
    const auto writePending = [&] {
        const bool written = job.write(output, out.data(), pending);
        pending = 0;
        return written;
    };
    {
        // The progress counts the bytes of the binary side: read when
        // expanding, produced when packing.
        StatusProgress progress(*this, expand ? input.size() : input.size() / engine::kBitsPerByte);
        qint64 done = 0;
        const bool ok = job.forEachBlock(input, in.data(), inputBlock, [&](qint64 n) {
            if (expand) {
                engine::expandBits(inBytes, n, out.data() + pending);
                pending += n * engine::kBitsPerByte;
                done += n;
            } else {
                // A read brings a whole block unless it reaches the end, so
                // only the last block can end inside a group; those
                // characters are not used.
                const qint64 produced = n / engine::kBitsPerByte;
                engine::compactBits(in.data(), produced,
                                    reinterpret_cast<unsigned char *>(out.data() + pending));
                pending += produced;
                done += produced;
            }
            progress.setValue(done);
            return pending + blockOutput <= capacity || writePending();
        });
        if (ok)
            writePending();
    }
    job.finish({&output, &input}, trMain("Completed"));
}
