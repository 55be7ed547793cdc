#include "scrtool/worker_pool.h"

#include <sys/mman.h>

#include "platform/scrtool_file.h"

namespace txtcel::scrtool {
namespace {

// Each thread runs on a stack of the pool's own, unmapped when the thread
// ends: the C library keeps stacks it made for threads to come, and a pool
// stopped for want of memory must leave none behind. A task needs little
// (the drawing libraries keep their pictures on the heap); below the stack
// lies a page that is never mapped, so that an overflow faults.
constexpr std::size_t STACK_SIZE = std::size_t{1} << 20;
constexpr std::size_t GUARD_SIZE = std::size_t{64} << 10;

}  // namespace

worker_pool::worker_pool(unsigned most) {
    threads_.reserve(most);
    // A thread starts with its creator's signal mask: the threads never take
    // the signals that end the run, which the main thread alone takes, where
    // it knows what its output's temporary file is.
    platform::ending_signals_held held;
    for (unsigned n = 0; n < most; ++n) {
        // A system short of threads or of memory for their stacks makes no
        // more; those made do the work, or the caller does it alone.
        void* stack = mmap(nullptr, GUARD_SIZE + STACK_SIZE, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (stack == MAP_FAILED) break;
        pthread_attr_t attributes;
        pthread_t thread;
        bool made =
            mprotect(stack, GUARD_SIZE, PROT_NONE) == 0 && pthread_attr_init(&attributes) == 0;
        if (made) {
            made = pthread_attr_setstack(&attributes, static_cast<char*>(stack) + GUARD_SIZE,
                                         STACK_SIZE) == 0 &&
                   pthread_create(&thread, &attributes, &worker_pool::serve_on, this) == 0;
            pthread_attr_destroy(&attributes);
        }
        if (!made) {
            munmap(stack, GUARD_SIZE + STACK_SIZE);
            break;
        }
        threads_.push_back(worker{thread, stack});
    }
}

worker_pool::~worker_pool() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    join();
}

void worker_pool::stop() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (task* dropped : queue_) dropped->done_ = true;
        queue_.clear();
        stopping_ = true;
    }
    join();
}

void worker_pool::join() {
    changed_.notify_all();
    for (worker& each : threads_) {
        pthread_join(each.thread, nullptr);
        munmap(each.stack, GUARD_SIZE + STACK_SIZE);
    }
    threads_.clear();
}

void* worker_pool::serve_on(void* pool) {
    static_cast<worker_pool*>(pool)->serve();
    return nullptr;
}

void worker_pool::give(task& work) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        work.done_ = false;
        work.ran_ = false;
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
    // Set before the wait, so no worker starts another task and the count can only fall.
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
        work->ran_ = true;
        changed_.notify_all();
    }
}

}  // namespace txtcel::scrtool
