// narvo-picture-check <folder>: the companion's reading of the pictures in a data folder, as JSON, for
// the page tests. For each of cat.png, led.png, icon.png and photo.png that is there: whether
// scene::png decodes it, its size, whether the companion takes it in place of its built-in picture,
// and an FNV-1a hash of the decoded RGBA bytes (so a test can compare them with its own decoding).
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "lib/config/pictures.h"
#include "lib/config/png.h"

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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: narvo-picture-check <data folder>\n", stderr);
        return 2;
    }
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const char* name : {"cat.png", "led.png", "icon.png", "photo.png"}) {
        std::ifstream f(std::string(argv[1]) + "/" + name, std::ios::binary);
        if (!f) continue;
        std::string bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
        auto p = scene::png(bytes);
        nlohmann::ordered_json r = {{"decoded", p.has_value()}};
        if (p) {
            std::string n = name;
            bool taken = n == "icon.png" ? scene::usable_icon(*p) : n == "photo.png" ? true : scene::usable_strip(*p);
            r["width"] = p->width;
            r["height"] = p->height;
            r["taken"] = taken;
            r["rgba"] = fnv(p->pixels);
        }
        out[name] = r;
    }
    std::puts(out.dump().c_str());
    return 0;
}
