// The framework of the Linux build: the page served on a loopback address to a browser window.
//
// The page lives below a random path prefix of this run (http://127.0.0.1:<port>/<prefix>/index.html)
// and every request for it needs the run's long-lived token in a cookie scoped to that prefix
// (HttpOnly, SameSite=Strict), so that no other page or program on the machine, nor another user who
// reads the process list, can read the page or send a command. The browser is given a one-time start
// address instead (<prefix>/__frame/start/<code>), whose first load sets the cookie and redirects to
// the page; the token itself is never in an argument or in the output. The Host header must name our
// address and an Origin header, where there is one, our origin (the invoke channel requires it). The
// single-instance lock is a lock file in the data folder, held with flock for the life of the
// process, whose content tells a later start where to hand over.
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/os/env.h"
#include "platform/os/frame.h"
#include "platform/os/hex.h"
#include "platform/os/json.h"
#include "platform/sim/loopback.h"
#include "platform/sim/machine.h"

extern char** environ;

namespace os::frame {

namespace {

struct Event {
    std::uint64_t seq;
    std::string text;
};

struct State {
    Config config;
    Hooks hooks;
    std::string token, prefix, handover;  // the cookie's value, the page's path prefix, the lock file's
    int port = 0;
    std::mutex smu;
    std::vector<std::string> starts;  // one-time start codes not yet used
    std::atomic<sim::loopback::Server*> server = nullptr;

    std::mutex mu;  // window record
    bool built = false;
    std::string title;
    bool visible = false, minimised = false, focused = false;

    std::mutex qmu;  // the window thread's queue
    std::condition_variable qcv;
    std::deque<std::function<void()>> tasks;
    bool quit = false;
    int code = 0;

    std::mutex emu;  // events, the last few kept for the page's long poll
    std::deque<Event> events;
    std::uint64_t seq = 0;

