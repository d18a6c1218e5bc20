// The elevated NVIDIA worker and the caller's side of it. Changing a driver profile needs administrator
// rights, so every change is made by a second copy of the program, started with "runas" and
// "--gpu-admin <hex>", which trusts nothing in the request: it checks the whole list again against the
// game catalogue, the settings the program gives, the driver's profiles and the journal, carries it
// out in one driver session, saves once, and answers with nothing but its exit code.
#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/core/elevated.h"
#include "app/src/gpu/driver.h"
#include "app/src/gpu/journal.h"
#include "app/src/gpu/op.h"

namespace gpu {

// The worker's exit codes.
inline constexpr std::uint32_t exit_done = 0;         // carried out, and the driver saved
inline constexpr std::uint32_t exit_bad_request = 1;  // not hexadecimal of the allowed length, or no valid list
inline constexpr std::uint32_t exit_refused = 2;      // the safety check refused the list; nothing was changed
inline constexpr std::uint32_t exit_driver = 4;       // no driver, or a driver call failed; nothing was saved

inline constexpr std::size_t max_ops = 88;
inline constexpr std::size_t max_pairs = 6;

// The safety check of a whole list, before anything changes: 1 to 88 operations; each for a catalogue
// game, on the program's own profile for it or (without "create") on a profile the driver has holding
// the game's executables; a Delete only of the own profile; at most 6 settings to set and 6 to put back,
// not none; values to set only those the program gives that game; settings to put back only the six;
// no setting twice. A Set that only puts settings back, on a profile the driver no longer has, passes
// (it does nothing). When `journal` is given, every operation must also be one the journal records as
// in progress.
bool allowed(const Session& s, const std::vector<Op>& ops, const Store* journal);

// The journal as the worker reads it (without changing anything): nothing when there is no gpu.json in
// its data folder (the worker then runs under another account, whose folder is not the caller's); an
// empty journal, which admits nothing, when the file cannot be read.
std::optional<Store> journal_for_check();

// The worker's whole work: the hexadecimal argument -> the exit code.
std::uint32_t admin(std::string_view hex_request);

// The caller's failure: the sentence for the user, and what is known of the worker's effect.
struct AdminError {
    std::string text;
    bool unfinished = false;  // the worker did not end within the limit and was ended: it may have saved
    std::optional<std::uint32_t> code;  // its exit code when it ended
};

// Whether the request fits one Windows command line (the program's path, the switch and the hex).
bool fits_command_line(const std::vector<Op>& ops);

// Starts the worker elevated with the list and waits for it, at most 120 seconds, after which a worker
// still running is ended (core::elevated; tests choose the executable and the wait there). Sentences: a declined prompt "Nothing was changed, because Windows did not get
// permission.", no prompt "Windows could not ask for permission.", exit 2 "Korvelin's safety check
// stopped that change. Nothing was changed.", any other code "NVIDIA's driver would not take the change.
// Nothing was changed.", a list too long for a command line its own sentence (nothing is started).
[[nodiscard]] std::expected<void, AdminError> run_admin(const std::vector<Op>& ops);

inline constexpr std::string_view text_declined = core::elevated::text_declined;
inline constexpr std::string_view text_cannot_ask = core::elevated::text_cannot_ask;
inline constexpr std::string_view text_safety = "Korvelin's safety check stopped that change. Nothing was changed.";
inline constexpr std::string_view text_driver_refused = "NVIDIA's driver would not take the change. Nothing was changed.";
inline constexpr std::string_view text_too_long = core::elevated::text_too_long;

}  // namespace gpu
