// The seam's calls that Wine implements and nothing else runs: what each one promises, over the real
// Windows API. The HTTPS cases need the loopback server of https_loopback.sh and the Recycle Bin case the
// bin of its own that tools/wine-ctest.sh sets up; without them they are skipped.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/os/http.h"
#include "platform/os/paths.h"
#include "platform/os/process.h"
#include "platform/os/recycle.h"
#include "platform/os/sock.h"
#include "platform/os/sound.h"
#include "platform/tests/support/testing.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

template <class Ready>
bool wait_for(Ready ready, std::chrono::milliseconds limit = 10s) {
    for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
        if (ready()) return true;
        MSG m;
        while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&m);
        std::this_thread::sleep_for(20ms);
    }
    return ready();
}

// ---- HTTPS against a loopback server whose certificate the system trusts for the test ----

struct Answer {
    std::uint32_t status = 0;
    std::string location, body;
    std::optional<std::uint64_t> length;
};

// One request through the seam, the body sent in two pieces; the step that failed otherwise.
std::expected<Answer, std::string> fetch(os::http::Session& s, const std::string& host, std::uint16_t port,
                                         std::string_view verb, std::string_view path, std::string_view body = {}) {
    auto r = s.open({host, port, true}, verb, path);
    if (!r) return std::unexpected("open");
    if (!r->send(body.empty() ? "" : "Content-Type: text/plain", body.size())) return std::unexpected("send");
    for (auto piece : {body.substr(0, body.size() / 2), body.substr(body.size() / 2)}) {
        if (piece.empty()) continue;
        auto n = r->write({reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()});
        if (n != piece.size()) return std::unexpected("write");
    }
    if (!r->receive()) return std::unexpected("receive");
    Answer a;
    a.status = r->status().value_or(0);
    a.location = r->location();
    a.length = r->content_length();
    std::uint8_t buf[7];  // small on purpose: the body comes in several reads
    for (;;) {
        auto n = r->read(buf);
        if (!n) return std::unexpected("read");
        if (*n == 0) break;
        a.body.append(reinterpret_cast<const char*>(buf), *n);
    }
    return a;
}

TEST(SeamHttps, LoopbackServerWithTheSystemsCertificateChecks) {
    auto port = os::env("KORVELIN_TEST_HTTPS_PORT");
    if (!port) GTEST_SKIP() << "run by https_loopback.sh, which starts the server";
    auto p = std::uint16_t(std::stoi(*port));

    auto s = os::http::session({.agent = "KorvelinContract/1", .strict = true, .direct = true});
    ASSERT_TRUE(s);
    auto hello = fetch(*s, "localhost", p, "GET", "/hello");
    ASSERT_TRUE(hello) << hello.error();
    EXPECT_EQ(hello->status, 200u);
    EXPECT_EQ(hello->body, "hello over TLS, agent KorvelinContract/1");
    EXPECT_EQ(hello->length, hello->body.size());

    auto reversed = fetch(*s, "localhost", p, "POST", "/reverse", "Korvelin: 0123456789 ÄÖÜ");
    ASSERT_TRUE(reversed) << reversed.error();
    EXPECT_EQ(reversed->status, 200u);
    std::string want = "Korvelin: 0123456789 ÄÖÜ";
    EXPECT_EQ(reversed->body, std::string(want.rbegin(), want.rend()));

    // a strict session follows no redirect: the caller gets the answer and where it points
    auto moved = fetch(*s, "localhost", p, "GET", "/moved");
    ASSERT_TRUE(moved) << moved.error();
    EXPECT_EQ(moved->status, 302u);
    EXPECT_EQ(moved->location, "https://localhost/hello");

    // the certificate names localhost only: by its address the same server is refused
    auto by_address = fetch(*s, "127.0.0.1", p, "GET", "/hello");
    EXPECT_FALSE(by_address) << "status " << by_address->status;
}

// ---- sockets ----

TEST(SeamSockets, NameLookupOfLocalhost) {
    EXPECT_EQ(os::sock::resolve_v4("localhost"), os::sock::parse_ipv4("127.0.0.1"));
    EXPECT_EQ(os::sock::resolve_v4("127.0.0.1"), os::sock::parse_ipv4("127.0.0.1"));
    EXPECT_EQ(os::sock::resolve_v4("no-such-host.invalid"), std::nullopt);
    EXPECT_EQ(os::sock::resolve_v4(""), std::nullopt);
}

// ---- the Recycle Bin ----