    int lock_fd = -1;
    std::function<void(std::vector<std::string>, std::string)> on_second;
    pid_t browser = 0;
};

State& st() {
    static State* s = new State;  // lives until the process ends (threads may still use it then)
    return *s;
}

void post(std::function<void()> fn) {
    auto& s = st();
    {
        std::lock_guard l(s.qmu);
        s.tasks.push_back(std::move(fn));
    }
    s.qcv.notify_one();
}

std::string random_token() {
    unsigned char b[16];
    std::size_t got = 0;
    while (got < sizeof b) {
        auto n = ::getrandom(b + got, sizeof b - got, 0);
        if (n > 0) got += std::size_t(n);
    }
    return os::hex(std::span<const std::uint8_t>(b));
}

bool same(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char d = 0;
    for (std::size_t i = 0; i < a.size(); ++i) d |= static_cast<unsigned char>(a[i] ^ b[i]);
    return d == 0;
}

std::string origin() { return "http://127.0.0.1:" + std::to_string(st().port); }

std::string page_path() { return "/" + st().prefix + "/" + st().config.start_page; }

constexpr std::string_view cookie_name = "korvelin";
constexpr std::size_t max_starts = 16;  // start addresses handed out and not yet used

// A fresh one-time start address (kept until used; the oldest unused one goes past max_starts).
std::string mint_start() {
    auto& s = st();
    auto code = random_token();
    {
        std::lock_guard l(s.smu);
        s.starts.push_back(code);
        if (s.starts.size() > max_starts) s.starts.erase(s.starts.begin());
    }
    return origin() + "/" + s.prefix + "/__frame/start/" + code;
}

// Takes a start code if it was handed out and is not used yet.
bool take_start(std::string_view code) {
    auto& s = st();
    std::lock_guard l(s.smu);
    for (auto it = s.starts.begin(); it != s.starts.end(); ++it)
        if (same(*it, code)) {
            s.starts.erase(it);
            return true;
        }
    return false;
}

// True when a Cookie header holds our cookie with the run's token (every cookie of that name is
// compared, in constant time).
bool cookie_ok(std::string_view header) {
    bool ok = false;
    while (!header.empty()) {
        auto semi = header.find(';');
        auto pair = header.substr(0, semi);
        header = semi == std::string_view::npos ? std::string_view() : header.substr(semi + 1);
        while (!pair.empty() && (pair.front() == ' ' || pair.front() == '\t')) pair.remove_prefix(1);
        while (!pair.empty() && (pair.back() == ' ' || pair.back() == '\t')) pair.remove_suffix(1);
        auto eq = pair.find('=');
        if (eq == std::string_view::npos || pair.substr(0, eq) != cookie_name) continue;
        if (same(pair.substr(eq + 1), st().token)) ok = true;
    }
    return ok;
}

std::string set_cookie() {
    return std::string(cookie_name) + "=" + st().token + "; Path=/" + st().prefix + "/; HttpOnly; SameSite=Strict";
}

// What a request may reach, from its method, path (no query) and headers.
enum class Gate { refuse, start, handover, page };

Gate gate(std::string_view method, std::string_view path, std::string_view host, const std::string* origin_header,
          const std::string* cookie) {
    auto& s = st();
    if (host != "127.0.0.1:" + std::to_string(s.port)) return Gate::refuse;
    if (origin_header && *origin_header != origin()) return Gate::refuse;
    // the later start's hand-over: the token of the lock file in the path, never from a page
    if (method == "POST" && !origin_header && path.size() == 1 + s.handover.size() + 17 && path[0] == '/' &&
        same(path.substr(1, s.handover.size()), s.handover) && path.substr(1 + s.handover.size()) == "/__frame/handover")
        return Gate::handover;
    auto under = "/" + s.prefix + "/";
    if (!path.starts_with(under)) return Gate::refuse;
    if (method == "GET" && path.substr(under.size()).starts_with("__frame/start/")) return Gate::start;
    return cookie && cookie_ok(*cookie) ? Gate::page : Gate::refuse;
}

// The start address: a first use sets the cookie; a used or unknown one is refused in words, unless
// the browser holds the cookie already (a reload, a second tab).
void serve_start(std::string_view code, bool has_cookie, int& status, std::string& body,
                 std::vector<std::pair<std::string, std::string>>& headers) {
    if (!has_cookie && !take_start(code)) {
        status = 403;
        body = "This start address of Korvelin was already used (each one opens the page once). Start Korvelin "
               "again to get a new one; the running copy hands it over.\n";
        headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
        return;
    }
    status = 303;
    if (!has_cookie) headers.emplace_back("Set-Cookie", set_cookie());
    headers.emplace_back("Location", page_path());
    headers.emplace_back("Cache-Control", "no-store");
    headers.emplace_back("Referrer-Policy", "no-referrer");
}

namespace lb = sim::loopback;

std::vector<std::pair<std::string, std::string>> page_headers(std::string_view type) {
    return {
        {"Content-Type", std::string(type)},
        {"Content-Security-Policy", std::string(content_security_policy())},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        {"Cache-Control", "no-store"},
        {"Cross-Origin-Resource-Policy", "same-origin"},
    };
}

lb::Response page_response(std::string body, std::string_view type) {
    lb::Response r;
    r.headers = page_headers(type);
    r.body = std::move(body);
    return r;
}

lb::Response bare(int status, bool close = false) {
    lb::Response r;
    r.status = status;
    r.close = close;
    return r;
}

// The bridge script goes first into every HTML page, from our own origin, so the policy allows it.
std::string with_bridge(std::string html) {
    std::string tag = "<script src=\"/" + st().prefix + "/__frame/bridge.js\"></script>";
    auto lower = html;
    for (auto& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    auto head = lower.find("<head");
    if (head != std::string::npos) {
        auto end = html.find('>', head);
        if (end != std::string::npos) return html.insert(end + 1, tag);
    }
    return tag + html;
}

// True when an Accept-Encoding header takes Brotli.
bool takes_brotli(const std::string* accept) {
    if (!accept) return false;
    std::string_view v = *accept;
    while (!v.empty()) {
        auto comma = v.find(',');
        auto item = v.substr(0, comma);
        v = comma == std::string_view::npos ? std::string_view() : v.substr(comma + 1);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        auto semi = item.find(';');
        auto name = item.substr(0, semi);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        if (name != "br") continue;
        auto q = semi == std::string_view::npos ? std::string_view() : item.substr(semi + 1);
        auto eq = q.find("q=");
        if (eq == std::string_view::npos) return true;
        auto num = q.substr(eq + 2);
        return !(num.starts_with("0") && num.find_first_of("123456789") == std::string_view::npos);
    }
    return false;
}

// A page file: its Brotli bytes as they are built in when the browser takes them (HTML pages are
// decoded, to take the bridge), else decoded.
lb::Response serve_asset(const lb::Request& req) {
    auto& s = st();
    std::string_view rest = std::string_view(req.target).substr(1 + s.prefix.size());
    auto* a = find_asset(s.config.assets, rest);
    if (!a) return bare(404);
    bool html = a->mime.starts_with("text/html");
    if (!html && takes_brotli(req.header("Accept-Encoding")) && a->packed > 0) {
        auto r = page_response(std::string(reinterpret_cast<const char*>(a->data), a->packed), a->mime);
        r.headers.emplace_back("Content-Encoding", "br");
        r.headers.emplace_back("Vary", "Accept-Encoding");
        return r;
    }
    auto bytes = decode(*a);
    if (!bytes) return bare(404);
    if (html) *bytes = with_bridge(std::move(*bytes));
    auto r = page_response(std::move(*bytes), a->mime);
    r.headers.emplace_back("Vary", "Accept-Encoding");
    return r;
}

Reply window_op(std::string_view op) {
    if (op == "close") {
        post([] {
            auto& s = st();
            std::lock_guard l(s.qmu);
            s.quit = true;
        });
        return json(nullptr);
    }
    if (op == "minimize") {
        std::lock_guard l(st().mu);
        st().minimised = true;
        st().focused = false;
        return json(nullptr);
    }
    if (op == "toggle_maximize" || op == "start_drag") return json(nullptr);  // the browser owns its window
    return std::unexpected(not_found(std::string("frame:") + std::string(op)));
}

// A command: answered when the program responds, from whichever thread does; no worker waits for it.
void serve_ipc(const lb::Request& req, const lb::Reply& reply) {
    auto in = codec::decode_request(req.body);
    if (!in) {
        reply(bare(400));
        return;
    }
    auto once = std::make_shared<std::atomic<bool>>(false);
    auto id = in->id;
    auto respond = [reply, once, id](Reply r) {
        if (!once->exchange(true)) reply(page_response(codec::encode_reply(id, r), "application/json"));
    };
    if (in->name.starts_with("frame:")) {
        respond(window_op(std::string_view(in->name).substr(6)));
        return;
    }
    auto call = std::make_shared<Request>(Request{std::move(in->name), std::move(in->args), in->args_too_deep, respond});
    post([call] {
        auto& hooks = st().hooks;
        if (!hooks.invoke || !hooks.invoke(*call)) call->respond(std::unexpected(not_found(call->name)));
    });
}

lb::Response events_answer(std::uint64_t after) {
    auto& s = st();
    json out;
    out["next"] = s.seq;
    out["events"] = json::array();
    for (auto& e : s.events)
        if (e.seq > after)
            if (auto v = os::json::read(e.text)) out["events"].push_back(std::move(*v));
    return page_response(out.dump(), "application/json");
}

// The page's event channel: without `after` the current position at once; with it, a wait parked in
// the loop until an event past it comes, for at most 20 s.
lb::Route serve_events(const lb::Request& req) {
    auto& s = st();
    auto text = req.param("after");
    if (!text) {
        std::lock_guard l(s.emu);
        return events_answer(s.seq);
    }
    std::uint64_t after = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), after);
    if (text->empty() || ec != std::errc() || end != text->data() + text->size()) return bare(400);
    return lb::Wait{lb::Clock::now() + std::chrono::seconds(20), [after](bool last) -> std::optional<lb::Response> {
                        auto& s = st();
                        std::lock_guard l(s.emu);
                        if (s.seq <= after && !last) return std::nullopt;
                        return events_answer(after);
                    }};
}

void launch_browser(const std::string& url, bool first);

lb::Response serve_handover(const lb::Request& req) {
    std::vector<std::string> args;
    std::string cwd;
    if (!codec::decode_handover(req.body, args, cwd)) return bare(400);
    post([args = std::move(args), cwd = std::move(cwd)]() mutable {
        if (st().on_second) st().on_second(std::move(args), std::move(cwd));
    });
    // the later start proved it can read our lock file: a fresh start address for its user, opened in
    // the browser when a window of ours is open
    auto address = mint_start();
    if (st().browser) launch_browser(address, false);
    lb::Response r;
    r.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
    r.body = std::move(address);
    return r;
}

// On the loop thread, from the head alone: refusals, the start address and event waits are answered
// there; the rest goes to a worker.
lb::Route screen(const lb::Request& req) {
    auto& s = st();
    auto* host = req.header("Host");
    auto* origin_header = req.header("Origin");
    std::string cookie = req.joined("Cookie", ";");
    auto g = gate(req.method, req.path, host ? *host : std::string(), origin_header,
                  req.header("Cookie") ? &cookie : nullptr);
    if (g == Gate::refuse) return bare(403, true);
    if (g == Gate::handover) return lb::Work{};
    auto rest = std::string_view(req.path).substr(1 + s.prefix.size() + 1);
    if (g == Gate::start) {
        lb::Response r;
        serve_start(rest.substr(std::string_view("__frame/start/").size()), cookie_ok(cookie), r.status, r.body,
                    r.headers);
        return r;
    }
    if (rest == "__frame/ipc") {
        if (req.method != "POST") return bare(405);
        if (!origin_header) return bare(403, true);  // only our own page's fetch may call
        return lb::Work{};
    }
    if (req.method != "GET") return bare(405);
    if (rest == "__frame/events") return serve_events(req);
    return lb::Work{};
}

void serve(lb::Request& req, lb::Reply reply) {
    auto& s = st();
    if (req.method == "POST" && !req.path.starts_with("/" + s.prefix + "/")) return reply(serve_handover(req));
    auto rest = std::string_view(req.path).substr(1 + s.prefix.size() + 1);
    if (rest == "__frame/ipc") return serve_ipc(req, reply);
    if (rest == "__frame/bridge.js") return reply(page_response(std::string(bridge_script()), "text/javascript; charset=utf-8"));
    reply(serve_asset(req));
}

bool write_lock(int fd, const std::string& text) {
    if (::ftruncate(fd, 0) != 0) return false;
    return ::pwrite(fd, text.data(), text.size(), 0) == ssize_t(text.size());
}

// A later start: find the running one through the lock file and hand it this start's arguments.
void hand_over(const std::filesystem::path& lock, const std::vector<std::string>& args) {
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec).string();
    auto body = codec::encode_handover(args, cwd);
    for (int tries = 0; tries < 100; ++tries) {  // the first may still be starting its server
        auto text = [&]() -> std::string {
            int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) return {};
            std::string t(4096, '\0');
            auto n = ::pread(fd, t.data(), t.size(), 0);
            ::close(fd);
            t.resize(n > 0 ? std::size_t(n) : 0);
            return t;
        }();
        auto j = os::json::read(text).value_or(json());
        if (j.is_object() && j.contains("port") && j["port"].is_number_unsigned() && j.contains("token") &&
            j["token"].is_string()) {
            httplib::Client cli("127.0.0.1", j["port"].get<int>());
            cli.set_connection_timeout(2);
            cli.set_read_timeout(5);
            auto r = cli.Post(("/" + j["token"].get<std::string>() + "/__frame/handover").c_str(), body, "application/json");
            if (r && (r->status == 200 || r->status == 204)) {
                if (r->body.empty())
                    std::printf("Korvelin is already running; it was asked to come to the front.\n");
                else
                    std::printf("Korvelin is already running at %s\n(this start was handed over to it)\n",
                                r->body.c_str());
                return;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::printf("Korvelin is already running, but it did not answer; if its window is gone, end it and start again.\n");
}

std::optional<std::filesystem::path> on_path(const std::string& name) {
    auto path = os::env("PATH");
    if (!path) return std::nullopt;
    std::string_view p = *path;
    while (!p.empty()) {
        auto colon = p.find(':');
        auto dir = p.substr(0, colon);
        if (!dir.empty()) {
            auto f = std::filesystem::path(std::string(dir)) / name;
            if (::access(f.c_str(), X_OK) == 0) return f;
        }
        if (colon == std::string_view::npos) break;
        p.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

// Chromium's app mode is the closest a browser comes to the program's own window; it gets a profile
// of its own in the data folder, so that closing it ends the program. A later start's address goes to
// the same profile: that Chromium hands it to the running one, which opens a window, and ends.
void launch_browser(const std::string& url, bool first) {
    auto& s = st();
    auto chromium = on_path("chromium");
    if (!chromium) return;
    std::vector<std::string> argv = {
        chromium->string(),
        "--app=" + url,
        "--user-data-dir=" + (s.config.data_dir / "browser").string(),
        "--window-size=" + std::to_string(s.config.width) + "," + std::to_string(s.config.height),
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
    };
    if (::geteuid() == 0) {
        // Chromium refuses to start as root without its sandbox switched off, and then lays a warning bar
        // about the switch across the window; the test-type switch keeps that bar away. The window shows
        // only our own page on the loopback address.
        argv.push_back("--no-sandbox");
        argv.push_back("--test-type");
    }
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, cargv[0], &fa, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return;
    if (!first) {  // hands over to the browser already running and ends
        std::thread([pid] {
            int status = 0;
            ::waitpid(pid, &status, 0);
        }).detach();
        return;
    }
    s.browser = pid;
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
        st().browser = 0;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {  // no window could be opened (no display...)
            bool display = os::env("DISPLAY") || os::env("WAYLAND_DISPLAY");
            std::printf("Chromium could not open a window (%s). Open the address above in a browser on this "
                        "machine; press Ctrl+C to stop Korvelin.\n",
                        display ? "it ended with an error" : "there is no display: DISPLAY and WAYLAND_DISPLAY are not set");
            std::fflush(stdout);
            return;
        }
        post([] {
            std::lock_guard l(st().qmu);
            st().quit = true;
        });
    }).detach();
}

// The first start address is printed and given to the browser; it opens the page once.
void open_browser() {
    auto address = mint_start();
    std::printf("Korvelin is running at %s\n", address.c_str());
    bool want = !os::env("KORVELIN_NO_BROWSER");
    bool chromium = want && on_path("chromium");
    if (!want)
        std::printf("Press Ctrl+C to stop it.\n");
    else if (!chromium)
        std::printf("No window was opened: Chromium is not installed (apt-get install chromium). Open the address "
                    "above in a browser on this machine (it opens the page once); press Ctrl+C to stop Korvelin.\n");
    else
        std::printf("Close its window or press Ctrl+C here to stop it.\n");
    std::fflush(stdout);
    if (chromium) launch_browser(address, true);
}

}  // namespace

bool Window::set_title(const std::string& title) const {
    std::lock_guard l(st().mu);
    st().title = title;
    return true;
}

std::optional<std::string> Window::title() const {
    std::lock_guard l(st().mu);
    return st().title;
}

bool Window::set_icon(std::span<const std::uint8_t> rgba, std::size_t width, std::size_t height) const {
    // the browser shows the page's own icon; the picture only has to be a whole one
    return width > 0 && height > 0 && rgba.size() == width * height * 4;
}

std::optional<bool> Window::is_visible() const {
    std::lock_guard l(st().mu);
    return st().visible;
}

std::optional<Rect> Window::outer_rect() const {
    auto& c = st().config;
    return Rect{0, 0, std::uint32_t(c.width), std::uint32_t(c.height)};
}

bool Window::show() const {
    std::lock_guard l(st().mu);
    st().visible = true;
    return true;
}

bool Window::unminimise() const {
    std::lock_guard l(st().mu);
    st().minimised = false;
    return true;
}

bool Window::focus() const {
    std::lock_guard l(st().mu);
    st().focused = true;
    return true;
}

std::optional<Window> window(std::string_view label) {
    std::lock_guard l(st().mu);
    if (!st().built || label != "main") return std::nullopt;
    return Window{};
}

bool emit(std::string_view name, const json& payload) {
    auto& s = st();
    {
        std::lock_guard l(s.emu);
        s.events.push_back({++s.seq, codec::encode_event(name, payload)});
        while (s.events.size() > 64) s.events.pop_front();
    }
    if (auto* server = s.server.load()) server->wake();
    return true;
}

void single_instance(const std::filesystem::path& dir, const std::string& id, const std::vector<std::string>& args,
                     std::function<void(std::vector<std::string>, std::string)> on_second) {
    auto& s = st();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    auto lock = dir / (id + ".lock");
    int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;  // no lock to be had: run on alone rather than not at all
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        hand_over(lock, args);
        std::fflush(nullptr);
        std::_Exit(0);
    }
    s.lock_fd = fd;
    s.on_second = std::move(on_second);
    (void)write_lock(fd, "");
}

