// Narvo.exe itself under Wine on a virtual display with two monitors (the narvo_display_smoke test runs
// these with KORVELIN_DISPLAY_TESTS set; elsewhere they are skipped): the windows it opens and their
// styles, the foreground it never takes, stepping aside for a window that fills a covered monitor,
// WM_APP+2 and WM_CLOSE, a second start, a try that ends by itself, and a screenshot of a cover.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "companion/tests/scene_support.h"
#include "lib/config/config.h"
#include "platform/os/env.h"
#include "platform/os/process.h"
#include "platform/tests/support/testing.h"
#include "platform/win32/dib.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::eventually;
using testing_support::ScopedEnv;
using testing_support::TempDir;

constexpr UINT WM_RELOAD = WM_APP + 2;

std::vector<RECT> monitors(bool primary) {
    std::vector<RECT> out;
    struct Want {
        bool primary;
        std::vector<RECT>* out;
    } want{primary, &out};
    ::EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR m, HDC, LPRECT, LPARAM p) -> BOOL {
            auto* w = reinterpret_cast<Want*>(p);
            MONITORINFO mi{};
            mi.cbSize = sizeof mi;
            if (::GetMonitorInfoW(m, &mi) && bool(mi.dwFlags & MONITORINFOF_PRIMARY) == w->primary)
                w->out->push_back(mi.rcMonitor);
            return TRUE;
        },
        LPARAM(&want));
    return out;
}

std::vector<HWND> covers() {
    std::vector<HWND> out;
    ::EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            wchar_t cls[64] = {};
            ::GetClassNameW(w, cls, 64);
            if (std::wstring_view(cls) == L"KorvelinNarvoScreen") reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
            return TRUE;
        },
        LPARAM(&out));
    return out;
}

HWND main_window() { return ::FindWindowW(L"KorvelinNarvo", nullptr); }

// Narvo.exe started with these arguments, its process kept to read the exit code.
class Narvo {
public:
    explicit Narvo(const std::wstring& args) {
        auto exe = (os::exe_dir() / "Narvo.exe").wstring();
        std::wstring line = L"\"" + exe + L"\" " + args;
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (::CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            ::CloseHandle(pi.hThread);
            process_ = pi.hProcess;
        }
    }
    ~Narvo() {
        if (process_) {
            if (!ended(0ms)) ::TerminateProcess(process_, 9);
            ::CloseHandle(process_);
        }
    }
    bool started() const { return process_ != nullptr; }
    bool ended(std::chrono::milliseconds within) const {
        return ::WaitForSingleObject(process_, DWORD(within.count())) == WAIT_OBJECT_0;
    }
    DWORD code() const {
        DWORD c = 259;
        ::GetExitCodeProcess(process_, &c);
        return c;
    }

private:
    HANDLE process_ = nullptr;
};

// A visible window of this test on a thread of its own: the program the user is in front of.
class Foreground {
public:
    Foreground() {
        thread_ = std::thread([this] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = ::DefWindowProcW;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.lpszClassName = L"NarvoTestGame";
            wc.hbrBackground = HBRUSH(::GetStockObject(GRAY_BRUSH));
            ::RegisterClassW(&wc);
            HWND w = ::CreateWindowExW(0, L"NarvoTestGame", L"Game", WS_POPUP | WS_VISIBLE, 1500, 700, 300, 200, nullptr,
                                       nullptr, wc.hInstance, nullptr);
            ::SetForegroundWindow(w);
            hwnd_ = w;
            MSG m;
            while (::GetMessageW(&m, nullptr, 0, 0) > 0) ::DispatchMessageW(&m);
        });
        eventually([&] { return hwnd_.load() != nullptr; });
    }
    ~Foreground() {
        ::PostMessageW(hwnd_, WM_QUIT, 0, 0);
        thread_.join();
    }
    HWND hwnd() const { return hwnd_; }
    void place(const RECT& r) {
        ::SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER);
        ::SetForegroundWindow(hwnd_);
    }

private:
    std::atomic<HWND> hwnd_{nullptr};
    std::thread thread_;
};

// The pixels of a screen rectangle, blue, green, red, x.
std::vector<std::uint8_t> screenshot(const RECT& r, int& w, int& h) {
    w = r.right - r.left;
    h = r.bottom - r.top;
    std::vector<std::uint8_t> px(std::size_t(w) * std::size_t(h) * 4);
    HDC screen = ::GetDC(nullptr);
    HDC mem = ::CreateCompatibleDC(screen);
    auto bi = win32::top_down_dib(w, h);
    void* bits = nullptr;
    HBITMAP dib = ::CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(mem, dib);
    ::BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    ::GdiFlush();
    std::memcpy(px.data(), bits, px.size());
    ::SelectObject(mem, old);
    ::DeleteObject(dib);
    ::DeleteDC(mem);
    ::ReleaseDC(nullptr, screen);
    return px;
}

struct NarvoExe : ::testing::Test {
    TempDir dir;
    fs::path data = dir / "data";
    ScopedEnv env{"KORVELIN_DATA", data.string()};

    void SetUp() override {
        if (!std::getenv("KORVELIN_DISPLAY_TESTS")) GTEST_SKIP() << "needs a display with two monitors: run by narvo_display_smoke";
        if (monitors(false).empty()) GTEST_SKIP() << "the display has one monitor";
        config::Config look;
        look.bg = "korvelin";
        look.clk = "min";
        ASSERT_TRUE(config::save(look, data));
    }
};

