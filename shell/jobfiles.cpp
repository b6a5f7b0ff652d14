#include "jobfiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

QString trMain(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

QString notEnoughMemory()
{
    return trMain("Not enough memory for this job");
}

// ------------------------------------------------------------------ input

JobInput::JobInput(const QFile &file) : fd_(file.handle()), path_(file.fileName()), pos_(file.pos())
{
}

qint64 JobInput::size() const
{
    struct stat st;
    return ::fstat(fd_, &st) == 0 ? qint64(st.st_size) : -1;
}

bool JobInput::atEnd() const
{
    return pos_ >= size();
}

bool JobInput::shrank() const
{
    const qint64 first = sizeAtFirstRead_.load();
    return first >= 0 && size() < first;
}

void JobInput::keepFirstSize()
{
    if (sizeAtFirstRead_.load() < 0)
        sizeAtFirstRead_.store(size());
}

qint64 JobInput::read(char *buffer, qint64 max)
{
    keepFirstSize();
    qint64 n = 0;
    while (n < max) {
        const ssize_t got = ::pread(fd_, buffer + n, size_t(max - n), off_t(pos_ + n));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        n += got;
    }
    pos_ += n;
    // A file read brings less than asked only at its end: an end before the
    // known size means the file was cut short under the job.
    if (n < max && pos_ < sizeAtFirstRead_.load())
        return -1;
    return n;
}

QString JobInput::notRead() const
{
    return trMain("File %1 not read").arg(path_);
}

// ----------------------------------------------------------------- output

namespace {

// How far beyond the bytes it is about to write an output sets room aside:
// a few of the largest blocks, so that a stopped job has little to give back.
constexpr qint64 kRoomAhead = 32 * 1048576;

// Whether room set aside ahead of the writes makes them faster on the file
// system of `fd`. On tmpfs it only fills (allocates and clears) the pages
// that writing would fill, at no gain and in one long call.
bool gainsFromRoom(int fd)
{
    struct statfs fs;
    return ::fstatfs(fd, &fs) != 0 || fs.f_type != TMPFS_MAGIC;
}

// Where the output of a name goes: links followed to what they name, even a
// name that does not exist yet.
QString followLinks(const QString &path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 128 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.filePath();
}

// A temporary file beside `target`, created here and now: its name and descriptor.
int createTemporary(const QString &target, QString &name)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const QFileInfo info(target);
    // Room for the marks around the name within a file name's 255 bytes.
    const QString base = info.fileName().left(200);
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString random;
        for (int i = 0; i < 6; ++i)
            random += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
        name = info.path() + QStringLiteral("/.") + base + QLatin1Char('.') + random + QStringLiteral(".tmp");
        const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

std::unique_ptr<JobOutput> JobOutput::create(const QString &path, QString &failure)
{
    failure = trMain("File %1 not created").arg(path);
    const QString target = followLinks(path);
    const QByteArray targetName = QFile::encodeName(target);
    struct stat existing;
    const bool exists = ::stat(targetName.constData(), &existing) == 0;
    if (exists && (S_ISDIR(existing.st_mode) || S_ISFIFO(existing.st_mode) || S_ISSOCK(existing.st_mode)
                   || ::access(targetName.constData(), W_OK) != 0))
        return nullptr;
    // A device (/dev/null, say) is written as it is: it has no bytes to keep
    // and must never be replaced by a file.
    if (exists && !S_ISREG(existing.st_mode)) {
        const int fd = ::open(targetName.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        failure.clear();
        return std::unique_ptr<JobOutput>(new JobOutput(fd, path, target, target));
    }
    QString temporary;
    const int fd = createTemporary(target, temporary);
    if (fd < 0)
        return nullptr;
    // A file that is replaced keeps its permissions.
    if (exists)
        ::fchmod(fd, existing.st_mode & 07777);
    failure.clear();
    return std::unique_ptr<JobOutput>(new JobOutput(fd, path, target, temporary));
}

JobOutput::JobOutput(int fd, const QString &path, const QString &target, const QString &temporary)
    : fd_(fd), path_(path), target_(target), temporary_(temporary),
      reserving_(isTemporary() && gainsFromRoom(fd))
{
}

JobOutput::~JobOutput()
{
    discard();
}

void JobOutput::reserve(qint64 bytes)
{
    expected_ = bytes;
}

// Once the room set aside runs out, the next `count` bytes get room and a
// step beyond them, up to the expected size. A device has no room to set
// aside; a file system without it, or a disk without that much room, leaves
// the room to be found as the bytes are written, and what the failed call
// may have set aside goes back at once.
void JobOutput::makeRoom(qint64 count)
{
    if (!reserving_ || size_ + count <= reserved_)
        return;
    const qint64 from = std::max(reserved_, size_);
    const qint64 end = std::min(expected_, size_ + count + kRoomAhead);
    if (end <= from)
        return;
    if (::fallocate(fd_, 0, off_t(from), off_t(end - from)) == 0) {
        reserved_ = end;
        return;
    }
    reserving_ = false;
    reserved_ = end;
    giveBackRoom();
}

// The file cut back to the bytes written.
bool JobOutput::giveBackRoom()
{
    if (reserved_ <= size_)
        return true;
    if (::ftruncate(fd_, off_t(size_)) != 0)
        return false;
    reserved_ = size_;
    return true;
}

bool JobOutput::write(const char *data, qint64 count)
{
    // Blocks go out in pieces of 256 KiB. A larger write lets the kernel put
    // it into large page-cache folios, taken from free memory that a virtual
    // machine may have handed back to its host; their first use then makes
    // the write many times slower (1 GiB in 1 MiB writes: 3 s instead of 0.4 s
    // on the build machines). Smaller pieces cost nothing measurable.
    constexpr qint64 kPiece = 262144;
    makeRoom(count);
    for (qint64 done = 0; done < count;) {
        const ssize_t n = ::write(fd_, data + done, size_t(std::min(kPiece, count - done)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
        size_ += n;
    }
    return true;
}

qint64 JobOutput::copyFrom(JobInput &input, qint64 count, char *buffer, qint64 bufferSize, QString &failure)
{
    input.keepFirstSize();
    makeRoom(count);
    qint64 copied = 0;
    while (copied < count && kernelCopy_) {
        loff_t from = input.pos();
        const ssize_t n = ::copy_file_range(input.handle(), &from, fd_, nullptr, size_t(count - copied), 0);
        if (n < 0 && errno == EINTR)
            continue;
        // Where the kernel cannot copy, or something failed, the copy goes
        // on through the buffer, whose read or write tells which; at the
        // input's end a read tells whether the end came early.
        if (n < 0)
            kernelCopy_ = false;
        if (n <= 0)
            break;
        input.seek(input.pos() + n);
        size_ += n;
        copied += n;
    }
    while (copied < count) {
        const qint64 n = input.read(buffer, std::min(bufferSize, count - copied));
        if (n < 0) {
            failure = input.notRead();
            return -1;
        }
        if (n == 0)
            break;
        if (!write(buffer, n)) {
            failure = notWritten();
            return -1;
        }
        copied += n;
    }
    return copied;
}

bool JobOutput::truncate(qint64 size)
{
    if (size >= size_)
        return true;
    if (::ftruncate(fd_, off_t(size)) != 0 || ::lseek(fd_, off_t(size), SEEK_SET) < 0)
        return false;
    size_ = size;
    reserved_ = size;
    return true;
}

bool JobOutput::close()
{
    if (fd_ < 0)
        return true;
    const bool givenBack = giveBackRoom();
    return ::close(std::exchange(fd_, -1)) == 0 && givenBack;
}

bool JobOutput::commit()
{
    if (!close() || (isTemporary() && ::rename(QFile::encodeName(temporary_).constData(),
                                               QFile::encodeName(target_).constData()) != 0)) {
        discard();
        return false;
    }
    pending_ = false;
    return true;
}

void JobOutput::discard()
{
    close();
    if (pending_ && isTemporary())
        ::unlink(QFile::encodeName(temporary_).constData());
    pending_ = false;
}

QString JobOutput::notWritten() const
{
    return trMain("File %1 not written").arg(path_);
}
