/*
 * Turns the picked boosts on and off as one change and keeps the record needed to undo it. Both
 * directions hold the journal lock, save an in-progress mark, call the boost engine, then reload
 * the journal and save the final record. Automatic mode and the hotkey live in the same journal,
 * and auto_state joins them with what the agent wrote to agent.json. The start value and the agent
 * launch both take their program path from exe_path.
 */
#include "app/src/korv_mode/korv_mode.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "app/src/boost/catalogue.h"
#include "app/src/boost/edit.h"
#include "app/src/companion/control.h"
#include "lib/config/config.h"
#include "lib/config/store.h"
#include "platform/os/env.h"
#include "platform/os/json.h"
#include "platform/os/mutex.h"
#include "platform/os/paths.h"
#include "platform/os/process.h"

namespace korv_mode {

namespace {

// The ids are what the journal and agent.json store, so renaming one makes a saved hotkey unknown.
constexpr Hotkey table[] = {
    {"ctrl+alt+a", "Ctrl+Alt+A", 0x0001 | 0x0002, 0x41},
    {"ctrl+alt+p", "Ctrl+Alt+P", 0x0001 | 0x0002, 0x50},
    {"ctrl+shift+f11", "Ctrl+Shift+F11", 0x0002 | 0x0004, 0x7A},
};

constexpr std::size_t max_picks = 16;
constexpr auto settle = std::chrono::milliseconds(600);

bool contains(const std::vector<std::string>& list, std::string_view id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

struct Program {
    std::mutex mu;
    std::optional<std::filesystem::path> exe;
};

// Never freed, so a thread still running while the process exits can use the mutex and the path.
Program& program() {
    static Program* p = new Program;
    return *p;
}

boost::Outcome switch_on(Source source) {
    std::vector<std::string> chosen;
    boost::BoostResult result;
    {
        // one load-change-save sequence: nobody else's journal save lands between the apply and the record
        boost::JournalLock lock;
        // Stays unchanged to the end: it tells which boosts were on beforehand and what `did` held
        // then.
        auto before = boost::load_for_change(lock);
        chosen = picks(before);
        auto ids = apply_filter(chosen, before, source);
        // written ahead: `did` names every boost this switching-on may turn on before the first is, so
        // that switching off after a kill puts back whatever it had turned on
        auto ahead = before;
        for (auto& id : ids)
            if (!contains(ahead.korv.did, id)) ahead.korv.did.push_back(id);
        ahead.korv.in_progress = core::ahead::mark(source == Source::automatic ? "auto on" : "on");
        if (auto e = boost::save(ahead); !e) return std::unexpected(e.error());
        auto applied = boost::apply_ids(ids, {}, std::nullopt);
        // Loaded afresh because the engine journals its own changes; saving the earlier copy would
        // wipe them out.
        auto s = boost::load();
        // what this switching-on turned on: the engine's list, or after a failure whatever it had
        // already journaled, so that switching off puts that back too
        std::vector<std::string> added;
        if (applied) {
            added = applied->did;
        } else {
            for (auto& id : ids)
                if (s.boosts.count(id) && !before.boosts.count(id)) added.push_back(id);
        }
        // the list as it was before the write-ahead, then what this switching-on turned on, in its order
        auto& did = s.korv.did;
        did = before.korv.did;
        // A boost no longer on needs no undoing. With did {power, gamemode}, gamemode since turned
        // off and gamebar just added, the list ends as {power, gamebar}.
        std::erase_if(did, [&](const std::string& id) { return !s.boosts.count(id); });
        for (auto& id : added)
            if (!contains(did, id)) did.push_back(id);
        // After a failure `on` and `by_agent` keep their loaded values, yet the new `did` is still
        // saved.
        if (applied) {
            s.korv.on = true;
            s.korv.by_agent = source == Source::automatic;
        }
        s.korv.in_progress.reset();
        // When both the apply and this save failed, the apply's error is the one reported, as it
        // came first.
        if (auto saved = boost::save(s); !saved) return std::unexpected(applied ? saved.error() : applied.error());
        if (!applied) return std::unexpected(applied.error());
        result = *applied;
    }
    // Runs after the journal lock is released. It looks in `chosen` because apply_filter has
    // dropped "narvo" from `ids`.
    if (contains(chosen, "narvo")) (void)companion::launch_narvo(false);  // Korv Mode works without it
    return result;
}

boost::Outcome switch_off() {
    boost::JournalLock lock;
    auto s = boost::load_for_change(lock);
    // written ahead, so that a kill during the reverts still leaves Korv Mode off
    s.korv.in_progress = core::ahead::mark("off");
    if (auto e = boost::save(s); !e) return std::unexpected(e.error());
    auto reverted = boost::revert(s.korv.did);
    // Done whatever the picks say now, since they may have changed after the switching-on.
    companion::close_narvo();
    auto after = boost::load();
    after.korv.on = false;
    after.korv.by_agent = false;
    after.korv.in_progress.reset();
    // what could not be put back stays recorded for the next switching-off
    std::erase_if(after.korv.did, [&](const std::string& id) { return !after.boosts.count(id); });
    if (auto saved = boost::save(after); !saved) return std::unexpected(saved.error());
    // Whatever the reverts came to, Korv Mode is saved as off by now; a failed save is reported
    // instead of their outcome.
    return reverted;
}

}  // namespace

std::span<const Hotkey> hotkeys() { return table; }

// The pointer leads into the constant table, so it stays valid for the whole run. "" gives null,
// which set_auto relies on.
const Hotkey* hotkey(std::string_view id) {
    for (auto& h : table)
        if (h.id == id) return &h;
    return nullptr;
}

std::expected<void, std::string> check_hotkey(std::string_view id) {
    if (id.empty() || hotkey(id)) return {};
    return std::unexpected(std::string(UNKNOWN_HOTKEY));
}

std::vector<std::string> picks(const boost::Store& s) {
    if (s.korv.picked) return s.korv.pick;
    return {"narvo", "power", "gamemode", "gamebar", "background"};
}

// Keeps the order of the picks. With picks {narvo, power, gamemode} and power already on, only
// gamemode can remain. Ids the catalogue does not know are passed over without an error.
std::vector<std::string> apply_filter(const std::vector<std::string>& picks, const boost::Store& s, Source source) {
    std::vector<std::string> out;
    for (auto& id : picks) {
        if (id == "narvo" || s.boosts.count(id)) continue;
        auto* b = boost::find(id);
        if (!b) continue;
        if (b->admin && source != Source::page) continue;
        out.push_back(id);
    }
    return out;
}

boost::Outcome switch_to(bool on, Source source) { return on ? switch_on(source) : switch_off(); }

// Only the list changes: boosts already on stay on, and the new picks count from the next
// switching-on.
std::expected<void, std::string> set_picks(const std::vector<std::string>& pick) {
    std::vector<std::string> kept;
    for (auto& id : pick) {
        // Counts kept ids only, so refused ones use up no place; whatever follows the sixteenth is
        // dropped silently.
        if (kept.size() == max_picks) break;
        auto* b = boost::find(id);
        if (id == "narvo" || (b && b->korv)) kept.push_back(id);
    }
    boost::JournalLock lock;
    auto s = boost::load();
    s.korv.pick = std::move(kept);
    s.korv.picked = true;
    return boost::save(s);
}

KorvAuto auto_state() {
    auto s = boost::load();
    auto file = read_agent_file();
    KorvAuto a;
    a.auto_ = s.korv.auto_;
    a.hotkey = s.korv.hotkey;
    a.running = agent_running();
    // agent.json can outlast its agent or name an earlier hotkey, so its `ok` counts only while an
    // agent runs and the hotkeys match. Otherwise, and with no hotkey chosen, hotkey_ok stays
    // empty.
    if (file && a.running && file->hotkey == s.korv.hotkey && hotkey(s.korv.hotkey)) a.hotkey_ok = file->ok;
    for (auto& id : picks(s))
        if (auto* b = boost::find(id); b && b->admin) a.skipped.emplace_back(b->name);
    return a;
}

// The hotkey is checked first, so an unknown one changes nothing. A later failure, in the start
// value or the agent's launch, leaves the new settings saved.
std::expected<KorvAuto, std::string> set_auto(bool auto_, const std::string& key) {
    if (auto ok = check_hotkey(key); !ok) return std::unexpected(ok.error());
    {
        boost::JournalLock lock;
        auto s = boost::load();
        s.korv.auto_ = auto_;
        s.korv.hotkey = key;
        if (auto saved = boost::save(s); !saved) return std::unexpected(saved.error());
    }
    // A hotkey alone also needs the agent: false with "ctrl+alt+p" takes this branch, false with
    // "" deletes the start value.
    if (auto_ || hotkey(key)) {
        if (auto done = autostart(true); !done) return std::unexpected(done.error());
        if (!agent_running()) {
            auto exe = exe_path();
            if (!exe) return std::unexpected(exe.error());
            if (auto r = os::proc::start({*exe, {"--agent"}, "open", false}); !r) return std::unexpected(r.error().text());
        }
    } else if (auto done = autostart(false); !done) {
        // a running agent is not told: it ends at its next tick
        return std::unexpected(done.error());
    }
    // Every successful call waits these 600 ms, even when no agent was started, and the journal
    // lock is already released.
    std::this_thread::sleep_for(settle);
    return auto_state();
}

json auto_state_value(const KorvAuto& a) {
    json keys = json::array();
    for (auto& h : table) {
        json k = json::object();
        k["id"] = h.id;
        k["name"] = h.label;
        keys.push_back(std::move(k));
    }
    json j = json::object();
    j["auto"] = a.auto_;
    j["hotkey"] = a.hotkey;
    j["keys"] = std::move(keys);
    j["running"] = a.running;
    // null means no usable report, which differs from false, a registration that failed.
    j["hotkey_ok"] = a.hotkey_ok ? json(*a.hotkey_ok) : json(nullptr);
    j["skipped"] = a.skipped;
    return j;
}

std::string auto_state_json(const KorvAuto& a) { return store::compact(auto_state_value(a)); }

std::string start_command(const std::filesystem::path& exe) { return "\"" + os::utf8_of(exe) + "\" --agent"; }

// An empty `val` deletes the value, so switching off needs no program path. If the path is
// unknown, switching on fails before anything is written.
std::expected<void, std::string> autostart(bool on) {
    std::optional<boost::Val> val;
    if (on) {
        auto exe = exe_path();
        if (!exe) return std::unexpected(exe.error());
        val = boost::Val::S(start_command(*exe));
    }
    return boost::write_val(boost::hkcu(std::string(RUN_KEY), std::string(RUN_VALUE), val));
}

// A path given to set_program is returned as it is, without the absolute-path check below.
std::expected<std::filesystem::path, std::string> exe_path() {
    {
        std::lock_guard lock(program().mu);
        if (program().exe) return *program().exe;
    }
    auto p = os::exe_path();
    // the seam falls back to a bare name when the system cannot tell
    if (!p.is_absolute()) return std::unexpected(os::error(os::FILE_NOT_FOUND).text());
    return p;
}

void set_program(std::optional<std::filesystem::path> exe) {
    std::lock_guard lock(program().mu);
    program().exe = std::move(exe);
}

// Judged by the named mutex alone, so a freshly started agent counts only once that mutex exists.
bool agent_running() { return os::mutex_exists(AGENT_MUTEX); }

std::uint64_t unix_ms(std::uint64_t filetime) {
    constexpr std::uint64_t epoch = 116444736000000000ull;
    if (filetime < epoch) return 0;
    auto t = filetime - epoch;
    // Whole seconds and the rest are converted apart: 15000000 counts past the epoch give 1 * 1000
    // + 5000000 / 10000 = 1500 ms.
    return t / 10000000ull * 1000ull + t % 10000000ull / 10000ull;
}

std::uint64_t now_ms() {
    auto t = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                 .count();
    return t < 0 ? 0 : std::uint64_t(t);
}

std::filesystem::path agent_json() { return config::dir() / "agent.json"; }

std::string agent_file_text(const AgentFile& f) {
    json j = json::object();
    j["hotkey"] = f.hotkey;
    j["ok"] = f.ok;
    return store::compact(j);
}

// One value of the wrong type rejects the whole text: {"ok": 1} gives nothing, while {"hotkey":
// "ctrl+alt+a"} gives that hotkey with `ok` false.
std::optional<AgentFile> parse_agent_file(std::string_view text) {
    auto j = os::json::read(text, {.may_repeat = os::json::any_repeat});
    if (!j || !j->is_object()) return std::nullopt;
    AgentFile f;
    if (auto it = j->find("hotkey"); it != j->end()) {
        if (!it->is_string()) return std::nullopt;
        f.hotkey = it->get<std::string>();
    }
    if (auto it = j->find("ok"); it != j->end()) {
        if (!it->is_boolean()) return std::nullopt;
        f.ok = it->get<bool>();
    }
    return f;
}

std::optional<AgentFile> read_agent_file() {
    auto text = store::read(agent_json());
    if (!text) return std::nullopt;
    return parse_agent_file(*text);
}

bool write_agent_file(const AgentFile& f) {
    return store::save(config::dir(), "agent.json", agent_file_text(f)).has_value();
}

}  // namespace korv_mode
