// The elevated boost worker and the caller's side of it. The caller starts the program's own executable
// with "runas", "--boost-admin" and the request as hex, and waits for the exit code; the worker trusts
// nothing in the request: it checks every operation again against the catalogue and the plans of this
// PC, makes a restore point when asked, writes, and restarts the wired card when its values changed.
#pragma once
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/boost/edit.h"
#include "app/src/boost/plans.h"
#include "app/src/core/elevated.h"

namespace boost {

struct Op {
    std::string id;
    std::vector<Edit> edits;
    bool operator==(const Op&) const = default;
};

struct Request {
    std::vector<Op> ops;
    bool restore = false;
};

// The worker's exit code: 0, or 1 / 2 alone, or the bits below together.
inline constexpr std::uint32_t exit_bad_request = 1;
inline constexpr std::uint32_t exit_refused = 2;
inline constexpr std::uint32_t bit_write_failed = 4;
inline constexpr std::uint32_t bit_no_restore_point = 16;
inline constexpr std::uint32_t bit_card_not_restarted = 32;

inline constexpr std::string_view restore_description = "Before Korvelin Boost";

// Compact JSON [[{"id","edits"}...],restore], and its strict reader.
std::string request_json(const Request& r);
std::optional<Request> parse_request(std::string_view bytes);

// The wired card the plans of a request are checked with: the card a "nic" operation names by its path,
// else the one the facts found.
void choose_wired(const Request& r, Facts& f);
// The safety check: true when every operation is an admin boost whose edits are places its plans write
// at some level on this PC, with acceptable values.
bool request_allowed(const Request& r, const Facts& f);
bool op_allowed(const Op& op, const Facts& f);

// The worker: the hex argument -> the exit code.
std::uint32_t admin(std::string_view hex_request);

// The caller's failure: a sentence, and what is known of the worker's effect.
struct AdminError {
    std::string text;
    std::optional<std::uint32_t> code;  // the worker's exit code when it ended with one
    bool unfinished = false;  // still running at the time-out and ended: it may have changed something
};

// Starts the worker elevated and waits (at most 120 seconds) for its code. Codes with any of their
// lowest four bits set are errors; so the callers see 0, 16, 32 and 48.
[[nodiscard]] std::expected<std::uint32_t, AdminError> run_admin(const std::vector<Op>& ops, bool restore);

inline constexpr std::string_view text_declined = core::elevated::text_declined;
inline constexpr std::string_view text_cannot_ask = core::elevated::text_cannot_ask;
inline constexpr std::string_view text_refused = "Windows would not let Korvelin make that change. Nothing was changed.";

// Tests: the executable started as the worker (default: this program) and the wait; the same for the
// NVIDIA worker (core::elevated).
void set_admin_exe(std::optional<std::filesystem::path> exe);
void set_admin_timeout(std::chrono::milliseconds wait);

}  // namespace boost