TEST_F(NarvoExe, CoversTheSecondMonitorWithoutTakingTheForegroundAndAnswersItsMessages) {
    Foreground game;
    bool front = eventually([&] { return ::GetForegroundWindow() == game.hwnd(); }, 3s);
    if (!front) std::printf("the test's window did not come to the front: the foreground checks are left out\n");
    Narvo narvo(L"--start");
    ASSERT_TRUE(narvo.started());
    ASSERT_TRUE(eventually([] { return main_window() && covers().size() == 1; }));

    HWND main = main_window();
    EXPECT_FALSE(::IsWindowVisible(main));
    EXPECT_EQ(::GetWindowLongPtrW(main, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, WS_EX_TOOLWINDOW);
    wchar_t title[32] = {};
    ::GetWindowTextW(main, title, 32);
    EXPECT_EQ(std::wstring_view(title), L"Narvo");

    HWND cover = covers()[0];
    RECT want = monitors(false)[0], got{};
    ::GetWindowRect(cover, &got);
    EXPECT_EQ(std::vector<LONG>({got.left, got.top, got.right, got.bottom}),
              std::vector<LONG>({want.left, want.top, want.right, want.bottom}));
    auto ex = ::GetWindowLongPtrW(cover, GWL_EXSTYLE);
    for (LONG_PTR bit : {WS_EX_NOACTIVATE, WS_EX_TOOLWINDOW, WS_EX_TOPMOST}) EXPECT_EQ(ex & bit, bit) << std::hex << bit;
    auto style = ::GetWindowLongPtrW(cover, GWL_STYLE);
    EXPECT_EQ(style & (WS_POPUP | WS_CLIPCHILDREN), LONG_PTR(WS_POPUP | WS_CLIPCHILDREN));
    ::GetWindowTextW(cover, title, 32);
    EXPECT_EQ(std::wstring_view(title), L"Narvo screen");
    EXPECT_TRUE(::IsWindowVisible(cover));
    EXPECT_EQ(::SendMessageW(cover, WM_MOUSEACTIVATE, WPARAM(cover), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)), MA_NOACTIVATE);

    // it fades in and drops its layered style; the user's window keeps the foreground all along
    bool took = false;
    for (int i = 0; i < 75; ++i) {
        if (front && ::GetForegroundWindow() != game.hwnd()) took = true;
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_FALSE(took);
    EXPECT_TRUE(eventually([&] { return !(::GetWindowLongPtrW(cover, GWL_EXSTYLE) & WS_EX_LAYERED); }));

    // a screenshot of the cover for a person to look at, with the start-up hint showing
    int w = 0, h = 0;
    auto px = screenshot(want, w, h);
    scene_test::write_png(scene_test::build_dir("narvo-shots") / "wine-cover.png", scene_test::pixmap_of(px, w, h));
    std::size_t lit = 0;
    for (std::size_t i = 0; i < px.size(); i += 4) lit += px[i] || px[i + 1] || px[i + 2];
    EXPECT_GT(lit, px.size() / 8);  // the warm background, not an empty window

    if (front) {
        // a window filling the covered monitor: the cover steps aside, and comes back when it goes
        game.place(want);
        EXPECT_TRUE(eventually([&] { return !::IsWindowVisible(covers()[0]); }, 5s));
        game.place(RECT{want.right + 100, want.bottom + 100, want.right + 400, want.bottom + 300});
        EXPECT_TRUE(eventually([&] { return ::IsWindowVisible(covers()[0]); }, 5s));
    }

    // WM_APP+2: the covers are made again from the settings
    cover = covers()[0];
    ::PostMessageW(main, WM_RELOAD, 0, 0);
    EXPECT_TRUE(eventually([&] { return covers().size() == 1 && covers()[0] != cover; }));

    // a second start hands its reload over and ends
    cover = covers()[0];
    {
        Narvo second(L"--start");
        ASSERT_TRUE(second.started());
        EXPECT_TRUE(second.ended(10s));
        EXPECT_EQ(second.code(), 0u);
    }
    EXPECT_TRUE(eventually([&] { return covers().size() == 1 && covers()[0] != cover; }));
    EXPECT_FALSE(narvo.ended(0ms));

    // WM_CLOSE ends it with 0, its windows gone
    ::PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(narvo.ended(10s));
    EXPECT_EQ(narvo.code(), 0u);
    EXPECT_EQ(main_window(), nullptr);
    EXPECT_TRUE(covers().empty());
    // no crash note and no log: the data folder holds what the test put there
    std::vector<std::string> files;
    for (auto& e : fs::directory_iterator(data)) files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"narvo.json"});
}

TEST_F(NarvoExe, ATryEndsByItself) {
    auto start = std::chrono::steady_clock::now();
    Narvo narvo(L"--try 2");
    ASSERT_TRUE(narvo.started());
    EXPECT_TRUE(eventually([] { return covers().size() == 1; }));
    ASSERT_TRUE(narvo.ended(10s));
    EXPECT_EQ(narvo.code(), 0u);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_TRUE(covers().empty());
}

TEST_F(NarvoExe, WithoutArgumentsBesideTheMainProgramOpensItAndEnds) {
    // a copy of this test program stands for Korvelin.exe and ends at once
    auto folder = dir / "Program Files" / "Korvelin";
    fs::create_directories(folder);
    fs::copy_file(os::exe_dir() / "Narvo.exe", folder / "Narvo.exe");
    fs::copy_file(os::exe_path(), folder / "Korvelin.exe");
    ScopedEnv child("KORVELIN_TEST_CHILD_EXIT", "0");
    auto r = os::proc::run({folder / "Narvo.exe", {}, "open", false}, 10s, true);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_TRUE(r->finished);
    EXPECT_EQ(r->code, 0u);
    EXPECT_EQ(main_window(), nullptr);
    EXPECT_TRUE(covers().empty());
}

}  // namespace
