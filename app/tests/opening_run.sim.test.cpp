// The animation thread's loop on the simulated screen with a clock the test drives: the give-up, the
// hand-over's timing and geometry, a late, repeated or missing `ready`, and windows or bitmaps that
// cannot be made. Frames are checked as the window received them.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app/src/cmd/dispatch.h"
#include "app/src/core/show.h"
#include "app/src/opening/opening.h"
#include "app/src/opening/scene.h"
#include "platform/sim/layered.h"
#include "platform/sim/machine.h"

namespace {

using namespace opening;
using namespace std::chrono_literals;
using Outcome = ReplyWait::Outcome;
using End = Summary::End;

// Time the test drives: every wait for the compositor moves it one frame on, every sleep by its
// length; events fire at the first frame at or after their time (seconds since the animation began).
class TestClock final : public Clock {
public:
    explicit TestClock(double frame) : frame_(frame) {}
    double now() override { return now_; }
    void sleep(double s) override {
        now_ += s;
        fire();
    }
    bool flush() {
        now_ += frame_;
        fire();
        return true;
    }
    void at(double t, std::function<void()> f) { events_.push_back({t, std::move(f)}); }
    double since_start() const { return now_ - start; }

    static constexpr double start = 5000;  // the loop must use differences only

private:
    void fire() {
        for (auto& e : events_)
            if (e.f && since_start() >= e.t) std::exchange(e.f, nullptr)();
    }
    struct Event {
        double t;
        std::function<void()> f;
    };
    double now_ = start;
    double frame_;
    std::vector<Event> events_;
};

struct Animation {
    explicit Animation(double frame = 1.0 / 60, sim::layered::Settings s = {}) : clock(frame) {
        sim::reset();
        s.work_area = os::Rect{0, 0, 1920, 1040};
        if (!s.flush) s.flush = [this] { return clock.flush(); };
        sim::layered::configure(std::move(s));
        auto [t, r] = channel();
        tx.emplace(std::move(t));
        rx.emplace(std::move(r));
    }
    ~Animation() { sim::layered::configure(); }

    // Sends a ready with `rect` at animation time t; its wait end lands in waits[i].
    void ready_at(double t, Target rect) {
        clock.at(t, [this, rect] {
            auto [reply, wait] = reply_channel();
            waits.push_back(std::make_unique<ReplyWait>(std::move(wait)));
            sent_at.push_back(clock.since_start());
            EXPECT_TRUE(tx->send(Ready{std::move(reply), rect.x, rect.y, rect.w, rect.h}));
        });
    }
    // Notes what every wait end says at every frame.
    void watch() {
        for (double t = 0; t < 14; t += 1.0 / 240)
            clock.at(t, [this] {
                for (std::size_t i = 0; i < waits.size(); ++i)
                    if (settled.size() <= i) settled.push_back(-1);
                for (std::size_t i = 0; i < waits.size(); ++i)
                    if (settled[i] < 0 && waits[i]->wait_for(0s) != Outcome::timed_out) settled[i] = clock.since_start();
            });
    }
    Summary go() {
        return run(std::move(*rx), clock, [this] {
            shown_at.push_back(clock.since_start());
            return true;
        });
    }

    TestClock clock;
    std::optional<Sender> tx;
    std::optional<Receiver> rx;
    std::vector<std::unique_ptr<ReplyWait>> waits;
    std::vector<double> sent_at, settled, shown_at;
};

TEST(OpeningRun, SimulatedScreenCentresOnThePrimaryMonitorAboveItsTaskbar) {
    sim::reset();  // primary 2560 x 1440 at (0, 0)
    sim::layered::configure();
    auto w = os::work_area();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->right, 2560);
    EXPECT_EQ(w->bottom, 1440 - 48);
    auto g = geometry(os::system_dpi(), *w);
    EXPECT_EQ(g.x, 1280 - 167);  // 1112.5 rounds up
    EXPECT_EQ(g.y, 696 - 167);
}

