// The opening channel: `ready` sends the main window's rectangle to the animation thread, and the
// animation answers on a one-shot reply once its shape covers that rectangle. Dropping either end
// unanswered wakes the other side at once.
#pragma once
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace opening {

namespace detail {
struct OneShot;
struct Queue;
}  // namespace detail

// The sending end of a one-shot reply that carries no data.
class Reply {
public:
    Reply() = default;
    explicit Reply(std::shared_ptr<detail::OneShot> s) : s_(std::move(s)) {}
    Reply(Reply&&) noexcept = default;
    Reply& operator=(Reply&& o) noexcept;
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    ~Reply() { drop(); }

    // Answers the waiting side; the end is used up after this.
    void send();
    // Gives up without answering (what the destructor does).
    void drop();

private:
    std::shared_ptr<detail::OneShot> s_;
};

class ReplyWait {
public:
    enum class Outcome { answered, dropped, timed_out };
    explicit ReplyWait(std::shared_ptr<detail::OneShot> s) : s_(std::move(s)) {}
    [[nodiscard]] Outcome wait_for(std::chrono::steady_clock::duration limit);

private:
    std::shared_ptr<detail::OneShot> s_;
};

std::pair<Reply, ReplyWait> reply_channel();

// The message on the opening channel: the main window's outer rectangle in physical screen pixels.
struct Ready {
    Reply reply;
    float x = 0, y = 0, w = 0, h = 0;
};

class Sender {
public:
    explicit Sender(std::shared_ptr<detail::Queue> q) : q_(std::move(q)) {}
    // False when the receiving end is gone; the message and its reply end are then dropped.
    bool send(Ready r) const;

private:
    std::shared_ptr<detail::Queue> q_;
};

class Receiver {
public:
    explicit Receiver(std::shared_ptr<detail::Queue> q) : q_(std::move(q)) {}
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&&) noexcept;
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    // Closes the channel: later sends fail, and messages still waiting are dropped with their replies.
    ~Receiver() { close(); }

    // The oldest waiting message, without waiting.
    std::optional<Ready> try_recv();
    void close();

private:
    std::shared_ptr<detail::Queue> q_;
};

std::pair<Sender, Receiver> channel();

// A once-filled cell holding the lock-protected sending end; never emptied.
class SenderSlot {
public:
    // False (and `s` dropped) when the cell is filled already.
    bool fill(Sender s);
    bool filled() const { return filled_.load(std::memory_order_acquire); }
    // Sends under the lock; false when the cell is empty or the animation has ended.
    bool send(Ready r);

private:
    std::mutex mu_;
    std::optional<Sender> sender_;
    std::atomic<bool> filled_{false};
};

// Filled in the normal window mode only, by start(). Never destroyed: the animation thread and the
// runtime's workers may still run while the process exits.
extern SenderSlot& SENDER;

}  // namespace opening