Result<void> build(const Config& config, Hooks hooks) {
    auto& s = st();
    s.config = config;
    s.hooks = std::move(hooks);
    s.token = random_token();
    s.prefix = random_token();
    s.handover = random_token();
    s.title = config.title;

    lb::Limits limits;  // the defaults: 3 s a head, 16 MB a body, 64 pending connections, 8 workers
    limits.same_user = true;  // another user's process cannot even send a head
    auto server = lb::Server::start({.screen = screen, .serve = serve}, limits);
    if (!server) return std::unexpected(Error{10048, server.error()});
    s.port = (*server)->port();
    s.server = server->release();  // lives until the process ends

    if (s.lock_fd >= 0) {
        json lock;
        lock["pid"] = std::uint64_t(::getpid());
        lock["port"] = s.port;
        lock["token"] = s.handover;
        (void)write_lock(s.lock_fd, lock.dump());
    }
    {
        std::lock_guard l(s.mu);
        s.built = true;
    }
    if (s.hooks.setup) s.hooks.setup();
    open_browser();
    return {};
}

int run() {
    auto& s = st();
    while (true) {
        std::function<void()> task;
        {
            std::unique_lock l(s.qmu);
            s.qcv.wait(l, [&] { return s.quit || !s.tasks.empty(); });
            if (s.quit) return s.code;
            task = std::move(s.tasks.front());
            s.tasks.pop_front();
        }
        task();
    }
}

void exit(int code) {
    auto& s = st();
    if (pid_t b = s.browser) ::kill(b, SIGTERM);
    std::fflush(nullptr);
    std::_Exit(code);
}

bool runtime_installed() { return true; }

void set_dpi_awareness() {}

void message_box(const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    sim::write([&](sim::Machine& m) { m.shell.boxes.push_back({caption, text}); });
}

Claim claim_mutex(const std::string& name) {
    // the simulated PC's named mutexes: lock files below its drive, held until the process ends
    std::string file;
    for (char c : name) file += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    auto dir = sim::drive_path("mutexes");
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    int fd = ::open((dir / file).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return Claim::failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return Claim::taken;
    }
    return Claim::claimed;  // the descriptor stays open for the life of the process
}

}  // namespace os::frame
