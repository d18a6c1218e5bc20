/*
 * Chooses the pictures for the configured centre element, preferring files from the data folder
 * and falling back to the built-in ones. take reads a file, judges its size from the PNG header
 * and decodes it after that; a failure at any step gives nothing, and the caller substitutes the
 * built-in picture where there is one.
 */
#include "companion/src/scene/pictures.h"

#include "lib/config/pictures.h"
#include "lib/config/store.h"

namespace scene {

namespace builtin {
std::string_view cat_png();
std::string_view led_png();
std::string_view icon_png();
std::string_view ball_png();
std::string_view ball_shade_png();
}  // namespace builtin

std::optional<PngSize> png_size(std::string_view b) {
    static constexpr unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The signature takes 8 bytes, the chunk's length and type 4 each, and width and height 4
    // each, which makes 24.
    if (b.size() < 24) return std::nullopt;
    for (int i = 0; i < 8; ++i)
        if (static_cast<unsigned char>(b[std::size_t(i)]) != sig[i]) return std::nullopt;
    if (b.substr(12, 4) != "IHDR") return std::nullopt;
    auto be = [&](std::size_t at) {
        std::size_t v = 0;
        // Big-endian: the bytes 0, 0, 1, 193 give 449. Without the unsigned cast, bytes from 128
        // up could be sign-extended and spoil the value.
        for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
        return v;
    };
    return PngSize{be(16), be(20)};
}

namespace {

Picture decode_builtin(std::string_view bytes) {
    auto p = png(bytes);
    if (!p) broken("built-in picture");
    return std::move(*p);
}

// Within what the decoder takes at all, so the check of the header is the whole check.
bool decodable_size(const PngSize& s) {
    return s.width >= 1 && s.height >= 1 && s.width <= max_side && s.height <= max_side &&
           s.width * s.height * 4 <= max_bytes;
}

// The file decoded when its header passes `fits`; nothing otherwise.
std::optional<Picture> take(const Reader& read, std::string_view name, bool (*fits)(const Picture&)) {
    auto bytes = read(name);
    if (!bytes) return std::nullopt;
    auto size = png_size(*bytes);
    if (!size || !decodable_size(*size)) return std::nullopt;
    // Carries the size without pixels, so fits must judge by width and height alone.
    Picture shape;
    shape.width = size->width;
    shape.height = size->height;
    if (fits && !fits(shape)) return std::nullopt;
    auto p = png(*bytes);
    // The checks above were made on the header's size, so a decoded picture of another size is
    // refused.
    if (!p || p->width != size->width || p->height != size->height) return std::nullopt;
    return p;
}

}  // namespace

// Each built-in picture is decoded once, on first use.
template <std::string_view (*bytes)()>
const Picture& kept() {
    // Each template argument has its own static, initialised once even when threads race; the
    // reference stays valid until the process exits.
    static const Picture p = decode_builtin(bytes());
    return p;
}

const Picture& builtin_cat() { return kept<builtin::cat_png>(); }
const Picture& builtin_led() { return kept<builtin::led_png>(); }
const Picture& builtin_icon() { return kept<builtin::icon_png>(); }
const Picture& builtin_ball() { return kept<builtin::ball_png>(); }
const Picture& builtin_ball_shade() { return kept<builtin::ball_shade_png>(); }

Pictures pictures(const config::Config& cfg, const Reader& read) {
    Pictures out;
    if (cfg.mid == "cat") {
        out.sprite = take(read, "cat.png", usable_strip);
        if (!out.sprite) out.sprite = builtin_cat();
    } else if (cfg.mid == "led") {
        out.sprite = take(read, "led.png", usable_strip);
        if (!out.sprite) out.sprite = builtin_led();
    } else if (cfg.mid == "dvd" && cfg.ball) {
        out.mask = builtin_ball();
        out.extra = builtin_ball_shade();
    } else if (cfg.mid == "dvd") {
        out.mask = take(read, "icon.png", usable_icon);
        if (!out.mask) out.mask = builtin_icon();
        // A missing photo leaves extra empty. Its size is not compared with the mask here; color
        // ignores a photo whose size differs.
        if (cfg.photo) out.extra = take(read, "photo.png", nullptr);
    }
    return out;
}

Pictures pictures(const config::Config& cfg, const std::filesystem::path& folder) {
    // Capturing folder by reference is fine because the reader is used only during this call.
    return pictures(cfg, [&](std::string_view name) { return store::read(folder / name); });
}

}  // namespace scene
