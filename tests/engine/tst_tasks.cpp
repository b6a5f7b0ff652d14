// The engine's worker threads: every queued task runs, also when the system
// makes fewer threads than asked for, or none; a group of tasks is waited for
// whole, also when one of them throws, and when it is moved or goes away.
#include "addressspace.h"
#include "engine/tasks.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <utility>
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

// Rows of thread counts.
void addThreadCounts()
{
    QTest::addColumn<int>("threads");
    QTest::newRow("none: on the calling thread") << 0;
    QTest::newRow("one") << 1;
    QTest::newRow("three") << 3;
    QTest::newRow("sixteen") << 16;
}

// Adds `count` tasks to the group that each take a moment, then count one up.
void addSlowTasks(engine::TaskThreads &threads, engine::TaskGroup &group, std::atomic<int> &ran, int count)
{
    for (int i = 0; i < count; ++i)
        group.add(threads.run([&ran] {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            ++ran;
        }));
}

} // namespace

class TestTasks : public QObject
{
    Q_OBJECT

private slots:
    void everyTaskRuns_data() { addThreadCounts(); }

    void everyTaskRuns()
    {
        QFETCH(int, threads);
        engine::TaskThreads pool(threads);
        QCOMPARE(pool.count(), threads);
        QCOMPARE(runAll(pool, 1000), 1000);
    }

    void groupWaitsForEveryTask_data() { addThreadCounts(); }

    void groupWaitsForEveryTask()
    {
        QFETCH(int, threads);
        engine::TaskThreads pool(threads);
        engine::TaskGroup group;
        QVERIFY(group.empty());
        group.wait(); // nothing to wait for
        std::atomic<int> ran{0};
        addSlowTasks(pool, group, ran, 100);
        QVERIFY(!group.empty());
        group.wait();
        QCOMPARE(ran.load(), 100);
        QVERIFY(group.empty());
        group.wait();
    }

    // The first exception comes out of wait() once every task has run.
    void groupRethrowsAfterEveryTask()
    {
        engine::TaskThreads pool(3);
        engine::TaskGroup group;
        std::atomic<int> ran{0};
        addSlowTasks(pool, group, ran, 20);
        group.add(pool.run([] { throw std::runtime_error("first"); }));
        group.add(pool.run([] { throw std::logic_error("second"); }));
        addSlowTasks(pool, group, ran, 20);
        QVERIFY_EXCEPTION_THROWN(group.wait(), std::runtime_error);
        QCOMPARE(ran.load(), 40);
        QVERIFY(group.empty());
    }

    // A group that goes away, or is assigned another, first waits for its
    // tasks; a moved group's tasks go with it.
    void groupWaitsWhenReplaced()
    {
        engine::TaskThreads pool(1);
        std::atomic<int> ran{0};
        {
            engine::TaskGroup group;
            addSlowTasks(pool, group, ran, 20);
            group.add(pool.run([] { throw std::runtime_error("dropped"); }));
        }
        QCOMPARE(ran.load(), 20);

        engine::TaskGroup first;
        addSlowTasks(pool, first, ran, 20);
        engine::TaskGroup moved(std::move(first));
        QVERIFY(first.empty());
        QVERIFY(!moved.empty());
        engine::TaskGroup second;
        addSlowTasks(pool, second, ran, 20);
        moved = std::move(second); // waits for the 20 it held
        QVERIFY(ran.load() >= 40);
        QVERIFY(second.empty());
        moved.wait();
        QCOMPARE(ran.load(), 60);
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
