// A few worker threads for work that is handed off and collected later.
// Tasks start in the order they were queued; what they compute never depends
// on which thread runs them. A TaskGroup collects the tasks of one piece of
// work, to wait for them together.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

// The threads a kernel runs on when asked for `wanted`: that many, or for 0
// three for every four hardware threads (at least one).
int taskThreadCount(int wanted);

class TaskThreads
{
public:
    // Up to `count` threads, fewer when the system makes no more; count may
    // be 0: run() then does the task at once on the calling thread.
    explicit TaskThreads(int count);
    // Waits for the queued tasks to finish, then ends the threads.
    ~TaskThreads();
    TaskThreads(const TaskThreads &) = delete;
    TaskThreads &operator=(const TaskThreads &) = delete;

    // Queues a task; the future is ready once it has run.
    std::future<void> run(std::function<void()> task);

    // The threads there are.
    int count() const { return int(threads_.size()); }

private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// The tasks of one piece of work (its pieces), queued on TaskThreads: the
// caller starts the work, goes on, and waits for them together when it needs
// the result.
class TaskGroup
{
public:
    TaskGroup() = default;
    // Waits for the pieces still pending; what they threw is dropped.
    ~TaskGroup();
    TaskGroup(TaskGroup &&other) noexcept = default;
    // Waits for this group's pieces, then takes the other's.
    TaskGroup &operator=(TaskGroup &&other) noexcept;

    void add(std::future<void> piece);
    // Returns once every piece added has run; the group is then empty. When
    // pieces threw, rethrows the first one's exception, after all have run.
    void wait();
    bool empty() const { return pieces_.empty(); }

private:
    void waitDroppingFailures() noexcept;

    std::vector<std::future<void>> pieces_;
};

} // namespace engine