TEST(OpeningRun, GivesUpAfterTwelveSecondsAndShowsTheMainWindow) {
    struct Case {
        const char* name;
        bool flush_fails, update_fails;
        double frame;
        int frames;  // about
    };
    for (auto c : {Case{"paced by the compositor", false, false, 1.0 / 60, 720},
                   Case{"compositor fails: 15 ms steps", true, false, 0, 800},
                   Case{"window refuses its updates", false, true, 1.0 / 30, 360}}) {
        sim::layered::Settings s;
        if (c.flush_fails) s.flush = [] { return false; };
        s.fail_update = c.update_fails;
        Animation r(c.frame, s);
        auto sum = r.go();
        EXPECT_EQ(sum.end, End::gave_up) << c.name;
        ASSERT_EQ(r.shown_at.size(), 1u) << c.name;
        double step = c.flush_fails ? 0.015 : c.frame;
        EXPECT_GT(r.shown_at[0], 12) << c.name;
        EXPECT_LE(r.shown_at[0], 12 + step + 1e-6) << c.name;
        EXPECT_NEAR(sum.frames, c.frames, 2) << c.name;
        EXPECT_EQ(sum.failed_updates, c.update_fails ? sum.frames : 0) << c.name;
        auto log = sim::layered::log();
        EXPECT_EQ(log.opened, 1);
        EXPECT_EQ(log.closed, 1);
        EXPECT_EQ(log.alive, 0);
        EXPECT_EQ(log.shown, 1);  // once, after the first update, never activated
        EXPECT_EQ(log.window_class, "KorvelinOpening");
        EXPECT_EQ(log.frames.size(), std::size_t(sum.frames - sum.failed_updates));
        for (auto& f : log.frames) {
            EXPECT_EQ(f.x, 793);
            EXPECT_EQ(f.y, 353);
            EXPECT_EQ(f.w, 335);
            EXPECT_EQ(f.h, 335);
            EXPECT_EQ(f.alpha, 255);
        }
        // the receiving end is gone: a later `ready` finds the send failing
        auto [reply, wait] = reply_channel();
        EXPECT_FALSE(r.tx->send(Ready{std::move(reply), 0, 0, 10, 10}));
        EXPECT_EQ(wait.wait_for(0s), Outcome::dropped);
    }
}

TEST(OpeningRun, ReadyDuringTheIntroWaitsForItThenFliesOntoTheWindow) {
    Animation r(1.0 / 30);
    r.ready_at(0.5, {100, 80, 1060, 750});
    r.watch();
    auto sum = r.go();
    EXPECT_EQ(sum.end, End::handed_over);
    EXPECT_TRUE(r.shown_at.empty());  // `ready` shows the window, not the animation
    // kept until the first frame at 1.3; the reply at the first hand-over frame at 0.72
    EXPECT_GE(sum.handover_t, 1.3f);
    EXPECT_LT(sum.handover_t, 1.3f + 1 / 30.0f + 1e-4f);
    EXPECT_GE(sum.reply_e, 0.72f);
    EXPECT_LT(sum.reply_e, 0.72f + 1 / 30.0f + 1e-4f);
    ASSERT_EQ(r.settled.size(), 1u);
    EXPECT_EQ(r.waits[0]->wait_for(0s), Outcome::answered);
    EXPECT_NEAR(r.settled[0] - sum.handover_t, sum.reply_e, 1 / 30.0 + 1e-3);

    auto log = sim::layered::log();
    EXPECT_EQ(log.resized, 1);
    EXPECT_EQ(log.alive, 0);
    std::vector<const sim::layered::Frame*> over;
    for (auto& f : log.frames)
        if (f.w == 1210) over.push_back(&f);
    ASSERT_FALSE(over.empty());
    // the overlay: 1210 x 900 at (25, 5), opaque through the morph and the hold, then fading to nothing
    double e = 0;
    std::uint8_t last = 255;
    for (auto* f : over) {
        EXPECT_EQ(f->h, 900);
        EXPECT_EQ(f->x, 25);
        EXPECT_EQ(f->y, 5);
        if (e < 0.81) {
            EXPECT_EQ(f->alpha, 255) << e;
        }
        EXPECT_LE(f->alpha, last);
        last = f->alpha;
        e += 1 / 30.0;
    }
    EXPECT_EQ(over.back()->alpha, 0);
    EXPECT_NEAR(over.size() / 30.0, 1.05, 2 / 30.0);
    // the last bitmap is the finished shape: the window's rectangle, inset at its rounded corners
    auto px = sim::layered::last_pixels();
    ASSERT_EQ(px.size(), 1210u * 900 * 4);
    auto alpha = [&](int x, int y) { return px[(std::size_t(y) * 1210 + x) * 4 + 3]; };
    EXPECT_EQ(alpha(75 + 530, 75 + 375), 255);
    EXPECT_EQ(alpha(80, 75 + 375), 255);
    EXPECT_EQ(alpha(70, 75 + 375), 0);
    EXPECT_EQ(alpha(605, 830), 0);
    EXPECT_LT(alpha(75, 75), 128);
}

TEST(OpeningRun, ReadyAfterTheIntroStartsTheHandOverAtTheNextFrame) {
    Animation r(1.0 / 60);
    r.ready_at(5, {300, 200, 320, 240});
    auto sum = r.go();
    EXPECT_EQ(sum.end, End::handed_over);
    EXPECT_GE(sum.handover_t, r.sent_at[0] - 1e-3);
    EXPECT_LE(sum.handover_t, r.sent_at[0] + 1 / 60.0 + 1e-3);
    EXPECT_EQ(r.waits[0]->wait_for(0s), Outcome::answered);
}

