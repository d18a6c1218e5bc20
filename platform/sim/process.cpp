// Processes, the shell and windows of the simulated PC. Imitated Windows tools run in-process (tools.h);
// real executables (the program itself, started as agent or worker) run as real child processes.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "platform/os/process.h"
#include "platform/os/text.h"
#include "platform/sim/hotkey_owner.h"
#include "platform/sim/machine.h"
#include "platform/sim/tools.h"
#include "platform/sim/wnd.h"

extern char** environ;

namespace os::proc {

namespace {

void log_launch(const Launch& l) {
    sim::write([&](sim::Machine& m) {
        m.shell.launched.push_back({l.exe.string(), l.args, l.verb, l.hidden});
    });
}

bool declined(const Launch& l) {
    return l.verb == "runas" && sim::read([](const sim::Machine& m) { return m.shell.decline_elevation; });
}

Result<pid_t> spawn(const Launch& l) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(l.exe, ec) || ::access(l.exe.c_str(), X_OK) != 0)
        return std::unexpected(os::error(FILE_NOT_FOUND));
    std::vector<std::string> argv_s{l.exe.string()};
    argv_s.insert(argv_s.end(), l.args.begin(), l.args.end());
    std::vector<char*> argv;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (l.hidden) {
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    }
    int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return std::unexpected(os::error(FILE_NOT_FOUND));
    return pid;
}

}  // namespace

Result<std::vector<Process>> snapshot() {
    return sim::read([](const sim::Machine& m) -> Result<std::vector<Process>> {
        if (m.processes.snapshot_fails) return std::unexpected(os::error(ACCESS_DENIED));
        std::vector<Process> out;
        for (auto& p : m.processes.list) out.push_back({p.pid, p.parent, p.exe});
        return out;
    });
}

std::optional<std::filesystem::path> image_path(std::uint32_t pid) {
    return sim::read([&](const sim::Machine& m) -> std::optional<std::filesystem::path> {
        for (auto& p : m.processes.list)
            if (p.pid == pid && !p.path.empty()) return std::filesystem::path(p.path);
        return std::nullopt;
    });
}

Result<void> start(const Launch& l) {
    log_launch(l);
    if (declined(l)) return std::unexpected(os::error(CANCELLED));
    if (auto tool = sim::find_tool(l.exe.filename().string())) {
        (*tool)(l);
        return {};
    }
    auto pid = spawn(l);
    if (!pid) return std::unexpected(pid.error());
    // nobody waits for it: reap it in the background so it leaves no zombie
    std::thread([p = *pid] { ::waitpid(p, nullptr, 0); }).detach();
    return {};
}

Result<Exit> run(const Launch& l, std::chrono::milliseconds timeout, bool end_on_timeout) {
    log_launch(l);
    if (declined(l)) return std::unexpected(os::error(CANCELLED));
    if (auto tool = sim::find_tool(l.exe.filename().string())) return Exit{true, (*tool)(l)};
    auto pid = spawn(l);
    if (!pid) return std::unexpected(pid.error());
    auto until = std::chrono::steady_clock::now() + timeout;
    while (true) {
        int status = 0;
        pid_t r = ::waitpid(*pid, &status, WNOHANG);
        if (r == *pid) {
            std::uint32_t code = WIFEXITED(status) ? std::uint32_t(WEXITSTATUS(status)) : 1u;
            return Exit{true, code};
        }
        if (std::chrono::steady_clock::now() >= until) {
            bool stopped = false;
            if (end_on_timeout) {
                stopped = ::kill(*pid, SIGKILL) == 0 && ::waitpid(*pid, nullptr, 0) == *pid;
                // Windows refusing to end it: the caller hears so (the child is still ended here, so that
                // no test leaves a process behind)
                if (sim::read([](const sim::Machine& m) { return m.shell.end_refused; })) stopped = false;
            } else {
                std::thread([p = *pid] { ::waitpid(p, nullptr, 0); }).detach();
            }
            return Exit{false, 0, stopped};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

Result<void> shell_open(std::string_view target, std::string_view verb, std::string_view params) {
    sim::write([&](sim::Machine& m) {
        m.shell.opened.push_back({std::string(target), std::string(verb), std::string(params)});
    });
    return {};
}

}  // namespace os::proc

namespace os::window {

namespace {
// A window made by a process of this host that has ended is gone with it.
bool gone(const sim::Window& w) { return w.live && !sim::process_alive(w.pid); }
}  // namespace

std::optional<Handle> find(std::optional<std::string_view> cls, std::optional<std::string_view> title) {
    return sim::read([&](const sim::Machine& m) -> std::optional<Handle> {
        for (auto& w : m.desktop.windows)
            if ((!cls || os::iequals_ascii(w.cls, *cls)) && (!title || w.title == *title) && !gone(w))
                return Handle(w.id);
        return std::nullopt;
    });
}

bool post(Handle h, std::uint32_t msg, std::uintptr_t wp, std::intptr_t lp) {
    // a window of this process gets it in its thread's queue; one of another process takes it from the
    // machine (the parameters do not travel)
    if (sim::wnd::post_local(h, msg, wp, lp)) return true;
    return sim::write([&](sim::Machine& m) {
        auto it = std::find_if(m.desktop.windows.begin(), m.desktop.windows.end(),
                               [&](const sim::Window& w) { return w.id == h && !gone(w); });
        if (it == m.desktop.windows.end()) return false;
        it->received.push_back(msg);
        if (msg == msg_close && it->close_on_wm_close) m.desktop.windows.erase(it);
        return true;
    });
}

void restore_and_focus(Handle h) {
    sim::write([&](sim::Machine& m) {
        for (auto& w : m.desktop.windows)
            if (w.id == h) w.visible = true;
    });
}

}  // namespace os::window
