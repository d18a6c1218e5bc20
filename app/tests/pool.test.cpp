// The pool that grows with its work: every task runs, a thread is added only for a task that waits with
// every thread busy, never past the bound, idle threads end, and shutting down under posters is safe.
#include "app/src/core/pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/tests/support/testing.h"

namespace {

using namespace std::chrono_literals;
using testing_support::eventually;

// Holds every task that reaches it until opened; counts how many are held at once.
class Gate {
public:
    // The counting and the peak are updated under the same lock, so `peak_` is the exact highest
    // number of tasks inside at one time. The notify is for a thread waiting in `holds`.
    void pass() {
        std::unique_lock lock(mu_);
        ++inside_;
        peak_ = std::max(peak_, inside_);
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
        --inside_;
    }
    // Waits for exactly n tasks, not at least n. After 20 s it returns false, so a pool that
    // starts too few threads fails the test instead of hanging it.
    bool holds(int n) {
        std::unique_lock lock(mu_);
        return changed_.wait_for(lock, 20s, [&] { return inside_ == n; });
    }
    // The gate stays open for good: tasks the pool starts later count themselves in and out
    // without waiting.
    void open() {
        std::lock_guard lock(mu_);
        open_ = true;
        changed_.notify_all();
    }
    int peak() {
        std::lock_guard lock(mu_);
        return peak_;
    }

private:
    std::mutex mu_;
    std::condition_variable changed_;
    int inside_ = 0, peak_ = 0;
    bool open_ = false;
};

TEST(Pool, StartsNoThreadUntilWorkComes) {
    core::Pool pool({.max_threads = 8});
    auto c = pool.counts();
    EXPECT_EQ(c.threads, 0u);
    std::promise<void> ran;
    pool.post([&] { ran.set_value(); });
    ASSERT_EQ(ran.get_future().wait_for(20s), std::future_status::ready);
}

TEST(Pool, GrowsToTheWorkWaitingAndNeverPastItsBound) {
    struct Case {
        std::size_t max;
        int tasks;
    };
    const Case cases[] = {{4, 1}, {4, 3}, {4, 4}, {4, 11}, {1, 5}, {64, 20}, {64, 100}};
    for (auto& c : cases) {
        SCOPED_TRACE("bound " + std::to_string(c.max) + ", " + std::to_string(c.tasks) + " tasks");
        core::Pool pool({.max_threads = c.max});
        Gate gate;
        std::atomic<int> done{0};
        for (int i = 0; i < c.tasks; ++i) pool.post([&] {
                gate.pass();
                ++done;
            });
        // With {4, 11}, four tasks are held and seven wait; with {64, 20}, all twenty are held and
        // none waits.
        int running = std::min<int>(c.tasks, int(c.max));
        // Once this holds, the counts below can't move: no task leaves a closed gate and nothing
        // more is posted.
        ASSERT_TRUE(gate.holds(running));
        auto counts = pool.counts();
        EXPECT_EQ(counts.threads, std::size_t(running));
        EXPECT_EQ(counts.busy, std::size_t(running));
        EXPECT_EQ(counts.waiting, std::size_t(c.tasks - running));
        // Opening comes before the shutdown because the checks after it expect every task, queued
        // ones included, to have finished, and a held task never would.
        gate.open();
        pool.shutdown();
        EXPECT_EQ(done, c.tasks);
        EXPECT_EQ(gate.peak(), running);
        EXPECT_EQ(pool.counts().threads, 0u);
    }
}

TEST(Pool, WorkThatNeverWaitsKeepsOneThread) {
    core::Pool pool({.max_threads = 16});
    std::set<std::thread::id> seen;
    for (int i = 0; i < 200; ++i) {
        // the next task comes only once the thread is back waiting for one
        ASSERT_TRUE(eventually([&] { return pool.counts().busy == 0; }));
        std::promise<std::thread::id> ran;
        pool.post([&] { ran.set_value(std::this_thread::get_id()); });
        seen.insert(ran.get_future().get());
        // The future can be ready before the task has returned, so `busy` may still be 1 here. The
        // wait at the top of the loop covers that gap.
        EXPECT_EQ(pool.counts().threads, 1u);
    }
    EXPECT_EQ(seen.size(), 1u);
}

TEST(Pool, TasksStartInTheOrderPostedFromEachPoster) {
    // With one thread, the order in which tasks run is the order in which they were taken from the
    // queue.
    core::Pool pool({.max_threads = 1});
    constexpr int posters = 6, each = 3000;
    std::mutex mu;
    std::vector<std::vector<int>> order(posters);
    std::vector<std::thread> threads;
    for (int p = 0; p < posters; ++p)
        threads.emplace_back([&, p] {
            for (int i = 0; i < each; ++i) pool.post([&, p, i] {
                    std::lock_guard lock(mu);
                    order[p].push_back(i);
                });
        });
    for (auto& t : threads) t.join();
    pool.shutdown();
    for (int p = 0; p < posters; ++p) {
        ASSERT_EQ(order[p].size(), std::size_t(each)) << "poster " << p;
        // Only each poster's own numbers must rise from 0 to 2999; how the six posters interleave
        // is left open.
        for (int i = 0; i < each; ++i) ASSERT_EQ(order[p][i], i) << "poster " << p;
    }
}

TEST(Pool, ATaskThatThrowsEndsOnlyItself) {
    core::Pool pool({.max_threads = 1});
    std::promise<std::thread::id> first, second;
    pool.post([&] {
        first.set_value(std::this_thread::get_id());
        // Thrown after the promise is set, so `first` delivers its thread id although the task
        // fails.
        throw std::runtime_error("the scan list was empty");
    });
    // An int does not derive from std::exception, so a handler for that type alone would let it
    // escape and end the process.
    pool.post([&] { throw 7; });
    pool.post([&] { second.set_value(std::this_thread::get_id()); });
    auto a = first.get_future().get();
    EXPECT_EQ(second.get_future().get(), a);  // the same thread went on
}

TEST(Pool, IdleThreadsEndAndTheNextWorkStartsOneAgain) {
    core::Pool pool({.max_threads = 6, .idle = 30ms});
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Gate gate;
        for (int i = 0; i < 6; ++i) pool.post([&] { gate.pass(); });
        ASSERT_TRUE(gate.holds(6));
        // Held threads are not idle, so the 30 ms limit can't lower this count.
        EXPECT_EQ(pool.counts().threads, 6u);
        gate.open();
        // Reaching zero also means no task is still inside `pass` when this round's gate is
        // destroyed.
        ASSERT_TRUE(eventually([&] { return pool.counts().threads == 0; }));
    }
}

