#include "engine/tasks.h"

#include "engine/variants.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

namespace engine {

int taskThreadCount(int wanted)
{
    if (wanted > 0)
        return wanted;
    // A quarter of the processors stay for the job's own reading and
    // writing, which every block passes through, for the window and for
    // other programs. With a quarter of them kept busy by other programs the
    // FIR jobs then lost 1 to 21 % of their speed instead of 11 to 35 %, and
    // nothing on an idle machine.
    return int(std::max(1u, std::thread::hardware_concurrency() * 3 / 4));
}

TaskThreads::TaskThreads(int count)
{
    try {
        for (int i = 0; i < count; ++i)
            threads_.emplace_back([this] { work(); });
    } catch (const std::system_error &) {
        // The threads made so far do the work.
    }
}

TaskThreads::~TaskThreads()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread &t : threads_)
        t.join();
}

std::future<void> TaskThreads::run(std::function<void()> task)
{
    std::packaged_task<void()> packaged(std::move(task));
    std::future<void> done = packaged.get_future();
    if (threads_.empty()) {
        packaged();
        return done;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(packaged));
    }
    wake_.notify_one();
    return done;
}

void TaskThreads::work()
{
    clearUpperVectorState();
    for (;;) {
        std::packaged_task<void()> task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty())
                return; // stopping, and nothing left to do
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        task();
    }
}

TaskGroup::~TaskGroup()
{
    waitDroppingFailures();
}

TaskGroup &TaskGroup::operator=(TaskGroup &&other) noexcept
{
    if (this != &other) {
        waitDroppingFailures();
        pieces_ = std::exchange(other.pieces_, {});
    }
    return *this;
}

void TaskGroup::add(std::future<void> piece)
{
    pieces_.push_back(std::move(piece));
}

void TaskGroup::wait()
{
    std::exception_ptr failure;
    for (std::future<void> &piece : pieces_) {
        try {
            piece.get();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    pieces_.clear();
    if (failure)
        std::rethrow_exception(failure);
}

void TaskGroup::waitDroppingFailures() noexcept
{
    try {
        wait();
    } catch (...) {
        // Nobody asks for the result any more.
    }
}

} // namespace engine
