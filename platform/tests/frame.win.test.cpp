// The framework's own window under Wine: its class, that it starts hidden and frameless at the
// configured colour, its minimum size, and icons made from RGBA pictures.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/win32/frame_window.h"

namespace {

TEST(FrameWindow, CreatedHiddenWithItsClassAndColour) {
    os::frame::Config c;
    HWND w = win32::frame::create_main_window(c);
    ASSERT_NE(w, nullptr);
    wchar_t cls[64] = L"";
    ::GetClassNameW(w, cls, 64);
    EXPECT_STREQ(cls, L"KorvelinWindow");
    EXPECT_FALSE(::IsWindowVisible(w));
    wchar_t title[64] = L"";
    ::GetWindowTextW(w, title, 64);
    EXPECT_STREQ(title, L"Korvelin");

    LOGBRUSH lb{};
    auto brush = reinterpret_cast<HBRUSH>(::GetClassLongPtrW(w, GCLP_HBRBACKGROUND));
    ASSERT_TRUE(::GetObjectW(brush, sizeof lb, &lb));
    EXPECT_EQ(lb.lbColor, RGB(0xF3, 0xDC, 0xC0));

    // no frame: the client area is the whole window
    RECT wr{}, cr{};
    ::GetWindowRect(w, &wr);
    ::GetClientRect(w, &cr);
    EXPECT_EQ(cr.right - cr.left, wr.right - wr.left);
    EXPECT_EQ(cr.bottom - cr.top, wr.bottom - wr.top);

    MINMAXINFO mm{};
    ::SendMessageW(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
    auto dpi = ::GetDpiForWindow(w);
    EXPECT_EQ(mm.ptMinTrackSize.x, ::MulDiv(720, int(dpi), 96));
    EXPECT_EQ(mm.ptMinTrackSize.y, ::MulDiv(620, int(dpi), 96));

    // a second window reuses the registered class
    HWND again = win32::frame::create_main_window(c);
    EXPECT_NE(again, nullptr);
    ::DestroyWindow(again);
    ::DestroyWindow(w);
}

TEST(FrameWindow, MinimumSizeFollowsTheDpi) {
    os::frame::Config c;
    EXPECT_EQ(win32::frame::min_size(c, 96).cx, 720);
    EXPECT_EQ(win32::frame::min_size(c, 144).cx, 1080);
    EXPECT_EQ(win32::frame::min_size(c, 144).cy, 930);
}

TEST(FrameWindow, IconFromRgba) {
    std::vector<std::uint8_t> px(16 * 8 * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) px[i] = 255, px[i + 3] = 200;  // translucent red
    HICON icon = win32::frame::icon_from_rgba(px.data(), 16, 8);
    ASSERT_NE(icon, nullptr);
    ICONINFO ii{};
    ASSERT_TRUE(::GetIconInfo(icon, &ii));
    BITMAP bm{};
    ::GetObjectW(ii.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 16);
    EXPECT_EQ(bm.bmHeight, 8);
    ::DeleteObject(ii.hbmColor);
    ::DeleteObject(ii.hbmMask);
    ::DestroyIcon(icon);
}

}  // namespace
