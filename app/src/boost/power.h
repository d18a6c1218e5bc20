// Power plans: listing, the active plan, switching, deleting and the GUID text form, with Windows' own
// four plans, which the program never deletes.
#pragma once
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace boost {

using Guid = std::array<std::uint8_t, 16>;  // as it lies in memory: Data1-3 little-endian, then Data4

inline constexpr std::string_view plan_balanced = "381b4222-f694-41f0-9685-ff5bb260df2e";
inline constexpr std::string_view plan_high = "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c";
inline constexpr std::string_view plan_ultimate = "e9a42b02-d5df-448d-aa00-03f14749eb61";
inline constexpr std::string_view plan_saver = "a1841308-3541-4fab-bc81-f71556f20b4a";

// Lower-case hex in the groups 8-4-4-4-12.
std::string guid_text(const Guid& g);
// Exactly 36 characters, "-" at 8, 13, 18 and 23, hex digits of either case elsewhere.
std::optional<Guid> parse_guid(std::string_view text);

// The plans Windows lists (at most 64), and the active one.
std::vector<std::string> plans();
std::optional<std::string> active_plan();

// Errors: "Unknown power plan", "Windows would not switch the power plan (error {code})."
[[nodiscard]] std::expected<void, std::string> set_plan(std::string_view guid);
// Windows' four plans, whatever the case of the text, are refused with "That plan belongs to Windows.".
[[nodiscard]] std::expected<void, std::string> delete_plan(std::string_view guid);
// A new random plan GUID (version 4), for a copy about to be made.
std::string new_plan_guid();
// A copy of a plan under the GUID `copy` (PowerDuplicateScheme): true when it was made; `status` gets
// the Windows status.
[[nodiscard]] bool duplicate_plan(std::string_view guid, std::string_view copy, std::uint32_t* status = nullptr);

}  // namespace boost
