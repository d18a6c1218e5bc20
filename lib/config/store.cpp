/*
 * Turns JSON into text and replaces state files. save makes the folder, shows the present bytes to
 * the owner's `readable`, has keep_aside rename a file it rejects, and writes last.
 * sweep_temporaries works apart from that: it asks temporary_owner for the process id in each file
 * name and removes leftovers of processes that are gone.
 */
#include "lib/config/store.h"

#include <algorithm>
#include <chrono>

#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"

namespace store {

// With `replace`, invalid UTF-8 in a string becomes U+FFFD; the default handler would throw.
std::string pretty(const json& j) { return j.dump(2, ' ', false, json::error_handler_t::replace); }

std::string compact(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

std::optional<std::string> read(const fs::path& path) {
    auto r = os::read_file(path);
    if (!r) return std::nullopt;
    return std::move(*r);
}

std::optional<unsigned long> temporary_owner(std::string_view name) {
    constexpr std::string_view tail = ".tmp";
    if (!name.ends_with(tail)) return std::nullopt;
    name.remove_suffix(tail.size());
    auto digits = [](std::string_view s) {
        return !s.empty() && s.size() <= 10 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // Taken apart from the right, so dots and dashes in the file's own name do no harm:
    // "narvo.json.4711-3.tmp" loses ".tmp", then "3", and gives 4711.
    auto dash = name.rfind('-');
    if (dash == std::string_view::npos || !digits(name.substr(dash + 1))) return std::nullopt;
    name = name.substr(0, dash);
    auto dot = name.rfind('.');
    // A dot at position 0 would leave no file name before the process id.
    if (dot == std::string_view::npos || dot == 0 || !digits(name.substr(dot + 1))) return std::nullopt;
    return std::stoul(std::string(name.substr(dot + 1)));
}

std::size_t sweep_temporaries(const fs::path& folder) {
    std::size_t n = 0;
    std::error_code ec;
    // A folder that cannot be opened sets ec, which ends the loop at once with 0.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        auto u8 = it->path().filename().u8string();
        auto pid = temporary_owner(std::string_view(reinterpret_cast<const char*>(u8.data()), u8.size()));
        if (!pid || os::process_running(*pid)) continue;
        std::error_code kind;
        // is_regular_file follows links, so a link to a file needs the second test to be left
        // alone.
        if (!it->is_regular_file(kind) || it->is_symlink(kind)) continue;
        if (os::remove_file(it->path())) ++n;
    }
    return n;
}

std::optional<fs::path> keep_aside(const fs::path& path) {
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
    for (int n = 0; n < 100; ++n) {
        auto target = path;  // the name as it is, whatever its letters
        // The tries end in "-1" to "-99" after the plain name.
        target += ".bad-" + std::to_string(secs) + (n ? "-" + std::to_string(n) : "");
        std::error_code ec;
        if (fs::exists(target, ec)) continue;
        fs::rename(path, target, ec);
        if (ec) return std::nullopt;
        return target;
    }
    return std::nullopt;
}

os::Result<void> save(const fs::path& folder, std::string_view name, std::string_view bytes,
                      const std::function<bool(std::string_view)>& readable) {
    if (auto r = os::create_dirs(folder); !r) return r;
    auto path = folder / os::path_of(name);
    if (readable) {
        if (auto old = read(path); old && !readable(*old)) keep_aside(path);
    }
    return os::write_replace(path, bytes);
}

}  // namespace store
