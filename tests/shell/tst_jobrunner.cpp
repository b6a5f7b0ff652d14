// The runner of block jobs: reading, work and writing on threads of their
// own, the window following in order. A scripted job copies 1 KiB blocks and
// can hold or fail any block at any stage.
#include "blockjobs.h"
#include "jobrunner.h"
#include "toolharness.h"

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QStatusBar>

#include <condition_variable>
#include <future>
#include <new>
#include <mutex>

namespace {

constexpr qint64 kBlock = 1024;

enum Stage { ReadStage, WorkStage, WriteStage, HandedOnStage };

// A stage waits at a gate until the test opens it.
class Gate
{
public:
    void wait()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }
    void open()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// Copies its input in 1 KiB blocks, `statuses` statuses a block, in `passes`
// passes over the input (the status index starting again with each). Block
// `at` (counted over all passes) waits at `gate` in stage `holdStage`, fails
// in stage `failStage`, or finds no memory in its work (`memoryStage`: done
// by the worker, or handed on to another thread).
class ScriptedJob : public BlockJob
{
public:
    ScriptedJob(JobInput &input, JobOutput &output) : input_(input), output_(output) {}

    int statuses = 1;
    int passes = 1;
    int at = -1;
    int holdStage = -1;
    int failStage = -1;
    int memoryStage = -1;
    Gate gate;

    void allocate(JobBlock &block) override { block.buffers[0].resize(kBlock); }

    Read read(JobBlock &block) override
    {
        const Read read = readBlock(input_, block, block.buffers[0].data(), kBlock);
        if (read != Read::Block)
            return read;
        block.offset = blocks_++;
        if (statuses > 1) {
            block.record.statuses = statuses;
            block.record.step.outputSizes[0] = kBlock / statuses;
        }
        stage(ReadStage, block);
        return block.record.failure.isEmpty() ? Read::Block : Read::Failed;
    }

    void work(JobBlock &block) override
    {
        stage(WorkStage, block);
        if (block.offset != at)
            return;
        if (memoryStage == WorkStage)
            throw std::bad_alloc();
        if (memoryStage == HandedOnStage)
            block.pending.add(std::async(std::launch::async, [] { throw std::bad_alloc(); }));
    }

    bool write(JobBlock &block) override
    {
        stage(WriteStage, block);
        return block.record.failure.isEmpty()
               && writeBlock(output_, 0, block, block.buffers[0].data(), block.size);
    }

    bool startNextPass() override
    {
        if (++pass_ >= passes)
            return false;
        input_.seek(0);
        return true;
    }

    int nextPassIndex(int) const override { return 0; }
    std::vector<const JobInput *> inputs() const override { return {&input_}; }
    std::vector<JobOutput *> outputs() const override { return {&output_}; }

private:
    void stage(int which, JobBlock &block)
    {
        if (block.offset != at)
            return;
        if (which == holdStage)
            gate.wait();
        if (which == failStage)
            block.record.failure = QStringLiteral("stage %1 failed").arg(which);
    }

    JobInput &input_;
    JobOutput &output_;
    int pass_ = 0;
    qint64 blocks_ = 0;
};

// The threads of this process (a thread just joined may still be listed for a moment).
int threadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// A window with a runner, its statuses and error texts, and a job on an
// input of `blocks` random blocks.
struct Bench {
    explicit Bench(int blocks)
        : data(randomBytes(blocks * kBlock, 3)), in(dir.write("in.bin", data)), out(dir.path("out.bin")),
          runner(window, [this](const QString &message) { errors << message; })
    {
        QObject::connect(window.statusBar(), &QStatusBar::messageChanged, [this](const QString &text) {
            statuses << text;
            if (onStatus)
                onStatus(text);
        });
    }

    // Runs `script` (set up by `prepare`) to its end.
    void run(const std::function<void(ScriptedJob &)> &prepare)
    {
        QFile file(in);
        QVERIFY(file.open(QIODevice::ReadOnly));
        JobInput input(file);
        QString failure;
        std::unique_ptr<JobOutput> output = JobOutput::create(out, failure);
        QVERIFY(output);
        ScriptedJob job(input, *output);
        prepare(job);
        job_ = &job;
        runner.run(job, QStringLiteral("Completed"));
        job_ = nullptr;
    }

    ScriptedJob &job() { return *job_; }
    QStringList files() const { return QDir(dir.path("")).entryList(QDir::Files | QDir::Hidden); }

    Scratch dir;
    QByteArray data;
    QString in;
    QString out;
    QMainWindow window;
    JobRunner runner;
    QStringList statuses;
    QStringList errors;
    std::function<void(const QString &)> onStatus;

private:
    ScriptedJob *job_ = nullptr;
};

} // namespace

class TestJobRunner : public QObject
{
    Q_OBJECT

private slots:
    // A stop keeps exactly the blocks whose statuses were shown, wherever the
    // threads were: a block held in any stage, or none held (the threads
    // then run ahead of the window); the held stage goes on once the stop
    // was asked for, and the job ends with its end message.
    void stopAtEachStage_data()
    {
        QTest::addColumn<int>("hold");
        QTest::newRow("reader holds the next block") << int(ReadStage);
        QTest::newRow("worker holds the next block") << int(WorkStage);
        QTest::newRow("writer holds the next block") << int(WriteStage);
        QTest::newRow("nothing held: threads ahead") << -1;
    }

