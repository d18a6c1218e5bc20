// The opening channel and the `ready` command: replies answered, dropped or timed out, a closed
// channel, the once-filled sender cell, and ready's show-and-focus in every case.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app/src/cmd/dispatch.h"
#include "app/src/opening/commands.h"

namespace {

using namespace opening;
using namespace std::chrono_literals;
using Outcome = ReplyWait::Outcome;

TEST(OpeningChannel, ReplyIsAnsweredDroppedOrTimesOut) {
    {
        auto [reply, wait] = reply_channel();
        reply.send();
        reply.send();  // used up: nothing more
        EXPECT_EQ(wait.wait_for(0s), Outcome::answered);
    }
    {
        auto [reply, wait] = reply_channel();
        { Reply gone = std::move(reply); }
        // The moved-to reply died at the end of its block without sending. A zero wait is enough,
        // because the drop is already recorded.
        EXPECT_EQ(wait.wait_for(0s), Outcome::dropped);
    }
    {
        // The reply end stays alive in this block; otherwise the result would be dropped instead
        // of timed_out.
        auto [reply, wait] = reply_channel();
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(wait.wait_for(30ms), Outcome::timed_out);
        EXPECT_GE(std::chrono::steady_clock::now() - t0, 30ms);
    }
    {
        // an answer from another thread wakes the waiter before its limit
        auto [reply, wait] = reply_channel();
        std::thread t([r = std::move(reply)]() mutable {
            std::this_thread::sleep_for(10ms);
            r.send();
        });
        // The limit is far above the 10 ms delay, so a waiter that missed the signal would report
        // its result only after ten seconds.
        EXPECT_EQ(wait.wait_for(10s), Outcome::answered);
        t.join();
    }
}

TEST(OpeningChannel, ClosingTheReceiverDropsWaitingMessagesAndRefusesNewOnes) {
    auto [tx, rx] = channel();
    auto [r1, w1] = reply_channel();
    auto [r2, w2] = reply_channel();
    // The numbers are x, y, w and h in that order, which is why w reads 3 below.
    EXPECT_TRUE(tx.send(Ready{std::move(r1), 1, 2, 3, 4}));
    auto got = rx.try_recv();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->w, 3);
    EXPECT_FALSE(rx.try_recv());
    EXPECT_TRUE(tx.send(Ready{std::move(r2), 5, 6, 7, 8}));
    rx.close();
    EXPECT_EQ(w2.wait_for(0s), Outcome::dropped);  // was waiting in the channel
    EXPECT_EQ(w1.wait_for(0s), Outcome::timed_out);  // still held by `got`
    auto [r3, w3] = reply_channel();
    // A refused message is destroyed along with its reply, so its waiter is released at once
    // rather than held to its limit.
    EXPECT_FALSE(tx.send(Ready{std::move(r3), 0, 0, 0, 0}));
    EXPECT_EQ(w3.wait_for(0s), Outcome::dropped);
}

TEST(OpeningChannel, SenderSlotIsFilledOnce) {
    SenderSlot slot;
    auto [r0, w0] = reply_channel();
    EXPECT_FALSE(slot.filled());
    // An empty slot behaves like a closed channel: the send fails and the reply is dropped.
    EXPECT_FALSE(slot.send(Ready{std::move(r0)}));
    EXPECT_EQ(w0.wait_for(0s), Outcome::dropped);
    auto [tx1, rx1] = channel();
    auto [tx2, rx2] = channel();
    EXPECT_TRUE(slot.fill(std::move(tx1)));
    // The second sender is refused and the first stays in place, so the message below reaches rx1
    // and not rx2.
    EXPECT_FALSE(slot.fill(std::move(tx2)));
    EXPECT_TRUE(slot.filled());
    auto [r, w] = reply_channel();
    EXPECT_TRUE(slot.send(Ready{std::move(r), 9}));
    EXPECT_TRUE(rx1.try_recv());
    EXPECT_FALSE(rx2.try_recv());
}

// A main window that records what `ready` asked of it.
struct FakeWindow {
    bool exists = true;
    std::optional<core::MainRect> rect = core::MainRect{100, 80, 1060, 750};
    // Guards calls, because hand_over can run on another thread while the test reads them.
    std::mutex mu;
    std::vector<std::string> calls;

    // The hooks capture this object by pointer, so it must outlive the hand_over that uses them.
    MainWindow hooks() {
        return {[this] { return exists; }, [this] { return rect; },
                [this] { std::lock_guard l(mu); calls.push_back("show"); },
                [this] { std::lock_guard l(mu); calls.push_back("focus"); }};
    }
    std::vector<std::string> seen() {
        std::lock_guard l(mu);
        return calls;
    }
};

const std::vector<std::string> show_focus{"show", "focus"};

TEST(OpeningReady, ShowsAndFocusesAtOnceWithoutAnAnimation) {
    struct Case {
        const char* name;
        bool filled, receiver_alive, has_rect;
    };
    // Three separate reasons to skip the animation: no sender, a sender whose receiver is gone,
    // and a working channel with no rectangle to fly to.
    for (auto c : {Case{"narvo-only window: no channel", false, false, true},
                   Case{"animation already ended", true, false, true},
                   Case{"window cannot tell its rectangle", true, true, false}}) {
        FakeWindow win;
        if (!c.has_rect) win.rect.reset();
        SenderSlot slot;
        auto [tx, rx] = channel();
        if (c.filled) slot.fill(std::move(tx));
        // A closed receiver makes the send fail, just as after the animation's end.
        if (!c.receiver_alive) rx.close();
        auto t0 = std::chrono::steady_clock::now();
        // The limit is 10 s but the check below allows 2 s, so waiting for a reply nobody sends
        // would fail the test.
        hand_over(win.hooks(), slot, 10s);
        EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s) << c.name;
        EXPECT_EQ(win.seen(), show_focus) << c.name;
        EXPECT_FALSE(rx.try_recv()) << c.name;  // nothing was handed over
    }
}

