// The engine's worker threads: every queued task runs, also when the system
// makes fewer threads than asked for, or none.
#include "engine/tasks.h"

#include <QtTest>

#include <QFile>

#include <atomic>
#include <future>
#include <vector>

#include <sys/resource.h>

namespace {

// The address space this process has now, in bytes.
qint64 addressSpace()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmSize:"))
                return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

// Queues `count` tasks and waits for them; gives how many ran.
int runAll(engine::TaskThreads &threads, int count)
{
    std::atomic<int> ran{0};
    std::vector<std::future<void>> done;
    for (int i = 0; i < count; ++i)
        done.push_back(threads.run([&ran] { ++ran; }));
    for (std::future<void> &task : done)
        task.get();
    return ran.load();
}

} // namespace

class TestTasks : public QObject
{
    Q_OBJECT

private slots:
    void everyTaskRuns_data()
    {
        QTest::addColumn<int>("threads");
        QTest::newRow("none: on the calling thread") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("sixteen") << 16;
    }

    void everyTaskRuns()
    {
        QFETCH(int, threads);
        engine::TaskThreads pool(threads);
        QCOMPARE(pool.count(), threads);
        QCOMPARE(runAll(pool, 1000), 1000);
    }

    // Where the address space leaves no room for more thread stacks, the
    // threads made so far do the work; nothing ends the program.
    void fewerThreadsThanAsked()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer needs an address space without limit");
#endif
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_AS, &old), 0);
        rlimit limit = old;
        limit.rlim_cur = rlim_t(addressSpace() + (qint64(40) << 20)); // room for a few 8 MiB stacks
        QCOMPARE(setrlimit(RLIMIT_AS, &limit), 0);
        int made = 0;
        int ran = 0;
        {
            engine::TaskThreads pool(64);
            made = pool.count();
            ran = runAll(pool, 200);
        }
        setrlimit(RLIMIT_AS, &old);
        QVERIFY2(made < 64, qPrintable(QString::number(made)));
        QCOMPARE(ran, 200);
    }
};

QTEST_GUILESS_MAIN(TestTasks)
#include "tst_tasks.moc"
