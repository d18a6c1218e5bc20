/*
 * Links two threads through mutex-guarded state held by shared pointers, so either end can go
 * first without leaving the other a dangling object. A queue carries Ready messages one way, and
 * the Reply inside a message settles a one-shot state that its ReplyWait watches. Destroying an
 * end is itself a signal: closing the receiver drops the queued replies, which wakes their
 * waiters.
 */
#include "app/src/opening/channel.h"

#include <condition_variable>
#include <deque>

namespace opening {

namespace detail {

struct OneShot {
    enum class State { waiting, answered, dropped };
    std::mutex mu;
    std::condition_variable cv;
    State state = State::waiting;

    void settle(State s) {
        {
            std::lock_guard lock(mu);
            // The first outcome stands; a later one changes nothing and wakes nobody.
            if (state != State::waiting) return;
            state = s;
        }
        cv.notify_all();
    }
};

struct Queue {
    std::mutex mu;
    std::deque<Ready> waiting;
    bool closed = false;
};

}  // namespace detail

SenderSlot& SENDER = *new SenderSlot;

Reply& Reply::operator=(Reply&& o) noexcept {
    if (this != &o) {
        // Settles the reply held so far, since overwriting the pointer alone would leave its
        // waiter asleep until the time limit.
        drop();
        s_ = std::move(o.s_);
    }
    return *this;
}

void Reply::send() {
    // Emptying s_ first means the destructor's drop finds nothing left to settle.
    if (auto s = std::exchange(s_, nullptr)) s->settle(detail::OneShot::State::answered);
}

void Reply::drop() {
    if (auto s = std::exchange(s_, nullptr)) s->settle(detail::OneShot::State::dropped);
}

ReplyWait::Outcome ReplyWait::wait_for(std::chrono::steady_clock::duration limit) {
    using State = detail::OneShot::State;
    std::unique_lock lock(s_->mu);
    // The predicate is tested before sleeping, so a reply settled before this call is not missed.
    if (!s_->cv.wait_for(lock, limit, [&] { return s_->state != State::waiting; })) return Outcome::timed_out;
    return s_->state == State::answered ? Outcome::answered : Outcome::dropped;
}

std::pair<Reply, ReplyWait> reply_channel() {
    auto s = std::make_shared<detail::OneShot>();
    return {Reply(s), ReplyWait(s)};
}

bool Sender::send(Ready r) const {
    std::lock_guard lock(q_->mu);
    if (q_->closed) return false;  // `r` and its reply end go when this returns
    q_->waiting.push_back(std::move(r));
    return true;
}

Receiver& Receiver::operator=(Receiver&& o) noexcept {
    if (this != &o) {
        close();
        q_ = std::move(o.q_);
    }
    return *this;
}

std::optional<Ready> Receiver::try_recv() {
    if (!q_) return std::nullopt;
    std::lock_guard lock(q_->mu);
    if (q_->waiting.empty()) return std::nullopt;
    Ready r = std::move(q_->waiting.front());
    q_->waiting.pop_front();
    return r;
}

void Receiver::close() {
    if (!q_) return;
    std::deque<Ready> left;
    {
        std::lock_guard lock(q_->mu);
        q_->closed = true;
        left.swap(q_->waiting);
    }
    q_.reset();  // the replies in `left` are dropped here, outside the lock
}

std::pair<Sender, Receiver> channel() {
    auto q = std::make_shared<detail::Queue>();
    return {Sender(q), Receiver(q)};
}

bool SenderSlot::fill(Sender s) {
    std::lock_guard lock(mu_);
    if (sender_) return false;
    sender_.emplace(std::move(s));
    // Set after sender_ is in place; the release pairs with the acquire in filled().
    filled_.store(true, std::memory_order_release);
    return true;
}

bool SenderSlot::send(Ready r) {
    std::lock_guard lock(mu_);
    if (!sender_) return false;
    return sender_->send(std::move(r));
}

}  // namespace opening
