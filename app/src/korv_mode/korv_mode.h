// Korv Mode: one switch over the boosts the user picked. Switched on it applies every pick that is not
// on yet (and starts the companion when it is picked); switched off it puts back what it turned on and
// closes the companion. Its state is the Korv record of the undo journal, shared with the background
// agent (agent.h), which switches it while a game runs or on a global hotkey.
#pragma once
#include <cstdint>
#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/boost/engine.h"
#include "app/src/boost/journal.h"

namespace korv_mode {

using json = nlohmann::ordered_json;

// The hotkeys the agent can listen for; modifiers are RegisterHotKey's bits.
struct Hotkey {
    std::string_view id;
    std::string_view label;
    std::uint32_t modifiers = 0;
    std::uint32_t vk = 0;
};

// "ctrl+alt+a", "ctrl+alt+p", "ctrl+shift+f11", in this order.
std::span<const Hotkey> hotkeys();
// The row with exactly that id (case-sensitive), or nothing.
const Hotkey* hotkey(std::string_view id);

inline constexpr std::string_view UNKNOWN_HOTKEY = "Unknown hotkey";
// "" and the three ids are fine; anything else is UNKNOWN_HOTKEY.
[[nodiscard]] std::expected<void, std::string> check_hotkey(std::string_view id);

// Who switches: the page, the agent's automatic mode, the agent's hotkey.
enum class Source { page = 0, automatic = 1, hotkey = 2 };

// The journal's picks once the user picked (even none), else "narvo", "power", "gamemode", "gamebar",
// "background".
std::vector<std::string> picks(const boost::Store& s);
// The picks a switching-on applies: boosts of the catalogue that are not on yet; machine-wide (admin)
// boosts only when the page switches, since the agent must not raise an elevation prompt mid-game.
std::vector<std::string> apply_filter(const std::vector<std::string>& picks, const boost::Store& s, Source source);

// Switches Korv Mode on or off ("switch" itself is a C++ keyword). The record of what Korv Mode turned on
// grows with every switching-on, so switching off puts back all of it.
[[nodiscard]] boost::Outcome switch_to(bool on, Source source);

// korv_set: keeps "narvo" and the ids of boosts that may be picked, at most 16, and saves them as the
// picks. The error is the journal's save error.
[[nodiscard]] std::expected<void, std::string> set_picks(const std::vector<std::string>& pick);

// What the page shows of automatic mode and the hotkey.
struct KorvAuto {
    bool auto_ = false;
    std::string hotkey;
    bool running = false;               // the agent runs
    std::optional<bool> hotkey_ok;      // the agent's registration of this very hotkey, when it reported one
    std::vector<std::string> skipped;   // names of picked machine-wide boosts the agent leaves out
    bool operator==(const KorvAuto&) const = default;
};

KorvAuto auto_state();
// Saves automatic mode and the hotkey, writes or deletes the sign-in start value, starts the agent when
// either is chosen and it does not run yet, and after a short wait (so the agent can report its hotkey)
// answers auto_state.
[[nodiscard]] std::expected<KorvAuto, std::string> set_auto(bool auto_, const std::string& hotkey);

// {"auto", "hotkey", "keys": [{"id", "name"}...], "running", "hotkey_ok", "skipped"}.
json auto_state_value(const KorvAuto& a);
std::string auto_state_json(const KorvAuto& a);

// The sign-in start value: HKCU\Software\Microsoft\Windows\CurrentVersion\Run, "Korvelin Korv Mode".
inline constexpr std::string_view RUN_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::string_view RUN_VALUE = "Korvelin Korv Mode";
// Its data: the program's path in double quotation marks (it may hold blanks), a blank, "--agent".
std::string start_command(const std::filesystem::path& exe);
// Writes (on) or deletes (off) the start value; the error is a sentence for the user.
[[nodiscard]] std::expected<void, std::string> autostart(bool on);

// The full path of the running program (or the one tests set); the system's text when it is unknown.
[[nodiscard]] std::expected<std::filesystem::path, std::string> exe_path();
// Tests: the program that stands for this one in the start value and when the agent is started.
void set_program(std::optional<std::filesystem::path> exe);

inline constexpr std::string_view AGENT_MUTEX = "Local\\KorvelinAgent";
bool agent_running();

// Unix time in milliseconds (0 before 1970), and the same from a FILETIME count (100 ns since 1601).
std::uint64_t now_ms();
std::uint64_t unix_ms(std::uint64_t filetime);

// agent.json in the data folder: the hotkey the agent registered and whether that worked.
struct AgentFile {
    std::string hotkey;
    bool ok = false;
    bool operator==(const AgentFile&) const = default;
};
std::filesystem::path agent_json();
// Compact {"hotkey", "ok"}.
std::string agent_file_text(const AgentFile& f);
// Missing keys read as "" and false, unknown keys are ignored; nothing for a missing or malformed file.
std::optional<AgentFile> parse_agent_file(std::string_view text);
std::optional<AgentFile> read_agent_file();
// Replaces the file atomically (a reader never sees half of it); failures are the caller's to ignore.
bool write_agent_file(const AgentFile& f);

}  // namespace korv_mode
