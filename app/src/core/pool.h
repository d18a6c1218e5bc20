// A pool of threads sized to its work: no thread until a task comes, one more only while every thread
// is busy and a task waits (up to the bound), and threads left idle for a while end themselves.
#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace core {

class Pool {
public:
    struct Limits {
        std::size_t max_threads = 4;             // at least 1
        std::chrono::milliseconds idle{30'000};  // how long an idle thread waits for work before it ends
    };

    struct Counts {
        std::size_t threads = 0;  // started and not yet ended
        std::size_t busy = 0;     // running a task
        std::size_t waiting = 0;  // tasks not yet started
    };

    explicit Pool(Limits limits);
    ~Pool();  // shuts down
    // Runs every task already posted, then waits for the threads to end (never call it from a task). A
    // task posted meanwhile, from a task or another thread, still runs while a thread remains; once none
    // does, it is dropped unrun.
    void shutdown();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    // Tasks start in the order they were posted. A task that throws ends only itself.
    void post(std::function<void()> task);

    Counts counts() const;

private:
    struct State;
    static void serve(const std::shared_ptr<State>& s);
    std::shared_ptr<State> state_;  // shared with the threads, which are detached
};

}  // namespace core
