// The agent's decisions, kept free of clocks, threads and the system so that they can be tested tick by
// tick.
#include "app/src/games/catalogue.h"
#include "app/src/korv_mode/agent.h"

namespace korv_mode {

bool wanted(const boost::Korv& k) { return k.auto_ || hotkey(k.hotkey); }

AgentState agent_start(const boost::Korv& k, std::uint64_t now) { return {"", k.on && k.by_agent, now}; }

Seen seen(const os::Result<std::vector<os::proc::Process>>& snapshot) {
    if (!snapshot) return Seen::failed;
    for (auto& p : *snapshot)
        if (games::find_by_exe(p.exe)) return Seen::game;
    return Seen::none;
}

Actions decide(AgentState& st, const boost::Korv& k, Event ev, Seen seen, std::uint64_t now) {
    Actions a;
    if (ev == Event::hotkey) {
        a.switch_to = !k.on;
        a.source = Source::hotkey;
        a.sound = k.on ? "DeviceDisconnect" : "DeviceConnect";
        return a;
    }
    if (!wanted(k)) {
        a.end = true;
        return a;
    }
    if (k.hotkey != st.registered) {
        a.unregister = !st.registered.empty();
        st.registered = k.hotkey;
        a.register_key = hotkey(k.hotkey);  // "" registers nothing; a failure is not retried
    }
    // a snapshot that failed says nothing about games: neither a start nor the end of one
    if (seen == Seen::failed) return a;
    if (seen == Seen::game) {
        if (!st.game_active && k.auto_ && !k.on) a.switch_to = true;
        st.last_seen = now;
        st.game_active = true;
        return a;
    }
    if (st.game_active) {
        std::uint64_t quiet = now > st.last_seen ? now - st.last_seen : 0;
        if (quiet >= QUIET_MS) {
            if (k.on && k.by_agent) a.switch_to = false;
            st.game_active = false;
        }
    }
    return a;
}

}  // namespace korv_mode
