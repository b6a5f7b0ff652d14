// A few worker threads for work that is handed off and collected later.
// Tasks start in the order they were queued; what they compute never depends
// on which thread runs them.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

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

} // namespace engine
