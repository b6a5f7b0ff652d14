// One run of a program's Start slot: the stoppable block loop, its status
// messages, and the rule that no failure is ever reported as success.
//
// A Job marks the window as running for its lifetime. Reads and writes go
// through it so that the first failure stops the job: finish() then shows
// "Failed" and the error box instead of the end message. A stop by the user
// ends the loop after the current block and still shows the end message.
//
// An input must not change under a job: its size at the job's first read of
// it is kept, and a read that comes up short of that size (the file shrank
// meanwhile) fails like an unreadable input, as does an input that is
// smaller at finish() than it was.
#pragma once

#include <QString>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

class QFile;
class ToolWindow;
namespace engine {
struct cf32;
}

class Job
{
public:
    explicit Job(ToolWindow &window);
    ~Job();
    Job(const Job &) = delete;
    Job &operator=(const Job &) = delete;

    // False once the user asked to stop or a read or write has failed.
    bool running() const;
    bool failed() const { return !failure_.isEmpty(); }

    // Reads up to `max` bytes. A failed read, or one that ends before the
    // size the input had at its first read, records "File %1 not read" and
    // gives -1.
    qint64 read(QFile &input, char *buffer, qint64 max);
    // Writes all `count` bytes; otherwise records "File %1 not written" and gives false.
    bool write(QFile &output, const char *data, qint64 count);
    // Opens an output made during the job (write-only, replacing an existing
    // file); otherwise records "File %1 not created" and gives false.
    bool create(QFile &output, const QString &path);
    // Flushes and closes a file; for an output a failure records "File %1 not written".
    bool close(QFile &file);

    // Bytes per read of copy() in the byte tools.
    static constexpr qint64 kCopyBufferSize = 10485760;
    // Copies up to `count` bytes from the input's current position to output,
    // reading at most `bufferSize` bytes at a time into buffer. After each
    // chunk is written, chunkDone(n) (when given) says whether to go on.
    // Stops at the end of the input or at the first failure; gives the
    // number of bytes copied.
    qint64 copy(QFile &input, QFile &output, qint64 count, char *buffer, qint64 bufferSize,
                const std::function<bool(qint64)> &chunkDone = nullptr);
    // Records the first failure of the job (later ones are dropped); gives false.
    bool fail(const QString &message);

    // Shows a status text and lets the window handle pending events (a second
    // Start press, repaints, dialogs).
    void step(const QString &status);
    // step("block: N") with the job's running block index.
    void blockDone();
    void restartBlockIndex() { blockIndex_ = 0; }

    // The standard loop: while running and the input is not at its end, read
    // up to blockSize bytes into buffer, hand the count to process (which
    // returns false when it failed), then blockDone(). Gives false on failure.
    bool forEachBlock(QFile &input, char *buffer, qint64 blockSize,
                      const std::function<bool(qint64)> &process);
    // forEachBlock for the programs that rework complex samples in place: the
    // block's whole samples are converted to complex floats and handed to
    // process with their count, truncated back over the block
    // (engine::truncateToInt16), and the block is written whole to output, a
    // partial last sample as read. The buffers are allocated once per call.
    bool forEachSampleBlock(QFile &input, QFile &output, int blockSize,
                            const std::function<void(engine::cf32 *, int)> &process);
    // forEachBlock for the programs whose per-sample work is done on the bytes
    // in place (engine kernels that convert, work and convert back in the
    // processor's registers): process gets the block and its number of whole
    // samples, and the block is written whole to output, a partial last sample
    // as read. The buffer is allocated once per call.
    bool forEachIqBlock(QFile &input, QFile &output, int blockSize,
                        const std::function<void(char *, int)> &process);

    // Flushes and closes the outputs and the input, then shows endMessage,
    // or "Failed" and the error box when something failed (an input that
    // became smaller than at its first read included).
    void finish(std::initializer_list<QFile *> files, const QString &endMessage);

private:
    // The size an input had when the job first read it.
    qint64 sizeAtFirstRead(const QFile &input);
    bool shrank(const QFile &input) const;
    bool failRead(const QFile &input);

    ToolWindow &window_;
    std::vector<std::pair<const QFile *, qint64>> inputSizes_;
    QString failure_;
    int blockIndex_ = 0;
    bool finished_ = false;
};
