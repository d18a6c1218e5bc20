// The application framework: one window "main" showing the embedded page, the invoke channel from the
// page to the program (a command name and one JSON object in, one JSON value or one error text out),
// events to the page, the single-instance lock of the normal window, window operations and the event
// loop. Windows hosts the page in WebView2; the Linux build serves it on a loopback address to a browser.
//
// The page reaches the framework through one script the framework injects before any page script:
//   window.__KORVELIN__.invoke(name, args) -> Promise (resolves with the answer, rejects with the text)
//   window.__KORVELIN__.listen(name, fn)   -> events the program emits
//   window.__KORVELIN__.win.{close, minimize, toggleMaximize, startDragging}()
// and an element with the attribute data-drag-region moves the window when dragged (a double click
// toggles maximise), except on buttons, inputs and links inside it.
#pragma once
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/error.h"

namespace os::frame {

using json = nlohmann::ordered_json;
using Reply = std::expected<json, std::string>;

// One call from the page. `respond` must be called exactly once, from any thread.
struct Request {
    std::string name;
    json args;                   // the argument object as the page sent it
    bool args_too_deep = false;  // nested deeper than max_depth: refused unread
    std::function<void(Reply)> respond;
};

// Arguments nested deeper than this are not parsed into values.
inline constexpr int max_depth = 64;

// One embedded page file: its path below the page folder ("index.html", "fonts/x.woff2"), its MIME
// type, and its bytes compressed with Brotli (decoded size `size`).
struct Asset {
    std::string_view path;
    std::string_view mime;
    const unsigned char* data = nullptr;
    std::size_t packed = 0;
    std::size_t size = 0;
};

// The decoded bytes of an asset; nothing when they do not decode to exactly `size` bytes.
[[nodiscard]] std::optional<std::string> decode(const Asset& a);
// The asset served for a request path ("/", "/index.html", "/fonts/x.woff2?v=1"); nothing for an
// unknown path or one that tries to leave the page folder.
[[nodiscard]] const Asset* find_asset(std::span<const Asset> assets, std::string_view request_path);

// The content security policy sent with every page file.
[[nodiscard]] std::string_view content_security_policy();

// The framework's own answer to a name the program does not handle.
[[nodiscard]] std::string not_found(std::string_view name);

// The messages of the invoke channel, the same in both hosts (all compact JSON, UTF-8):
//   page -> program: {"id": <unsigned>, "name": <text>, "args": <object>}
//   program -> page: {"id": <unsigned>, "ok": <value>} or {"id": <unsigned>, "err": <text>}
//                    {"event": <name>, "payload": <value>}
namespace codec {
struct Incoming {
    std::uint64_t id = 0;
    std::string name;
    json args = json::object();
    bool args_too_deep = false;
};
// Nothing when the text is not such a message (a message without a usable id cannot be answered).
[[nodiscard]] std::optional<Incoming> decode_request(std::string_view text);
[[nodiscard]] std::string encode_reply(std::uint64_t id, const Reply& r);
[[nodiscard]] std::string encode_event(std::string_view name, const json& payload);
// A second start's hand-over: its argument list and working folder.
[[nodiscard]] std::string encode_handover(const std::vector<std::string>& args, const std::string& cwd);
[[nodiscard]] bool decode_handover(std::string_view text, std::vector<std::string>& args, std::string& cwd);
}  // namespace codec

// The injected page script (the same text in both hosts).
[[nodiscard]] std::string_view bridge_script();

// What the program gives the framework.
struct Config {
    std::string id = "app.korvelin.desktop";  // names the single-instance lock
    std::string title = "Korvelin";
    int width = 1060, height = 750;          // logical pixels
    int min_width = 720, min_height = 620;
    std::uint32_t background = 0xF3DCC0;     // 0xRRGGBB, shown while the page loads
    std::string start_page = "index.html";
    std::span<const Asset> assets;
    std::filesystem::path data_dir;          // the web view's profile (Windows), the lock file (Linux)
};

struct Hooks {
    // The command handler, on the window thread: true when it took the call (its answer comes through
    // respond), false for a name it does not know (the framework answers not_found).
    std::function<bool(Request&)> invoke;
    // Run once on the window thread when the window exists, before the loop runs.
    std::function<void()> setup;
    // A start that fails after build() has returned (the web view's own start is asynchronous) ends
    // the program through this, with the framework's description of the failure.
    std::function<void(const std::string&)> fatal;
};

// A window's outer rectangle on the screen, in physical pixels.
struct Rect {
    std::int32_t x = 0, y = 0;
    std::uint32_t width = 0, height = 0;
};

// The running application's window. Every operation may fail (false, or nothing), and every one may be
// called from any thread: the framework carries it out on the window thread.
class Window {
public:
    [[nodiscard]] bool set_title(const std::string& title) const;
    [[nodiscard]] std::optional<std::string> title() const;
    // Straight-alpha RGBA rows, top-down.
    [[nodiscard]] bool set_icon(std::span<const std::uint8_t> rgba, std::size_t width, std::size_t height) const;
    [[nodiscard]] std::optional<bool> is_visible() const;
    // Outer position and size (the Linux host has no window of its own: the configured size at 0, 0).
    [[nodiscard]] std::optional<Rect> outer_rect() const;
    [[nodiscard]] bool show() const;
    [[nodiscard]] bool unminimise() const;
    [[nodiscard]] bool focus() const;
    [[nodiscard]] std::string_view label() const { return "main"; }
};

// The window with that label, once build() has made it.
[[nodiscard]] std::optional<Window> window(std::string_view label);

// Sends an event to every listener of the page.
[[nodiscard]] bool emit(std::string_view name, const json& payload);

// Joins the single-instance group of the normal window, named by `id`. When another process of the
// group runs, hands it this process's argument list and working folder and ends this process with
// exit code 0. Otherwise `on_second` runs on the window thread each time a later start hands over.
// The lock lies in `dir` on Linux (a lock file); Windows uses a named mutex of the session.
void single_instance(const std::filesystem::path& dir, const std::string& id, const std::vector<std::string>& args,
                     std::function<void(std::vector<std::string>, std::string)> on_second);

// Creates the window "main" (hidden) from the configuration, then runs the set-up hook.
[[nodiscard]] Result<void> build(const Config& config, Hooks hooks);

// Runs the event loop until the window closes or exit() is called; gives the exit code.
[[nodiscard]] int run();

// Ends the program with that code, from any thread.
[[noreturn]] void exit(int code);

// True when the web view's runtime is installed (Windows: the WebView2 loader reports a browser
// version). The Linux host needs no runtime.
[[nodiscard]] bool runtime_installed();

// Per-monitor DPI awareness, version 2, for every window the process makes after it (result ignored).
void set_dpi_awareness();

// An information box with no owner window (MB_OK | MB_ICONINFORMATION). With KORVELIN_NO_DIALOGS set
// (tests), the caption and text go to standard error and no box is shown.
void message_box(const std::string& caption, const std::string& text);

// A named mutex (not initially owned) held for the rest of the process's life.
enum class Claim { claimed, taken, failed };
[[nodiscard]] Claim claim_mutex(const std::string& name);

}  // namespace os::frame
