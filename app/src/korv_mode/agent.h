// The Korv Mode agent (Korvelin.exe --agent): one instance per session, a tick every 2 seconds that
// rereads the journal, switches Korv Mode on when a catalogue game starts and off again 30 seconds after
// the last one was seen (only when it switched it on itself), and toggles it on the chosen hotkey. It
// ends once the journal has neither automatic mode nor a hotkey.
//
// What the agent does is decided by decide(), a pure function of its state, the journal, what the
// process snapshot showed, a monotonic clock and the event; run_agent() only carries the actions out.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/boost/journal.h"
#include "app/src/korv_mode/korv_mode.h"
#include "platform/os/process.h"

namespace korv_mode {

inline constexpr auto TICK = std::chrono::milliseconds(2000);
// How long no game may be seen before the agent switches off what it switched on.
inline constexpr std::uint64_t QUIET_MS = 30000;
inline constexpr std::uint32_t HOTKEY_ID = 1;

// The agent's memory between events.
struct AgentState {
    std::string registered;    // the hotkey text last registered ("" none), failed or not
    bool game_active = false;  // a game was seen and its 30 seconds have not run out
    std::uint64_t last_seen = 0;  // monotonic milliseconds of the last tick that saw a game
    bool operator==(const AgentState&) const = default;
};

// Whether the journal still wants an agent: automatic mode, or one of the three hotkeys.
bool wanted(const boost::Korv& k);
// At start a Korv Mode the agent had switched on counts as a game seen just now.
AgentState agent_start(const boost::Korv& k, std::uint64_t now);

// What one process snapshot showed.
enum class Seen { failed, none, game };
Seen seen(const os::Result<std::vector<os::proc::Process>>& snapshot);

enum class Event { tick, hotkey };

struct Actions {
    bool end = false;                    // leave the loop (nothing else is done)
    bool unregister = false;             // unregister the hotkey registered until now
    const Hotkey* register_key = nullptr;  // register this one and report it in agent.json
    std::optional<bool> switch_to;       // switch Korv Mode on or off...
    Source source = Source::automatic;   // ...as this source
    std::string_view sound;              // after a successful hotkey switch, unless sounds are off
    bool operator==(const Actions&) const = default;
};

// One event. `seen` matters for ticks only; `now` is monotonic milliseconds.
Actions decide(AgentState& st, const boost::Korv& k, Event ev, Seen seen, std::uint64_t now);

// The agent with its real tick (main's --agent); returns when it ends.
void agent();
// The same with another tick length (tests).
void run_agent(std::chrono::milliseconds tick);

}  // namespace korv_mode
