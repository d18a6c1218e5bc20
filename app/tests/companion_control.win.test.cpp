// Companion control over real Windows (under Wine in CI): a window of the companion's class in this
// process stands for a running Narvo, and a copy of this test program stands for Narvo.exe; then the real
// Narvo.exe of this build, on a display with two monitors (narvo_display_smoke runs those cases).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "app/src/companion/control.h"
#include "app/src/companion/look.h"
#include "lib/config/config.h"
#include "platform/os/env.h"
#include "platform/os/process.h"
#include "platform/tests/support/testing.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScopedEnv;
using testing_support::TempDir;

// A hidden top-level window of class KorvelinNarvo with its own message loop; keeps every message it
// gets from WM_APP up, and WM_CLOSE.
class FakeCompanion {
public:
    FakeCompanion() {
        thread_ = std::thread([this] { run(); });
        std::unique_lock lock(mu_);
        cv_.wait(lock, [&] { return ready_; });
    }
    ~FakeCompanion() {
        if (HWND w = hwnd_.load()) ::PostMessageW(w, WM_CLOSE, 0, 0);
        thread_.join();
    }
    std::vector<UINT> received() {
        std::lock_guard lock(mu_);
        return got_;
    }
    bool gone() const { return hwnd_.load() == nullptr; }
    DWORD error() const { return error_; }
    // waits until `n` messages arrived (or a few seconds passed)
    void wait_for(std::size_t n) {
        for (int i = 0; i < 500 && received().size() < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

private:
    static LRESULT CALLBACK proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
        auto* self = reinterpret_cast<FakeCompanion*>(::GetWindowLongPtrW(w, GWLP_USERDATA));
        if (self && (msg == WM_CLOSE || msg >= WM_APP)) {
            std::lock_guard lock(self->mu_);
            self->got_.push_back(msg);
        }
        if (msg == WM_DESTROY) {
            if (self) self->hwnd_ = nullptr;
            ::PostQuitMessage(0);
        }
        return ::DefWindowProcW(w, msg, wp, lp);
    }
    void run() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"KorvelinNarvo";
        ::RegisterClassW(&wc);
        HWND w = ::CreateWindowExW(WS_EX_TOOLWINDOW, L"KorvelinNarvo", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                   wc.hInstance, nullptr);
        if (w) ::SetWindowLongPtrW(w, GWLP_USERDATA, LONG_PTR(this));
        else error_ = ::GetLastError();
        hwnd_ = w;
        {
            std::lock_guard lock(mu_);
            ready_ = true;
        }
        cv_.notify_all();
        MSG m;
        while (w && ::GetMessageW(&m, nullptr, 0, 0) > 0) ::DispatchMessageW(&m);
        ::UnregisterClassW(L"KorvelinNarvo", wc.hInstance);
    }

    std::thread thread_;
    std::mutex mu_;
    std::condition_variable cv_;
    bool ready_ = false;
    std::atomic<HWND> hwnd_{nullptr};
    std::vector<UINT> got_;
    DWORD error_ = 0;
};

TEST(CompanionWindow, FoundReloadedAndClosed) {
    EXPECT_FALSE(companion::narvo_running());
    EXPECT_EQ(companion::narvo_status()["on"], false);
    FakeCompanion narvo;
    // Wine without a display (no X server, as in the Wine stage of ./test) makes no windows
    if (narvo.gone()) GTEST_SKIP() << "no window could be made here (error " << narvo.error() << "); run under xvfb-run";
    EXPECT_TRUE(companion::narvo_running());
    EXPECT_EQ(companion::narvo_status()["on"], true);

    TempDir d;
    ScopedEnv data("KORVELIN_DATA", (d / "data").string());
    ASSERT_TRUE(companion::save_look(config::Config{}, {}));
    narvo.wait_for(1);
    EXPECT_EQ(narvo.received(), std::vector<UINT>{WM_APP + 2});

    companion::close_narvo();
    for (int i = 0; i < 500 && !narvo.gone(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(narvo.gone());
    EXPECT_EQ(narvo.received(), (std::vector<UINT>{WM_APP + 2, WM_CLOSE}));
    EXPECT_FALSE(companion::narvo_running());
}

TEST(CompanionStart, StartsNarvoExeBesideTheProgramWithoutWaiting) {
    TempDir d;
    auto folder = d / "Program Files" / "Korvelin";
    fs::create_directories(folder);
    fs::copy_file(os::exe_path(), folder / "Narvo.exe");
    EXPECT_EQ(companion::launch_narvo_beside(d / "Korvelin.exe", false).error(), companion::NARVO_MISSING);

    // the copy ends by itself after a while; seeing it still run once the start returned shows that the
    // start did not wait for it
    ScopedEnv code("KORVELIN_TEST_CHILD_EXIT", "0");
    ScopedEnv sleep("KORVELIN_TEST_CHILD_SLEEP_MS", "2000");
    auto r = companion::launch_narvo_beside(folder / "Korvelin.exe", true);
    ASSERT_TRUE(r) << r.error();
    auto running = [] {
        auto s = os::proc::snapshot();
        return s && std::any_of(s->begin(), s->end(), [](auto& p) { return p.exe == "Narvo.exe"; });
    };
    EXPECT_TRUE(running());
    // let it end before its folder goes
    for (int i = 0; i < 400 && running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
}

// The build's Narvo.exe (companion/ beside app/), copied into a folder with a space in its path, started,
// reloaded and stopped as the main program does it.
TEST(RealCompanion, StartedReloadedAndStopped) {
    if (!std::getenv("KORVELIN_DISPLAY_TESTS")) GTEST_SKIP() << "needs a display with two monitors: run by narvo_display_smoke";
    auto narvo = os::exe_dir().parent_path() / "companion" / "Narvo.exe";
    ASSERT_TRUE(fs::exists(narvo)) << narvo;
    TempDir d;
    auto folder = d / "Program Files" / "Korvelin";
    fs::create_directories(folder);
    fs::copy_file(narvo, folder / "Narvo.exe");
    ScopedEnv data("KORVELIN_DATA", (d / "data").string());
    auto cover = [] { return ::FindWindowW(L"KorvelinNarvoScreen", nullptr); };
    auto running = [] {
        auto s = os::proc::snapshot();
        return s && std::any_of(s->begin(), s->end(), [](auto& p) { return p.exe == "Narvo.exe"; });
    };
    using testing_support::eventually;
    for (bool preview : {false, true}) {
        SCOPED_TRACE(preview ? "preview" : "start");
        auto r = companion::launch_narvo_beside(folder / "Korvelin.exe", preview);
        ASSERT_TRUE(r) << r.error();
        ASSERT_TRUE(eventually([&] { return companion::narvo_running() && cover(); }));
        EXPECT_EQ(companion::narvo_status()["on"], true);
        HWND first = cover();
        config::Config look;
        look.bg = "ocean";
        ASSERT_TRUE(companion::save_look(look, {}));
        EXPECT_TRUE(eventually([&] { return cover() && cover() != first; }));  // rebuilt from the new look
        companion::close_narvo();
        EXPECT_TRUE(eventually([] { return !companion::narvo_running(); }));
        EXPECT_TRUE(eventually([&] { return !running(); }));
        EXPECT_EQ(cover(), nullptr);
    }
}

}  // namespace
