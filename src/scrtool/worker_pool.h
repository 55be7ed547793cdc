// A few threads that run tasks in the order they are given: png draws
// several pictures at once on the machine's cores with them. A task only
// computes: it says nothing and touches no file, which the thread that gives
// it does, in the order of the files.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

namespace txtcel::scrtool {

class worker_pool {
  public:
    class task {
      public:
        // Runs on one of the pool's threads. Must not throw.
        virtual void run() = 0;
        // Whether it ran, once given and waited for: a task that stop()
        // dropped did not.
        bool ran() const { return ran_; }

      protected:
        ~task() = default;

      private:
        friend class worker_pool;
        bool done_ = false;
        bool ran_ = false;
    };

    // --- Interface ---

    // Starts up to `most` threads; fewer, perhaps none, when the system
    // creates no more (size() says how many).
    explicit worker_pool(unsigned most);
    // Stops the threads once every task given has run.
    ~worker_pool();
    worker_pool(const worker_pool&) = delete;
    worker_pool& operator=(const worker_pool&) = delete;

    unsigned size() const { return static_cast<unsigned>(threads_.size()); }
    // Hands `work` to the first thread free; it must outlive its run. Only
    // for a pool of one thread or more.
    void give(task& work);
    // Waits until `work`, given, has run.
    void wait(task& work);
    // Ends the threads now, and with them what they hold (their stacks):
    // the tasks under way are finished, those not begun are dropped. The
    // pool then has no thread.
    void stop();
    // Runs `work` on the calling thread while no task runs: tasks under way
    // are waited for, and the rest wait for it.
    template <class Work>
    void run_alone(Work&& work) {
        begin_alone();
        work();
        end_alone();
    }

  private:
    // A thread and the stack the pool mapped for it.
    struct worker {
        pthread_t thread;
        void* stack;
    };

    static void* serve_on(void* pool);
    void serve();
    void join();
    void begin_alone();
    void end_alone();

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<task*> queue_;
    unsigned running_ = 0;
    bool alone_ = false;
    bool stopping_ = false;
    std::vector<worker> threads_;
};

}  // namespace txtcel::scrtool
