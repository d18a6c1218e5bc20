// Where the page can send the user: Windows Settings and Security pages, the vendors' pages, and the
// product site's pages. Every target is compiled in and chosen by an exact id; nothing from the page
// ever becomes part of an address.
#pragma once
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace shell {

struct Page {
    std::string_view id;
    std::string_view target;
};

// open_setting: the 12 Windows pages (also the `open` keys of the checkup's rows).
std::span<const Page> settings_pages();
// open_link: the 23 vendor pages ("app:...", "gpu:...", "bios:..."), all HTTPS.
std::span<const Page> vendor_links();
// sell_open: the product site's pages ("site", "releases", "privacy", "crash").
std::span<const Page> site_pages();

// The target of the id in the table (exact, case-sensitive), or nothing.
std::optional<std::string_view> find_page(std::span<const Page> table, std::string_view id);

inline constexpr std::string_view UNKNOWN_PAGE = "Unknown page";
inline constexpr std::string_view NO_CRASH_NOTE = "There is no crash note.";

// UTF-8 with each invalid sequence (a character cut at the end included) replaced by one U+FFFD.
std::string utf8_lossy(std::string_view bytes);
// A path as display text: whatever is not valid Unicode becomes U+FFFD.
std::string display_path(const std::filesystem::path& p);

// The crash note with the user's profile folder and name taken out: every `profile` (when longer than
// 3 bytes) becomes "%USERPROFILE%", then every "\<user>\" (when the name has at least 2 bytes) becomes
// "\%USERNAME%\".
std::string mask_note(std::string note, const std::optional<std::string>& profile,
                      const std::optional<std::string>& user);
// crash.txt as the page shows it: its first 20,000 bytes decoded, masked with USERPROFILE and
// USERNAME; nothing when it is missing, unreadable, or only white space.
std::optional<std::string> crash_note();

}  // namespace shell
