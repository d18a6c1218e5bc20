// The graphics module's whole access to the NVIDIA driver's settings store (the profiles the NVIDIA
// Control Panel edits): the driver entry point made once per process, settings sessions, profiles and
// the games' executables in them, 32-bit settings, and the driver's status codes told as sentences.
//
// Every driver function is asked from the entry point by its interface id at each use; nothing else is
// cached. Sessions are never shared between threads: each command or worker run opens its own and
// closes it (the Session object) on every path. Changes reach the store only through save_settings,
// which only the elevated worker calls.
#pragma once
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/games/catalogue.h"
#include "app/src/gpu/state.h"
#include "platform/os/nvapi_drs.h"

namespace gpu {

using Status = nvdrs::Status;
using Profile = nvdrs::Profile;  // valid only inside the session that gave it

// The process-wide driver entry point: made once (the system folder's nvapi64.dll, its
// nvapi_QueryInterface, NvAPI_Initialize answering 0) and kept for the life of the process; nullptr
// when any step failed, which is not tried again. Concurrent first callers wait for the one attempt.
using Entry = void* (*)(std::uint32_t id);
Entry nvapi();
// Tests only: the next nvapi() call tries again (the simulated PC may have gained or lost its driver).
void forget_nvapi();

// An open settings session with the driver's settings loaded; closed (NvAPI_DRS_DestroySession) when
// the object goes. Changes made through it reach the store only through save_settings.
class Session {
public:
    Session(Session&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
    Session& operator=(Session&& o) noexcept;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session();
    nvdrs::Session handle() const { return h_; }

private:
    friend std::optional<Session> session();
    explicit Session(nvdrs::Session h) : h_(h) {}
    void close();
    nvdrs::Session h_ = nullptr;
};

// A new session with the settings loaded; nothing when there is no driver or a call fails.
std::optional<Session> session();

// A name as handed to the driver: its UTF-16 form cut after 2047 units, then NUL units up to 2048.
using WideName = std::array<std::uint16_t, nvdrs::NAME_UNITS>;
WideName wide_name(std::string_view text);
// A driver name read up to its first NUL (at most all 2048 units), unpaired surrogates as U+FFFD.
std::string from_wide(const std::uint16_t* units);

// The profile the driver matches to the name, or nothing.
std::optional<Profile> find_profile(const Session& s, std::string_view name);
// As find_profile; absence is "NVIDIA's driver could not find the profile {name}."
[[nodiscard]] std::expected<Profile, std::string> profile(const Session& s, std::string_view name);
// NVIDIA's base profile (the one the boosts change), or nothing.
std::optional<Profile> base_profile(const Session& s);

struct Info {
    std::string name;
    bool predefined = false;  // one of NVIDIA's own profiles
};
std::optional<Info> profile_info(const Session& s, Profile p);

// A 32-bit setting as the profile sees it now.
struct Read {
    std::uint32_t value = 0;
    std::uint32_t location = 0;  // 0: the profile holds it; else inherited (global, base, driver default)
    bool predefined = false;     // the value is NVIDIA's predefined one for this profile
};
// Nothing when there is no driver, the call fails or the setting is not a 32-bit number.
std::optional<Read> get_setting(const Session& s, Profile p, std::uint32_t id);

// The driver's status of each call; -3 (no implementation) when there is no driver or no such function.
[[nodiscard]] Status set_setting(const Session& s, Profile p, std::uint32_t id, std::uint32_t value);
// Removes the profile's own value, so that it inherits again (NvAPI_DRS_DeleteProfileSetting).
[[nodiscard]] Status delete_setting(const Session& s, Profile p, std::uint32_t id);
// Puts NVIDIA's predefined value back (NvAPI_DRS_RestoreProfileDefaultSetting).
[[nodiscard]] Status restore_default(const Session& s, Profile p, std::uint32_t id);

// What the named profile holds for the setting now: Unset when the profile is missing, the setting
// unreadable or inherited; else Predef or User with the current value.
State current_state(const Session& s, std::string_view profile_name, std::uint32_t id);

// The names of the profiles that hold any of the game's executables, in the order first found, each
// once; possibly empty. An error sentence when no profile was found and the driver called some
// executable ambiguous, or could not be asked.
[[nodiscard]] std::expected<std::vector<std::string>, std::string> game_profiles(const Session& s, const games::Game& g);

// A new profile with this name holding these executables, in their order. Not saved.
[[nodiscard]] std::expected<void, std::string> create_profile(const Session& s, std::string_view name,
                                                              std::span<const std::string_view> exes);
// Deletes the named profile; a missing profile counts as deleted; NVIDIA's own profiles are refused.
[[nodiscard]] std::expected<void, std::string> delete_profile(const Session& s, std::string_view name);
// Writes the session's changes to the driver's store.
[[nodiscard]] std::expected<void, std::string> save_settings(const Session& s);

// Fine for status 0; else the error "NVIDIA's driver would not {what} (error {status})."
[[nodiscard]] std::expected<void, std::string> driver_status(std::string_view what, Status status);

inline constexpr std::string_view text_no_driver = "NVIDIA's driver did not answer. Is the NVIDIA driver installed?";

}  // namespace gpu
