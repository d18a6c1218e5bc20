// Finding each game's settings files on this PC: one entry per player account (a sub-folder per
// account), per machine ("local"), inside a Steam library ("steam"), or Battlefield 6's file directly in
// its settings folder ("settings"). Nothing here changes anything or reports an error: whatever cannot
// be read simply contributes no entry.
#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace games {

namespace fs = std::filesystem;

// One settings file found for a game. The name is unique within one game's list, also with ASCII
// letters folded, because it names the file's saved copy.
struct Account {
    std::string name;
    fs::path path;
    bool operator==(const Account&) const = default;
};

// Where the user's folders are; each is absent when the system does not say (or says something that is
// not an absolute path).
struct Places {
    std::optional<fs::path> documents, saved_games, local_app_data, app_data;
    std::optional<fs::path> steam;  // the Steam folder
};

// This PC's places: the Documents and Saved Games known folders (else below %USERPROFILE%),
// %LOCALAPPDATA% and %APPDATA% as they are, and the Steam folder.
Places places();

// The settings files of a game (any id without a settings format gives none).
std::vector<Account> locate(std::string_view id);
std::vector<Account> locate(std::string_view id, const Places& at);

// The account scan: the entries of `dir` whose names pass account_name_ok and that hold `rel` as a
// candidate file, sorted (see sort_accounts).
std::vector<Account> subfolders(const fs::path& dir, const std::vector<std::string>& rel, std::size_t min_len,
                                bool digits_only);

// The "steam" entry of the first Steam library (the Steam folder, then the libraries its
// libraryfolders.vdf names) that holds steamapps\common\<rel>; empty when none does.
std::vector<Account> in_steam_libraries(const std::vector<std::string>& rel);
std::vector<Account> in_steam_libraries(const std::vector<std::string>& rel, const std::optional<fs::path>& steam);

// The Steam folder from the current user's "SteamPath" registry value.
std::optional<fs::path> steam_path();

// An existing file, not a folder, of at most 1,048,575 bytes.
bool is_candidate(const fs::path& path);

// The facts above decoded, without touching the PC:

// 2 to 80 bytes of ASCII letters, digits, "-" and "_", at least min_len long, and digits only if asked.
bool account_name_ok(std::string_view name, std::size_t min_len, bool digits_only);
// Ascending by name as bytes, ties by path part by part; then a name that equals an earlier one with
// ASCII letters folded is dropped, because both would share one saved copy on Windows.
void sort_accounts(std::vector<Account>& list);
// The Steam folder text from the registry value's text: "/" becomes "\"; empty gives nothing.
std::optional<std::string> steam_text(const std::optional<std::string>& value);
// The library texts of a libraryfolders.vdf after the Steam folder's own: every line whose trimmed text
// begins with "path" in quotes, its value trimmed, stripped of quotes and with "\\" made "\"; empty ones
// and ones equal to an earlier entry with ASCII letters folded are left out.
std::vector<std::string> library_texts(std::string_view steam, std::string_view vdf);

}  // namespace games
