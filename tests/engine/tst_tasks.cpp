// The engine's worker threads: every queued task runs, also when the system
// makes fewer threads than asked for, or none.
#include "addressspace.h"
#include "engine/tasks.h"

#include <QtTest>

#include <atomic>
#include <future>
#include <vector>

namespace {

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
        int made = 0;
        int ran = 0;
        {
            const AddressSpaceLimit limit(qint64(40) << 20); // room for a few 8 MiB stacks
            QVERIFY(limit.isSet());
            engine::TaskThreads pool(64);
            made = pool.count();
            ran = runAll(pool, 200);
        }
        QVERIFY2(made < 64, qPrintable(QString::number(made)));
        QCOMPARE(ran, 200);
    }
};

QTEST_GUILESS_MAIN(TestTasks)
#include "tst_tasks.moc"
