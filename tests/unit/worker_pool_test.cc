// The worker pool's threads never take the signals that end a run: the
// thread that made the pool does, where it knows the state of its output.
#include "scrtool/worker_pool.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace txtcel {
namespace {

struct mask_probe final : scrtool::worker_pool::task {
    sigset_t mask;
    void run() override { pthread_sigmask(SIG_BLOCK, nullptr, &mask); }
};

TEST(worker_pool, threads_hold_back_the_signals_that_end_a_run) {
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, nullptr, &before);
    {
        scrtool::worker_pool pool(2);
        ASSERT_GT(pool.size(), 0u);
        mask_probe probe;
        pool.give(probe);
        pool.wait(probe);
        for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
            EXPECT_EQ(sigismember(&probe.mask, signal_number), 1) << signal_number;
        }
    }
    // The thread that made the pool takes them as before.
    sigset_t after;
    pthread_sigmask(SIG_BLOCK, nullptr, &after);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        EXPECT_EQ(sigismember(&after, signal_number), sigismember(&before, signal_number));
    }
}

}  // namespace
}  // namespace txtcel
