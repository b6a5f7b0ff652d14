// A few worker threads for work that a job's loop hands off and collects
// later (the loop itself stays on the GUI thread). Tasks run in the order
// they were queued; what they compute never depends on which thread runs them.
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
    // count may be 0: run() then does the task at once on the calling thread.
    explicit TaskThreads(int count);
    // Waits for the queued tasks to finish, then ends the threads.
    ~TaskThreads();
    TaskThreads(const TaskThreads &) = delete;
    TaskThreads &operator=(const TaskThreads &) = delete;

    // Queues a task; the future is ready once it has run.
    std::future<void> run(std::function<void()> task);

private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace engine
