#include "app/src/core/pool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "app/src/core/fatal.h"

namespace core {

struct Pool::State {
    Limits limits;
    std::mutex mu;
    std::condition_variable work;   // a task came, or the pool stops
    std::condition_variable ended;  // a thread ended
    std::deque<std::function<void()>> tasks;
    std::size_t threads = 0;
    std::size_t starting = 0;  // started for a waiting task, not yet serving
    std::size_t idle = 0;      // waiting for a task (a woken one still counts until it takes one)
    bool stopping = false;
};

void Pool::serve(const std::shared_ptr<State>& s) {
    std::unique_lock lock(s->mu);
    --s->starting;
    while (true) {
        if (s->tasks.empty()) {
            if (s->stopping) break;
            ++s->idle;
            auto until = std::chrono::steady_clock::now() + s->limits.idle;
            bool came = s->work.wait_until(lock, until, [&] { return !s->tasks.empty() || s->stopping; });
            --s->idle;
            if (!came) break;
            continue;
        }
        auto task = std::move(s->tasks.front());
        s->tasks.pop_front();
        lock.unlock();
        try {
            task();
        } catch (...) {
            // the task's own affair: the thread goes on serving the others
        }
        task = nullptr;  // whatever the task holds is released outside the lock
        lock.lock();
    }
    --s->threads;
    s->ended.notify_all();
}

Pool::Pool(Limits limits) : state_(std::make_shared<State>()) {
    limits.max_threads = std::max<std::size_t>(limits.max_threads, 1);
    state_->limits = limits;
}

Pool::~Pool() { shutdown(); }

void Pool::shutdown() {
    std::unique_lock lock(state_->mu);
    state_->stopping = true;
    state_->work.notify_all();
    // the last thread leaves only with no task waiting, and nothing is queued once none is left
    state_->ended.wait(lock, [&] { return state_->threads == 0; });
}

void Pool::post(std::function<void()> task) {
    auto& s = *state_;
    std::unique_lock lock(s.mu);
    if (s.stopping && s.threads == 0) return;  // no thread is left to run it (destroyed outside the lock)
    s.tasks.push_back(std::move(task));
    bool grow = s.tasks.size() > s.idle + s.starting && s.threads < s.limits.max_threads && !s.stopping;
    if (!grow) {
        s.work.notify_one();
        return;
    }
    ++s.threads;
    ++s.starting;
    try {
        std::thread([st = state_] { serve(st); }).detach();
    } catch (const std::system_error& e) {
        --s.threads;
        --s.starting;
        // the task waits for a thread that is already running; with none, it would never run
        if (s.threads == 0) core::fatal(std::string("a thread for waiting work could not start: ") + e.what());
    }
}

Pool::Counts Pool::counts() const {
    std::lock_guard lock(state_->mu);
    auto& s = *state_;
    return {s.threads, s.threads - s.idle - s.starting, s.tasks.size()};
}

}  // namespace core