TEST(OpeningReady, NoMainWindowDoesNothing) {
    FakeWindow win;
    // The channel works and a rectangle is available, so the missing window alone must stop both
    // the message and the hooks.
    win.exists = false;
    SenderSlot slot;
    auto [tx, rx] = channel();
    slot.fill(std::move(tx));
    hand_over(win.hooks(), slot, 10s);
    EXPECT_TRUE(win.seen().empty());
    EXPECT_FALSE(rx.try_recv());
}

TEST(OpeningReady, HandsTheRectangleOverAndShowsOnlyAfterTheAnswer) {
    for (bool answer : {true, false}) {  // answered, or the reply end dropped unanswered
        FakeWindow win;
        // A window on a monitor left of the primary one has a negative x, which must arrive
        // unchanged.
        win.rect = core::MainRect{-300, 80, 1060, 750};
        SenderSlot slot;
        auto [tx, rx] = channel();
        slot.fill(std::move(tx));
        // Needs its own thread, since hand_over blocks until this test answers the message.
        auto done = std::async(std::launch::async, [&] { hand_over(win.hooks(), slot, 10s); });
        std::optional<Ready> m;
        while (!(m = rx.try_recv())) std::this_thread::sleep_for(1ms);
        EXPECT_EQ(m->x, -300.0f);
        EXPECT_EQ(m->y, 80.0f);
        EXPECT_EQ(m->w, 1060.0f);
        EXPECT_EQ(m->h, 750.0f);
        // Gives a premature show time to be recorded before the list is checked.
        std::this_thread::sleep_for(20ms);
        EXPECT_TRUE(win.seen().empty()) << "shown before the morph reached the window";
        if (answer) m->reply.send();
        else m.reset();
        // Five seconds is below the 10 s limit, so finishing in time proves that the answer or the
        // drop ended the wait.
        EXPECT_EQ(done.wait_for(5s), std::future_status::ready);
        EXPECT_EQ(win.seen(), show_focus);
    }
}

TEST(OpeningReady, GivesUpWaitingAtTheLimit) {
    FakeWindow win;
    SenderSlot slot;
    auto [tx, rx] = channel();
    slot.fill(std::move(tx));
    auto t0 = std::chrono::steady_clock::now();
    // rx keeps the message and its reply alive, so the wait ends by time and not by a drop.
    hand_over(win.hooks(), slot, 50ms);  // the message sits in the channel unanswered
    auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(took, 50ms);
    EXPECT_LT(took, 5s);
    EXPECT_EQ(win.seen(), show_focus);
    // Giving up doesn't take the message back; the receiver can still pick it up later.
    EXPECT_TRUE(rx.try_recv());
    EXPECT_EQ(ready_limit, 4s);
}

TEST(OpeningReady, CommandChecksLogoAndAnswersNull) {
    struct Case {
        cmd::json args;
        std::optional<std::string> error;
    };
    // A missing logo and a null one are both fine, and whole numbers pass as f64. The length is
    // checked for arrays, then the type of the elements; a string is refused as a whole, even if
    // it lists three numbers.
    const Case cases[] = {
        {cmd::json::object(), std::nullopt},
        {{{"logo", nullptr}}, std::nullopt},
        {{{"logo", {10.5, 20, 30}}}, std::nullopt},
        {{{"logo", {1, 2}}}, "invalid args `logo` for command `ready`: invalid length 2, expected an array of length 3"},
        {{{"logo", {1, 2, "3"}}},
         "invalid args `logo` for command `ready`: invalid type: string \"3\", expected f64"},
        {{{"logo", "1,2,3"}},
         "invalid args `logo` for command `ready`: invalid type: string \"1,2,3\", expected an array of length 3"},
    };
    for (auto& c : cases) {
        std::promise<cmd::Answer> p;
        auto f = p.get_future();
        // The answer arrives through a callback, and the promise carries it back to this thread.
        cmd::Call call{"ready", c.args, false, [&](cmd::Answer a) { p.set_value(std::move(a)); }};
        ASSERT_TRUE(cmd::invoke_handler(call));  // in the table, on a worker
        // Checked before get(), which would otherwise block forever if no answer came.
        ASSERT_EQ(f.wait_for(10s), std::future_status::ready);
        auto a = f.get();
        if (c.error) {
            ASSERT_FALSE(a) << c.args.dump();
            EXPECT_EQ(a.error(), *c.error);
        } else {
            ASSERT_TRUE(a) << a.error();
            EXPECT_TRUE(a->is_null());
        }
    }
    // The lookup compares the name of each table entry, and its kind confirms that ready may block
    // without holding up the caller's thread.
    auto it = std::ranges::find(cmd::table(), std::string_view("ready"), &cmd::Command::name);
    ASSERT_NE(it, cmd::table().end());
    EXPECT_EQ(it->kind, cmd::Kind::worker);
}

}  // namespace
