#include "lib/config/store.h"

#include <chrono>

#include "platform/os/files.h"
#include "platform/os/paths.h"

namespace store {

std::string pretty(const json& j) { return j.dump(2, ' ', false, json::error_handler_t::replace); }

std::string compact(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

std::optional<std::string> read(const fs::path& path) {
    auto r = os::read_file(path);
    if (!r) return std::nullopt;
    return std::move(*r);
}

std::optional<fs::path> keep_aside(const fs::path& path) {
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
    for (int n = 0; n < 100; ++n) {
        auto target = path;  // the name as it is, whatever its letters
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
