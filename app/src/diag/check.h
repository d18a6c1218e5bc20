// One line of a checkup: a title, what was found, a verdict, why it matters, what to do, and the
// Windows page that helps with the fix. Every checkup of the program answers with these rows.
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace diag {

enum class CheckState : std::uint8_t { ok = 0, look = 1, info = 2 };

struct Check {
    std::string_view id;     // unique within one answer ("hz", "ram", "ping", "temps")
    std::string_view name;   // the row's title
    CheckState state = CheckState::info;
    std::string found;       // built from the readings
    std::string_view why;    // fixed per row
    std::string fix;         // "" when there is nothing to do
    std::optional<std::string_view> open;  // a page key of open_setting, or none
};

// The page keys `open` may hold (the Windows pages open_setting knows).
inline constexpr std::string_view open_keys[] = {"display", "storage", "update", "captures", "mouse", "graphics",
                                                  "security", "rdp", "net", "game", "power", "startup"};

// {"id","name","state","found","why","fix","open"} in this order; state as "ok", "look" or "info".
nlohmann::ordered_json to_json(const Check& c);
nlohmann::ordered_json to_json(const std::vector<Check>& rows);

}  // namespace diag