// Stands for a call: counts whether it ran or was let go unrun, exactly one of the two.
struct Tally {
    // `both` rises when a ticket is run a second time.
    std::atomic<int> ran{0}, dropped{0}, both{0};
};

// Shared by the task's copies; its end without a run is a drop.
struct Ticket {
    Tally* tally;
    bool done = false;
    explicit Ticket(Tally* t) : tally(t) {}
    // A copy would carry its own `done` and report a drop of its own, so tasks share one ticket
    // through a shared_ptr.
    Ticket(const Ticket&) = delete;
    ~Ticket() {
        if (!done) ++tally->dropped;
    }
    void run() {
        if (done) ++tally->both;
        done = true;
        ++tally->ran;
    }
};

TEST(Pool, ShuttingDownUnderManyPostersRunsOrDropsEachTaskOnce) {
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Tally tally;
        std::atomic<int> posted{0};
        auto pool = std::make_unique<core::Pool>(core::Pool::Limits{.max_threads = 4});
        constexpr int posters = 8, each = 400;
        std::atomic<int> started{0};
        std::vector<std::atomic<int>> returned(posters);  // the last of each poster's posts that returned
        // With -1, a poster that had no post return before the shutdown has nothing to check at
        // the end.
        for (auto& r : returned) r = -1;
        // Elements are char because vector<bool> packs bits, and tasks writing neighbouring slots
        // at once would race.
        std::vector<std::vector<char>> ran(posters, std::vector<char>(each, 0));  // each slot by one task
        std::vector<std::thread> threads;
        for (int p = 0; p < posters; ++p)
            threads.emplace_back([&, p] {
                ++started;
                for (int i = 0; i < each; ++i) {
                    auto t = std::make_shared<Ticket>(&tally);
                    ++posted;
                    pool->post([&, p, i, t] {
                        t->run();
                        ran[p][i] = 1;
                        // some work posts more work, as a command's answer can
                        if (i % 50 == 0) {
                            auto more = std::make_shared<Ticket>(&tally);
                            ++posted;
                            pool->post([more] { more->run(); });
                        }
                    });
                    // Stored after `post` returns, so a value of i proves that posts 0 to i were
                    // all complete.
                    returned[p] = i;
                }
            });
        while (started < posters) std::this_thread::yield();
        std::vector<int> before(posters);
        // Read before the shutdown starts. Posts that return after this reading may be run or
        // dropped, and only the sum of the tallies covers them.
        for (int p = 0; p < posters; ++p) before[p] = returned[p];
        pool->shutdown();
        // The posters go on calling `post` during and after the shutdown, so they must end before
        // the pool is destroyed.
        for (auto& t : threads) t.join();
        // Destroying the pool releases any task it might still hold, so every ticket is settled
        // before the sums are compared.
        pool.reset();
        EXPECT_EQ(tally.both, 0);
        EXPECT_EQ(tally.ran + tally.dropped, posted);
        for (int p = 0; p < posters; ++p)  // what was posted before the shutdown began has run
            for (int i = 0; i <= before[p]; ++i) ASSERT_TRUE(ran[p][i]) << "poster " << p << " task " << i;
    }
}

TEST(Pool, AfterShutdownATaskIsDroppedUnrun) {
    Tally tally;
    core::Pool pool({.max_threads = 2});
    pool.shutdown();
    auto t = std::make_shared<Ticket>(&tally);
    pool.post([t] { t->run(); });
    // Gives up the test's own reference. The drop is then counted only if the pool, still alive
    // here, has kept no copy of the task.
    t.reset();
    EXPECT_EQ(tally.ran, 0);
    EXPECT_EQ(tally.dropped, 1);
}

}  // namespace