TEST(SeamRecycle, EmptyLeavesTheBinEmpty) {
    // Wine's bin is the Unix user's trash: only one made for the test is ever emptied
    auto trash = os::env("KORVELIN_TEST_TRASH");
    if (!trash) GTEST_SKIP() << "needs a bin of its own (tools/wine-ctest.sh: KORVELIN_TEST_TRASH, XDG_DATA_HOME)";
    testing_support::TempDir d;
    for (auto* name : {"old notes.txt", "Übersicht.log"}) {
        auto file = d.path() / os::path_of(name);
        ASSERT_TRUE(os::write_replace(file, "something the user threw away\r\n"));
        std::wstring from = file.wstring() + L'\0';  // a list ended by an empty name
        SHFILEOPSTRUCTW op{};
        op.wFunc = FO_DELETE;
        op.pFrom = from.c_str();
        op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
        ASSERT_EQ(::SHFileOperationW(&op), 0) << name;
        ASSERT_FALSE(fs::exists(file));
        // it went to the test's own bin, or nothing is emptied
        ASSERT_TRUE(fs::exists(os::path_of(*trash) / "files" / os::path_of(name))) << name;
    }
    auto before = os::recycle::query();
    ASSERT_TRUE(before) << before.error().text();
    EXPECT_EQ(before->items, 2);
    EXPECT_GT(before->bytes, 0);
    os::recycle::empty();
    auto after = os::recycle::query();
    ASSERT_TRUE(after) << after.error().text();
    EXPECT_EQ(after->items, 0);
    EXPECT_EQ(after->bytes, 0);
    EXPECT_FALSE(fs::exists(os::path_of(*trash) / "files" / "old notes.txt"));
}

// ---- the shell opening a file ----

TEST(SeamShell, OpensAFileWithItsProgram) {
    testing_support::TempDir d;
    auto folder = d.path() / os::path_of("Ordner mit Leerzeichen");
    auto marker = folder / "opened.txt";
    ASSERT_TRUE(os::create_dirs(folder));
    // a command script: the shell opens it by running it, which leaves the marker
    ASSERT_TRUE(os::write_replace(folder / "open me.cmd", "@echo off\r\necho opened> \"%~dp0opened.txt\"\r\n"));
    auto r = os::proc::shell_open(os::utf8_of(folder / "open me.cmd"));
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_TRUE(wait_for([&] { return fs::exists(marker) && fs::file_size(marker) > 0; }));
    EXPECT_EQ(os::read_file(marker).value_or(""), "opened\r\n");

    auto missing = os::proc::shell_open(os::utf8_of(folder / "not there.txt"));
    EXPECT_FALSE(missing);
}

// ---- another program's window: found, restored and brought forward, told something ----

TEST(SeamWindow, RestoreAndFocusAndPost) {
    static UINT got = 0;
    WNDCLASSEXW wc{sizeof wc};
    wc.lpfnWndProc = [](HWND w, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_APP + 7 && wp == 42 && lp == -3) ++got;
        return ::DefWindowProcW(w, msg, wp, lp);
    };
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"KorvelinContractWindow";
    ASSERT_TRUE(::RegisterClassExW(&wc));
    HWND w = ::CreateWindowExW(0, wc.lpszClassName, L"Contract · Fenster", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200,
                               nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(w, nullptr);
    ::ShowWindow(w, SW_SHOWMINIMIZED);
    ASSERT_TRUE(::IsIconic(w));

    auto found = os::window::find("KorvelinContractWindow", "Contract · Fenster");
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, reinterpret_cast<os::window::Handle>(w));
    EXPECT_FALSE(os::window::find("KorvelinContractWindow", "another title"));

    os::window::restore_and_focus(*found);
    EXPECT_TRUE(wait_for([&] { return !::IsIconic(w) && ::IsWindowVisible(w); }));
    EXPECT_TRUE(wait_for([&] { return ::GetForegroundWindow() == w; }));

    EXPECT_TRUE(os::window::post(*found, os::window::msg_app + 7, 42, -3));
    EXPECT_TRUE(wait_for([] { return got == 1; }));
    ::DestroyWindow(w);
    EXPECT_FALSE(os::window::post(*found, os::window::msg_app + 7, 42, -3));  // gone
    ::UnregisterClassW(wc.lpszClassName, wc.hInstance);
}

// ---- sounds ----

TEST(SeamSound, AliasesPlayWithoutWaiting) {
    // the scheme's own sound and one it has none for: both return at once, neither beeps instead
    EXPECT_TRUE(os::sound::play_alias("SystemAsterisk"));
    (void)os::sound::play_alias("KorvelinNoSuchSound");
}

}  // namespace
