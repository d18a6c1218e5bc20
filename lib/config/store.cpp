#include "lib/config/store.h"

#include <algorithm>
#include <chrono>

#include "platform/os/env.h"
#include "platform/os/files.h"

namespace store {

std::string pretty(const json& j) { return j.dump(2, ' ', false, json::error_handler_t::replace); }

std::string compact(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

bool json_bytes_ok(std::string_view text) {
    return !text.starts_with("\xEF\xBB\xBF") && text.find('\0') == std::string_view::npos;
}

std::optional<json> parse(std::string_view text, int max_depth) {
    if (!json_bytes_ok(text)) return std::nullopt;
    bool too_deep = false;
    auto cb = [&](int depth, json::parse_event_t ev, json&) {
        if ((ev == json::parse_event_t::object_start || ev == json::parse_event_t::array_start) &&
            depth >= max_depth)
            too_deep = true;
        return !too_deep;
    };
    try {
        auto j = json::parse(text.begin(), text.end(), cb, true, false);
        if (too_deep) return std::nullopt;
        return j;
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

bool has_duplicate_top_keys(std::string_view text) {
    // a SAX pass that watches only the keys of the outermost object
    struct Sax : nlohmann::json_sax<json> {
        int depth = 0;
        bool top_object = false, dup = false;
        std::vector<std::string> seen;
        bool null() override { return true; }
        bool boolean(bool) override { return true; }
        bool number_integer(number_integer_t) override { return true; }
        bool number_unsigned(number_unsigned_t) override { return true; }
        bool number_float(number_float_t, const string_t&) override { return true; }
        bool string(string_t&) override { return true; }
        bool binary(binary_t&) override { return true; }
        bool start_object(std::size_t) override {
            if (depth++ == 0) top_object = true;
            return true;
        }
        bool key(string_t& k) override {
            if (depth == 1 && top_object) {
                for (auto& s : seen)
                    if (s == k) dup = true;
                seen.push_back(k);
            }
            return !dup;
        }
        bool end_object() override {
            --depth;
            return true;
        }
        bool start_array(std::size_t) override {
            ++depth;
            return true;
        }
        bool end_array() override {
            --depth;
            return true;
        }
        bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
            return false;
        }
    } sax;
    json::sax_parse(text.begin(), text.end(), &sax, nlohmann::detail::input_format_t::json, true, false);
    return sax.dup;
}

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
    auto dash = name.rfind('-');
    if (dash == std::string_view::npos || !digits(name.substr(dash + 1))) return std::nullopt;
    name = name.substr(0, dash);
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || !digits(name.substr(dot + 1))) return std::nullopt;
    return std::stoul(std::string(name.substr(dot + 1)));
}

std::size_t sweep_temporaries(const fs::path& folder) {
    std::size_t n = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        auto u8 = it->path().filename().u8string();
        auto pid = temporary_owner(std::string_view(reinterpret_cast<const char*>(u8.data()), u8.size()));
        if (!pid || os::process_running(*pid)) continue;
        std::error_code kind;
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
        auto name = path.filename().string() + ".bad-" + std::to_string(secs) + (n ? "-" + std::to_string(n) : "");
        auto target = path.parent_path() / name;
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
    auto path = folder / fs::path(std::string(name));
    if (readable) {
        if (auto old = read(path); old && !readable(*old)) keep_aside(path);
    }
    return os::write_replace(path, bytes);
}

}  // namespace store
