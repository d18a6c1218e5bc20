// The opening window on a real Windows desktop (Wine under a virtual X display in ./test): it opens
// as a topmost, click-through, never-activated layered window of class "KorvelinOpening", animates,
// hands over to a `ready` and is destroyed. It needs a display, so it runs only when
// KORVELIN_DISPLAY_TESTS is set (the opening_window_smoke test does that under xvfb-run).
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "app/src/opening/opening.h"

namespace {

using namespace opening;
using namespace std::chrono_literals;

TEST(OpeningWindow, OpensAnimatesHandsOverAndCloses) {
    if (!std::getenv("KORVELIN_DISPLAY_TESTS")) GTEST_SKIP() << "needs a display: run by the opening_window_smoke test";

    auto [tx, rx] = channel();
    auto [reply, wait] = reply_channel();
    ASSERT_TRUE(tx.send(Ready{std::move(reply), 200, 150, 640, 400}));  // hand over at t = 1.3

    std::atomic<bool> done{false};
    std::atomic<HWND> seen{nullptr};
    std::atomic<bool> foreground{false}, visible{false};
    std::atomic<LONG_PTR> ex_style{0};
    std::atomic<LRESULT> hit{0};
    std::thread watcher([&] {
        while (!done) {
            if (HWND w = ::FindWindowW(L"KorvelinOpening", L"Korvelin")) {
                seen = w;
                ex_style = ::GetWindowLongPtrW(w, GWL_EXSTYLE);
                if (::IsWindowVisible(w)) visible = true;
                if (::GetForegroundWindow() == w) foreground = true;
                DWORD_PTR r = 0;
                if (::SendMessageTimeoutW(w, WM_NCHITTEST, 0, MAKELPARAM(10, 10), SMTO_ABORTIFHUNG, 200, &r)) hit = LRESULT(r);
            }
            std::this_thread::sleep_for(20ms);
        }
    });
    auto s = run(std::move(rx), steady_clock(), [] { return false; });
    done = true;
    watcher.join();

    EXPECT_EQ(s.end, Summary::End::handed_over);
    EXPECT_GT(s.frames, 10);
    EXPECT_EQ(s.failed_updates, 0);
    EXPECT_EQ(wait.wait_for(0s), ReplyWait::Outcome::answered);
    ASSERT_NE(seen.load(), nullptr) << "no window of class KorvelinOpening appeared";
    EXPECT_EQ(ex_style.load() & 0x080800A8, 0x080800A8);  // no-activate, layered, tool, transparent, topmost
    EXPECT_TRUE(visible.load());
    EXPECT_FALSE(foreground.load());
    EXPECT_EQ(hit.load(), HTTRANSPARENT);
    EXPECT_FALSE(::IsWindow(seen.load()));  // destroyed at the end
    EXPECT_EQ(::FindWindowW(L"KorvelinOpening", nullptr), nullptr);
}

}  // namespace
