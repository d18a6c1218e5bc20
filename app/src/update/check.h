// The update check, the install and the state answer behind the four update commands.
#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "app/src/update/update.h"

namespace update {

// update_check's answer.
struct Reply {
    std::string status;  // "busy", "skipped", "ready", "latest" or "error"
    std::optional<std::string> version;
    std::optional<std::string> notes;
    std::string message;
    bool operator==(const Reply&) const = default;
};
json to_json(const Reply& r);

// True while a check runs (one at a time in this process).
bool busy();

// One check with the clock at `now` (Unix seconds): skipped unless forced or due; otherwise the manifest
// is fetched and, when it offers a newer signed version, its installer downloaded, verified and kept.
// Never fails: every failure is a Reply with status "error".
Reply check_at(bool force, std::uint64_t now);
// The same with the system clock.
Reply check(bool force);

// The ready update verified once more and its installer started with "/S" and "/relaunch" while the
// verified file is held; the caller then ends the program. One sentence on failure.
[[nodiscard]] std::expected<void, std::string> install();

// update_state's answer: {version, auto, last_check, ready, busy}.
json state();

}  // namespace update