TEST(OpeningRun, ANewerReadyReplacesTheWaitingOne) {
    Animation r(1.0 / 60);
    r.ready_at(0.3, {300, 200, 320, 240});
    r.ready_at(0.6, {310, 210, 320, 240});
    r.watch();
    auto sum = r.go();
    EXPECT_EQ(sum.end, End::handed_over);
    ASSERT_EQ(r.waits.size(), 2u);
    // the first wait ends, unanswered, at the frame that finds the second message
    EXPECT_EQ(r.waits[0]->wait_for(0s), Outcome::dropped);
    EXPECT_NEAR(r.settled[0], 0.6, 2 / 60.0 + 1e-3);
    EXPECT_EQ(r.waits[1]->wait_for(0s), Outcome::answered);
    EXPECT_GT(r.settled[1], 1.3 + 0.72);
    auto log = sim::layered::log();
    EXPECT_EQ(log.frames.back().x, 310 - 23);  // m = ceil(0.07 × 320) = 23
}

TEST(OpeningRun, NoWindowMeansNothingIsDrawn) {
    sim::layered::Settings s;
    s.fail_open = true;
    Animation r(1.0 / 60, s);
    r.ready_at(0, {0, 0, 100, 100});
    auto sum = r.go();
    EXPECT_EQ(sum.end, End::no_window);
    EXPECT_EQ(sum.frames, 0);
    EXPECT_TRUE(r.shown_at.empty());  // `ready` or the set-up's fallback shows the window
    EXPECT_EQ(sim::layered::log().updates, 0u);
    auto [reply, wait] = reply_channel();
    EXPECT_FALSE(r.tx->send(Ready{std::move(reply)}));
}

TEST(OpeningRun, AHandOverThatCannotBeDrawnAnswersAtOnce) {
    struct Case {
        const char* name;
        bool fail_resize;
        Target rect;
    };
    for (auto c : {Case{"no new bitmap", true, {100, 100, 400, 300}},
                   Case{"rectangle beyond any surface", false, {0, 0, 1e6f, 300}},
                   Case{"rectangle that is not a number", false, {NAN, 0, 400, 300}}}) {
        sim::layered::Settings s;
        s.fail_resize = c.fail_resize;
        Animation r(1.0 / 60, s);
        r.ready_at(0.2, c.rect);
        r.watch();
        auto sum = r.go();
        EXPECT_EQ(sum.end, End::no_overlay) << c.name;
        EXPECT_EQ(r.waits[0]->wait_for(0s), Outcome::answered) << c.name;
        EXPECT_NEAR(sum.handover_t, 1.3, 1 / 60.0 + 1e-3) << c.name;
        EXPECT_EQ(sim::layered::log().alive, 0) << c.name;
        EXPECT_TRUE(r.shown_at.empty()) << c.name;
    }
}

// The whole start-up path in a child process of its own (start() fills process-wide cells): the
// entry point's start(), the framework's hooks, the page's `ready` through the dispatcher, in real time.
void start_then_ready() {
    sim::reset();
    sim::layered::Settings s;
    s.work_area = os::Rect{0, 0, 1920, 1040};
    sim::layered::configure(s);
    std::mutex mu;
    std::vector<std::string> calls;
    auto note = [&](std::string what) {
        std::lock_guard l(mu);
        calls.push_back(std::move(what));
    };
    core::set_show_main([&] { note("show"); });
    core::set_focus_main([&] { note("focus"); });
    core::set_main_rect([] { return std::optional(core::MainRect{700, 400, 400, 300}); });
    auto t0 = std::chrono::steady_clock::now();
    start();
    if (!SENDER.filled()) std::exit(2);
    std::this_thread::sleep_for(300ms);
    auto ready = [] {
        std::promise<cmd::Answer> p;
        auto f = p.get_future();
        cmd::Call c{"ready", {{"logo", {960, 520, 40}}}, false, [&](cmd::Answer a) { p.set_value(std::move(a)); }};
        if (!cmd::invoke_handler(c)) std::exit(3);
        auto a = f.get();
        if (!a || !a->is_null()) std::exit(4);
    };
    ready();
    auto answered = std::chrono::steady_clock::now() - t0;
    // the hand-over began at 1.3 s and reached the window 0.72 s later
    if (answered < 1900ms || answered > 3500ms) std::exit(5);
    {
        std::lock_guard l(mu);
        if (calls != std::vector<std::string>{"show", "focus"}) std::exit(6);
    }
    // the overlay fades on its own and goes
    for (int i = 0; i < 300 && sim::layered::log().alive; ++i) std::this_thread::sleep_for(10ms);
    if (sim::layered::log().alive != 0 || sim::layered::log().opened != 1) std::exit(7);
    // a later ready (the page reloaded) finds the animation over: shown and focused at once
    auto t1 = std::chrono::steady_clock::now();
    ready();
    if (std::chrono::steady_clock::now() - t1 > 1s) std::exit(8);
    std::lock_guard l(mu);
    if (calls.size() != 4) std::exit(9);
    std::exit(0);
}

TEST(OpeningStart, StartThenReadyHandsOverInRealTime) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(start_then_ready(), testing::ExitedWithCode(0), "");
}

}  // namespace
