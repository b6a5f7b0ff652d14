// The files of a running job as its threads use them: each input read at a
// position of its own, each output written in order. Every failure is
// reported by the message the window shows for it, naming the path as the
// job was given it.
#pragma once

#include <QString>

#include <atomic>
#include <memory>

class QFile;

// Every user-visible text goes through the window's translation context.
QString trMain(const char *text);
// "Not enough memory for this job".
QString notEnoughMemory();

// One input of a job. An input must not change under a job: the size it has
// at the job's first read of it is kept, and a read that comes up short of
// that size (the file was cut short meanwhile) fails like an unreadable input.
class JobInput
{
public:
    // Reads the open file `file` from its current position; the file must
    // stay open while the job runs.
    explicit JobInput(const QFile &file);

    const QString &path() const { return path_; }
    qint64 pos() const { return pos_; }
    void seek(qint64 pos) { pos_ = pos; }
    // The size now, -1 when it cannot be told.
    qint64 size() const;
    // Whether the position is at or past the end the file has now.
    bool atEnd() const;
    // Whether the file is now smaller than at the job's first read of it.
    bool shrank() const;

    // Reads up to `max` bytes at the position and moves past them. A failed
    // read, or one that ends before the size the input had at its first
    // read, gives -1.
    qint64 read(char *buffer, qint64 max);
    // "File %1 not read".
    QString notRead() const;
    // Keeps the size the input has now as its size at the first read (a
    // read does it itself).
    void keepFirstSize();

    // The file's descriptor, for a copy in the kernel.
    int handle() const { return fd_; }

private:
    int fd_;
    QString path_;
    qint64 pos_;
    std::atomic<qint64> sizeAtFirstRead_{-1};
};

// One output of a job. It is written under a temporary name beside its final
// name, ".<final name>.<six characters>.tmp", and moved to the final name by
// commit(): until then an earlier file of that name stays as it was, and
// discard() (or the destructor) removes the temporary file. An output whose
// name is a link goes where the link points; a device there is written
// directly.
class JobOutput
{
public:
    // Creates the output's temporary file; null with `failure` set to "File
    // %1 not created" when the final name is a folder or a file that cannot
    // be written, or the temporary file cannot be made.
    static std::unique_ptr<JobOutput> create(const QString &path, QString &failure);
    // Removes the temporary file unless committed.
    ~JobOutput();
    JobOutput(const JobOutput &) = delete;
    JobOutput &operator=(const JobOutput &) = delete;

    // The final name, as the job was given it.
    const QString &path() const { return path_; }
    // The file written until commit(), for a child process that writes the
    // output itself.
    const QString &temporaryPath() const { return temporary_; }
    // Bytes written so far.
    qint64 size() const { return size_; }

    // The output is expected to reach `bytes` in all: as it grows, its
    // writes set aside room up to that size a bounded step ahead of what
    // they wrote, where that makes writing faster (not on tmpfs, where it
    // would only fill the pages ahead of time), so that writing need not find
    // the room block by block. What is not written is given back when the
    // file is cut back or closed.
    void reserve(qint64 bytes);
    // Writes all `count` bytes; false when they cannot all be written.
    bool write(const char *data, qint64 count);
    // Copies up to `count` bytes from the input at its position (and moves
    // it on), in the kernel where it can; `buffer` (of `bufferSize` bytes)
    // serves where the kernel cannot copy. Gives the bytes copied, fewer
    // than `count` only at the input's end, and -1 when a read (input.notRead())
    // or a write (notWritten()) failed.
    qint64 copyFrom(JobInput &input, qint64 count, char *buffer, qint64 bufferSize, QString &failure);
    // Cuts the output back to `size` bytes (a stopped job keeps only what it showed).
    bool truncate(qint64 size);
    // Closes the temporary file; false when the last of its bytes could not
    // be written.
    bool close();
    // Closes the file and moves it to its final name, replacing a file of
    // that name; false when either fails (the temporary file is then removed).
    bool commit();
    // Closes and removes the temporary file.
    void discard();
    // "File %1 not written".
    QString notWritten() const;

private:
    JobOutput(int fd, const QString &path, const QString &target, const QString &temporary);
    bool isTemporary() const { return temporary_ != target_; }
    void makeRoom(qint64 count);
    bool giveBackRoom();

    int fd_;
    QString path_;
    QString target_;    // the final name, links followed
    QString temporary_;
    qint64 size_ = 0;
    qint64 expected_ = 0; // reserve()
    qint64 reserved_ = 0; // the file's end, room set aside included
    bool reserving_;      // the file system gains from room set aside
    bool kernelCopy_ = true;
    bool pending_ = true; // the temporary file exists
};
