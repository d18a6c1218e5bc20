// The self-update: the manifest the update host publishes, the state file update.json, the update
// folder with the downloaded installers, and the checks that decide whether an update may be shown or
// run. Nothing is shown or started unless the maker's Ed25519 signature covers it.
#pragma once
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/installer_files.h"

namespace update {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

// latest.json. Field order is the order of the keys when written.
struct Manifest {
    std::string version;
    std::string notes;  // optional in the file; shown only when the signature covers it (see signed_notes_text)
    std::string url;
    std::string sha256;
    std::uint64_t size = 0;
    std::string sig;
    bool operator==(const Manifest&) const = default;
};

// update.json
struct Saved {
    bool auto_ = true;              // "auto"
    std::uint64_t last = 0;         // Unix seconds of the last check that went to the network
    std::optional<Manifest> ready;  // downloaded, verified, waiting for update_install
    bool operator==(const Saved&) const = default;
};

// Build settings (KORVELIN_UPDATE_HOST, KORVELIN_UPDATE_PUBLIC_KEY).
std::string_view host();
// "https://" + host + "/latest.json"
std::string manifest_url();

// Readers: an object with the declared keys (unknown keys skipped; a repeated declared key, a missing
// required key or a value of the wrong type refused); nothing on error.
std::optional<Manifest> parse_manifest(std::string_view text);
std::optional<Manifest> manifest_from(const json& v);
json to_json(const Manifest& m);
std::optional<Saved> parse_saved(std::string_view text);
std::string to_text(const Saved& s);

// update.json in the data folder; the defaults when it is missing, unreadable or invalid.
Saved load();
// Writes update.json atomically; the error is the system's text.
[[nodiscard]] std::expected<void, std::string> save(const Saved& s);
// Loads, changes and saves under one process-wide lock, so that two writers in this process never undo
// each other's change (the check changes only `last` or `ready`, update_auto only `auto`).
[[nodiscard]] std::expected<void, std::string> change(const std::function<void(Saved&)>& edit);

// The update folder "update" in the data folder (creates nothing), and a version's installer in it.
fs::path dir();
fs::path installer_path(std::string_view version);

// Three parts of 1 to 4 ASCII digits joined by "."; nothing otherwise.
std::optional<std::array<std::uint32_t, 3>> parse_version(std::string_view v);
// Strictly greater than the program's own version.
bool is_newer(std::string_view v);
// Strictly greater than `than` (false when either does not parse).
bool is_newer_than(std::string_view v, std::string_view than);

// What the signature covers: "korvelin-update\n{version}\n{sha256}\n{size}".
std::string signed_text(std::string_view version, std::string_view sha256, std::uint64_t size);
// The same with the release notes as shown (their first 1500 characters) after one more line feed. A
// manifest signed over this text has its notes shown; one signed over signed_text alone is still a valid
// update, but its notes are treated as unsigned and never shown or kept.
std::string signed_notes_text(std::string_view version, std::string_view sha256, std::uint64_t size,
                              std::string_view notes);
// The first `n` Unicode scalar values of a UTF-8 text.
std::string cut_notes(std::string_view notes, std::size_t n = 1500);

// The verifying key, or "The update key is broken.".
[[nodiscard]] std::expected<std::array<unsigned char, 32>, std::string> key();

struct Verified {
    bool notes_signed = false;  // the signature covers the notes as well
};
// The ordered checks of a manifest: version, checksum, size, address (on the update host), signature,
// key, Ed25519. One sentence on failure.
[[nodiscard]] std::expected<Verified, std::string> verify_manifest(const Manifest& m);

// The installer bytes against the manifest's size and SHA-256.
[[nodiscard]] std::expected<void, std::string> check_download(std::string_view body, const Manifest& m);
// The same for a file on disk; on success the file stays open and cannot be changed while it is.
[[nodiscard]] std::expected<os::HeldFile, std::string> verify_file(const fs::path& path, const Manifest& m);

// The ready update's (version, notes) when it is newer and its manifest still verifies; notes the
// signature does not cover come back empty.
struct ReadyInfo {
    std::string version;
    std::string notes;
};
std::optional<ReadyInfo> ready_info(const Saved& s);

// Deletes "Korvelin_Setup_*.exe" and "Korvelin_Setup_*.part" in the update folder, except `keep`.
void clean_dir(const std::optional<fs::path>& keep = std::nullopt);

}  // namespace update
