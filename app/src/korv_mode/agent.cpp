// The agent's loop: one thread, one message queue (the timer and the hotkey), the decisions of
// agent_logic.cpp carried out against the system.
#include "app/src/korv_mode/agent.h"
#include "app/src/boost/engine.h"
#include "app/src/core/prefs.h"
#include "lib/config/config.h"
#include "lib/config/store.h"
#include "platform/os/hotkey.h"
#include "platform/os/mutex.h"
#include "platform/os/sound.h"

namespace korv_mode {

namespace {

// The quiet spell is measured on a clock that a change of the system time does not move.
std::uint64_t monotonic_ms() {
    return std::uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count());
}

void carry_out(const Actions& a, os::hotkey::Queue& queue) {
    if (a.unregister) queue.remove(HOTKEY_ID);
    if (a.register_key) {
        auto r = queue.add(HOTKEY_ID, a.register_key->modifiers | os::hotkey::mod_norepeat, a.register_key->vk);
        (void)write_agent_file({std::string(a.register_key->id), r.has_value()});  // the page copes without it
    }
    if (a.switch_to) {
        // failures change nothing here: the next tick sees the journal as it is
        auto r = switch_to(*a.switch_to, a.source);
        if (r && !a.sound.empty() && !core::load_prefs().mute) (void)os::sound::play_alias(a.sound);
    }
}

}  // namespace

void run_agent(std::chrono::milliseconds tick) {
    auto mutex = os::NamedMutex::create(AGENT_MUTEX);
    if (!mutex) return;  // another agent runs (or the name cannot be had)
    // what a stopped process left: temporaries of its saves, changes still marked in progress
    (void)store::sweep_temporaries(config::dir());
    boost::settle_journal();
    auto start = boost::load();
    if (!wanted(start.korv)) {
        (void)autostart(false);
        return;
    }
    AgentState st = agent_start(start.korv, monotonic_ms());
    os::hotkey::Queue queue(tick);
    if (!queue.ok()) return;  // without a timer it would never notice that it is no longer wanted

    auto step = [&](Event ev) {
        auto journal = boost::load();
        Seen s = ev == Event::tick ? seen(os::proc::snapshot()) : Seen::none;
        auto a = decide(st, journal.korv, ev, s, monotonic_ms());
        if (a.end) return false;
        carry_out(a, queue);
        return true;
    };
    if (step(Event::tick)) {
        while (true) {
            auto ev = queue.wait();
            if (ev == os::hotkey::Event::ended) break;
            if (!step(ev == os::hotkey::Event::timer ? Event::tick : Event::hotkey)) break;
        }
    }
    if (!st.registered.empty()) queue.remove(HOTKEY_ID);
}

void agent() { run_agent(TICK); }

}  // namespace korv_mode
