#include "scrtool/worker_pool.h"

#include <system_error>

#include "platform/scrtool_file.h"

namespace txtcel::scrtool {

worker_pool::worker_pool(unsigned most) {
    threads_.reserve(most);
    // A thread starts with its creator's signal mask: the threads never take
    // the signals that end the run, which the main thread alone takes, where
    // it knows what its output's temporary file is.
    platform::ending_signals_held held;
    for (unsigned n = 0; n < most; ++n) {
        // A system short of threads or of memory for their stacks makes no
        // more; those made do the work, or the caller does it alone.
        try {
            threads_.emplace_back(&worker_pool::serve, this);
        } catch (const std::system_error&) {
            break;
        }
    }
}

worker_pool::~worker_pool() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void worker_pool::give(task& work) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        work.done_ = false;
        queue_.push_back(&work);
    }
    changed_.notify_all();
}

void worker_pool::wait(task& work) {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&work] { return work.done_; });
}

void worker_pool::begin_alone() {
    std::unique_lock<std::mutex> hold(lock_);
    alone_ = true;
    changed_.wait(hold, [this] { return running_ == 0; });
}

void worker_pool::end_alone() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        alone_ = false;
    }
    changed_.notify_all();
}

void worker_pool::serve() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        changed_.wait(
            hold, [this] { return (stopping_ && queue_.empty()) || (!queue_.empty() && !alone_); });
        if (queue_.empty()) return;
        task* work = queue_.front();
        queue_.pop_front();
        ++running_;
        hold.unlock();
        work->run();
        hold.lock();
        --running_;
        work->done_ = true;
        changed_.notify_all();
    }
}

}  // namespace txtcel::scrtool