    void stopAtEachStage()
    {
        QFETCH(int, hold);
        Bench b(64);
        b.onStatus = [&](const QString &text) {
            if (text == "block: 2") {
                b.runner.requestStop();
                b.job().gate.open();
            }
        };
        b.run([&](ScriptedJob &job) {
            job.at = 3;
            job.holdStage = hold;
        });
        QCOMPARE(b.statuses, blockStatuses(3));
        QVERIFY(b.errors.isEmpty());
        QVERIFY(Scratch::read(b.out) == b.data.left(3 * kBlock));
        QCOMPARE(b.files(), (QStringList{"in.bin", "out.bin"}));
        QVERIFY(!b.runner.active());
    }

    // The first failure in the order of the blocks ends the job: the blocks
    // before it shown, then "Failed" and its box, and no output left. Work
    // that finds no memory, on the worker or handed on to another thread,
    // fails so too, with a box that says so.
    void failureAtEachStage_data()
    {
        QTest::addColumn<int>("failStage");
        QTest::addColumn<int>("memoryStage");
        QTest::addColumn<QString>("error");
        QTest::newRow("read fails") << int(ReadStage) << -1 << "stage 0 failed";
        QTest::newRow("write fails") << int(WriteStage) << -1 << "stage 2 failed";
        QTest::newRow("work finds no memory") << -1 << int(WorkStage) << "Not enough memory for this job";
        QTest::newRow("work handed on finds no memory") << -1 << int(HandedOnStage) << "Not enough memory for this job";
    }

    void failureAtEachStage()
    {
        QFETCH(int, failStage);
        QFETCH(int, memoryStage);
        QFETCH(QString, error);
        Bench b(64);
        b.dir.write("out.bin", "earlier");
        b.run([&](ScriptedJob &job) {
            job.at = 5;
            job.failStage = failStage;
            job.memoryStage = memoryStage;
        });
        QCOMPARE(b.statuses, blockStatuses(5, "Failed"));
        QCOMPARE(b.errors, QStringList{error});
        QCOMPARE(Scratch::read(b.out), QByteArray("earlier"));
        QCOMPARE(b.files(), (QStringList{"in.bin", "out.bin"}));
    }

    // An input cut short while its blocks are shown fails the job before the
    // next status, however far the threads had read.
    void inputShrinkingBeforeAStatus()
    {
        Bench b(64);
        b.onStatus = [&](const QString &text) {
            if (text == "block: 1")
                QFile::resize(b.in, 10 * kBlock);
        };
        b.run([](ScriptedJob &) {});
        QCOMPARE(b.statuses, blockStatuses(2, "Failed"));
        QCOMPARE(b.errors, QStringList{"File " + b.in + " not read"});
        QCOMPARE(b.files(), QStringList{"in.bin"});
    }

    // Every status in order: several to a block, and a second pass that
    // counts from 0 again; the last one is shown before the end message.
    void statusesInOrder()
    {
        Bench b(3);
        b.run([](ScriptedJob &job) {
            job.statuses = 2;
            job.passes = 2;
        });
        QStringList expected;
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < 6; ++i)
                expected << QStringLiteral("block: %1").arg(i);
        QCOMPARE(b.statuses, expected << "Completed");
        QCOMPARE(b.window.statusBar()->currentMessage(), QStringLiteral("Completed"));
        QVERIFY(Scratch::read(b.out) == b.data + b.data);
    }

    // A stop inside a block of several statuses keeps the part of the block
    // that they cover.
    void stopInsideABlock()
    {
        Bench b(8);
        b.onStatus = [&](const QString &text) {
            if (text == "block: 5")
                b.runner.requestStop();
        };
        b.run([](ScriptedJob &job) { job.statuses = 4; });
        QCOMPARE(b.statuses, blockStatuses(6));
        QVERIFY(Scratch::read(b.out) == b.data.left(6 * kBlock / 4));
    }

    // No thread of a job outlives it, whether it ends, stops or fails.
    void noThreadLeft()
    {
        Bench b(32);
        b.run([](ScriptedJob &) {}); // anything the first run starts for good
        const int before = threadCount();
        b.run([](ScriptedJob &) {});
        QTRY_VERIFY(threadCount() <= before);
        b.onStatus = [&](const QString &text) {
            if (text == "block: 0")
                b.runner.requestStop();
        };
        b.run([](ScriptedJob &) {});
        QTRY_VERIFY(threadCount() <= before);
        b.onStatus = nullptr;
        b.run([](ScriptedJob &job) {
            job.at = 2;
            job.failStage = WriteStage;
        });
        QTRY_VERIFY(threadCount() <= before);
    }
};

QX_TEST_MAIN(TestJobRunner)
#include "tst_jobrunner.moc"
