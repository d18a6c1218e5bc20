#include "app/src/companion/control.h"

#include "lib/config/screens.h"
#include "platform/os/env.h"
#include "platform/os/mutex.h"
#include "platform/os/programs.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace companion {

namespace {
// When this process last started the companion (a stop right after waits for it to be there).
std::atomic<std::chrono::steady_clock::time_point> launched_at{};
}  // namespace

std::vector<std::string> narvo_args(bool preview) {
    if (preview) return {"--try", "8"};
    return {"--start"};
}

std::expected<void, std::string> launch_narvo_beside(const std::filesystem::path& program, bool preview) {
    if (!program.has_parent_path()) return std::unexpected(std::string(NARVO_MISSING));
    auto exe = program.parent_path() / std::string(NARVO_EXE);
    if (!os::proc::present(exe)) return std::unexpected(std::string(NARVO_MISSING));
    // the child inherits our environment (and so the data folder) and working folder
    launched_at = std::chrono::steady_clock::now();
    auto r = os::proc::start({exe, narvo_args(preview), "open", false});
    if (!r) return std::unexpected(r.error().text());
    return {};
}

namespace {
// Waits until the companion's window is there (or gone), at most `limit`.
void wait_running(bool want, std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (narvo_running() != want && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}
}  // namespace

void wait_for_narvo(std::chrono::milliseconds limit) { wait_running(true, limit); }

std::expected<void, std::string> launch_narvo(bool preview) { return launch_narvo_beside(os::exe_path(), preview); }

void close_narvo() {
    auto w = os::window::find(NARVO_CLASS);
    // A companion started a moment ago may not have its window yet (nor even its mutex): wait for it,
    // at most 3 s from its start, unless it has held its mutex and let it go again (it ended by itself).
    auto now = std::chrono::steady_clock::now();
    auto until = std::max(launched_at.load() + std::chrono::seconds(3),
                          os::mutex_exists(NARVO_MUTEX) ? now + std::chrono::seconds(3) : now);
    bool seen = false;
    while (!w && std::chrono::steady_clock::now() < until) {
        bool held = os::mutex_exists(NARVO_MUTEX);
        if (held) seen = true;
        else if (seen) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        w = os::window::find(NARVO_CLASS);
    }
    if (!w) return;
    (void)os::window::post(*w, os::window::msg_close, 0, 0);
    // its window goes at once on Windows; a companion that hangs is not waited for longer
    wait_running(false, std::chrono::seconds(1));
}

bool narvo_running() { return os::window::find(NARVO_CLASS).has_value(); }

bool reload_narvo() {
    auto w = os::window::find(NARVO_CLASS);
    if (!w) return false;
    (void)os::window::post(*w, MSG_RELOAD, 0, 0);  // the companion may be ending; nothing to do then
    return true;
}

nlohmann::ordered_json narvo_status() {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["on"] = narvo_running();
    auto screens = nlohmann::ordered_json::array();
    for (auto& s : win::screens::list()) {
        nlohmann::ordered_json e = nlohmann::ordered_json::object();
        e["name"] = s.name;
        e["rc"] = {s.x, s.y, s.w, s.h};
        e["main"] = s.primary;
        screens.push_back(std::move(e));
    }
    j["screens"] = std::move(screens);
    return j;
}

}  // namespace companion
