// narvo-picture-check <folder>: what the companion makes of the pictures in a data folder, as JSON, for
// the page tests. For each of cat.png, led.png, icon.png and photo.png that is there: whether
// scene::png decodes it, its size, an FNV-1a hash of the decoded RGBA bytes (so a test can compare
// them with its own decoding), and whether scene::pictures, the companion's own reading for the
// centre element that uses the file, takes it in place of its built-in picture.
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "companion/src/scene/pictures.h"
#include "lib/config/png.h"
#include "lib/config/store.h"

namespace {

std::string fnv(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (auto b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

// The settings under which the companion reads that file.
config::Config reading(std::string_view name) {
    config::Config c;
    if (name == "led.png") c.mid = "led";
    if (name == "icon.png" || name == "photo.png") {
        c.mid = "dvd";
        c.ball = false;
        c.photo = name == "photo.png";
    }
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: narvo-picture-check <data folder>\n", stderr);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (std::string_view name : {"cat.png", "led.png", "icon.png", "photo.png"}) {
        auto bytes = store::read(folder / name);
        if (!bytes) continue;
        auto p = scene::png(*bytes);
        nlohmann::ordered_json r = {{"decoded", p.has_value()}};
        if (p) {
            auto got = scene::pictures(reading(name), folder);
            auto& slot = name == "photo.png" ? got.extra : name == "icon.png" ? got.mask : got.sprite;
            r["width"] = p->width;
            r["height"] = p->height;
            r["taken"] = slot && slot->width == p->width && slot->height == p->height && slot->pixels == p->pixels;
            r["rgba"] = fnv(p->pixels);
        }
        out[std::string(name)] = r;
    }
    std::puts(out.dump().c_str());
    return 0;
}
