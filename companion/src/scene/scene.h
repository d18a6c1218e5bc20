// The drawing state of one cover and the composition of any rectangle of it: background, ripple, clock,
// sleeping sprite with its "z" letters, start-up hint and bouncing logo. No window is behind it: the
// settings, pictures and size come in, and render gives the pixels of a rectangle as a 32-bit top-down
// device-independent bitmap wants them (blue, green, red, 255).
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "companion/src/scene/colour.h"
#include "companion/src/scene/geometry.h"
#include "companion/src/scene/text.h"
#include "lib/config/config.h"
#include "lib/config/png.h"

namespace scene {

// Covers are taken as at least 1 and at most this many pixels on each side; a monitor reported larger
// is drawn as this size (what lies beyond stays unpainted), which bounds every buffer the scene makes.
inline constexpr std::int32_t max_cover_side = 16384;

// The local time the clock shows.
struct Clock {
    std::uint32_t hour = 0, minute = 0, second = 0;
    friend bool operator==(const Clock&, const Clock&) = default;
};

// The rendered logo at its place: premultiplied blue, green, red, alpha, rows of w pixels.
struct Logo {
    std::vector<std::uint8_t> pixels;
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    Rect rect() const { return {x, y, w, h}; }
};

enum class RippleKind : std::uint8_t { none, edge, corner };
struct Ripple {
    float cx = 0, cy = 0;
    Rgb colour;
    RippleKind kind = RippleKind::none;
};

// The pictures of the centre element, already checked (see pictures.h).
struct Pictures {
    std::optional<Picture> sprite;  // "cat", "led": the 14-frame strip
    std::optional<Picture> mask;    // "dvd": the logo mask (red shape, green inset detail, blue glow)
    std::optional<Picture> extra;   // "dvd": the ball's shading frames, or the photo
};

// A whole image in the bitmap's byte order (blue, green, red, 255).
struct Image {
    std::vector<std::uint8_t> pixels;
    std::int32_t w = 0, h = 0;
};

class Scene {
public:
    // A cover's scene (what the cover builder makes): the settings copy, the four fonts (parsed for this
    // cover), the pictures, the size (kept within 1..max_cover_side) and the background grid at
    // animation time 4.
    Scene(config::Config settings, Pictures pictures, std::int32_t W, std::int32_t H);

    config::Config settings;
    Fonts fonts;
    std::optional<Picture> sprite, mask, extra;
    std::optional<Logo> logo;
    std::vector<std::uint8_t> ball_cache;
    Glyphs glyphs;
    std::vector<Rgb> grid;  // empty (black) or 96 x 54 cells, row-major from the top
    Ripple ripple;
    float ripple_progress = 0;
    std::int32_t W = 1, H = 1;
    float hint = 0;  // opacity of the start-up hint, 0 when it is not shown

    // Background (scene backgrounds).
    // Recomputes the grid for animation time t.
    void paint_bg(float t);
    // Writes the background of the w x h pixels at (r.x, r.y) of a cover whose grid is spread over
    // gw x gh pixels into `out` (red, green, blue, 255; rows of r.w pixels). `out` must hold r.w x r.h x 4
    // bytes; a shorter one ends the process.
    void fill(std::span<std::uint8_t> out, const Rect& r, float gw, float gh) const;
    // The whole background at a quarter of the cover's size, in the bitmap's byte order.
    Image bg_small() const;
    // Whether the background is animated: a grid, and a theme other than "solid".
    bool animated() const;

    // Composition.
    // The pixels of rectangle r (max(w, 1) x max(h, 1), blue, green, red, 255) at T seconds since the
    // companion started and local time `clock`. Only the glyph cache changes.
    std::vector<std::uint8_t> render(const Rect& r, double T, Clock clock);
    // The rectangles that must stay sharp over a stretched background, clipped to the cover.
    std::vector<Rect> sharp() const;
    // Composites the logo over `buf`, which shows rectangle r in the bitmap's byte order.
    void lay(std::span<std::uint8_t> buf, const Rect& r) const;
    // The clock face's rectangle, when the style shows one.
    std::optional<Rect> clock_rect() const { return scene::clock_rect(settings.clk, W, H); }
    // Whether the scene's texts sit on a bright background, and their colour.
    bool bright() const;
    Rgb text_colour() const { return bright() ? Rgb{59, 33, 20} : Rgb{255, 233, 205}; }
    // Text into a composition buffer (see scene::text).
    // Text into a composition buffer showing rectangle r, placed in cover pixels (see scene::text).
    void text(Target out, const Rect& r, Font f, std::string_view s, float size, double x, double y, Rgb colour,
              float alpha, float spacing) {
        scene::text(out, fonts, glyphs, f, s, size, x, y, colour, alpha, spacing, r.x, r.y);
    }

    // Whether the centre element is a sprite ("cat" or "led").
    bool has_sprite_mid() const { return settings.mid == "cat" || settings.mid == "led"; }
    // The strip frame shown at T (0 to 13 and back every 2 pi / 1.7 seconds).
    static int sprite_frame(double T);
    // The drawn size of a strip's frame on a cover W pixels wide: round(21u) wide, its frame's aspect.
    struct Size {
        float w = 0, h = 0;
    };
    static Size sprite_size(std::int32_t W, const Picture& strip);
    // Where the sprite lies at T (cover pixels, drift included); empty without a sprite.
    Rect sprite_rect(double T) const;
    // The three rising "z" letters at T: size, horizontal centre and top (cover pixels), opacity.
    struct Letter {
        float size = 0;
        double x = 0, top = 0;
        float alpha = 0;
    };
    std::array<Letter, 3> letters(double T) const;

private:
    void draw_sprite(Target out, const Rect& r, double T);
    void draw_ripple(Target out, const Rect& r) const;
};

// The text the "min", "pix" and "orb" faces show: the shown hour without leading zero, ":" and two
// minute digits (9:05; 12:05 at 0:05 in 12-hour form, 0:05 with h24).
std::string time_text(Clock c, bool h24);

// Red, green, blue, x pixels turned into the bitmap's blue, green, red, 255.
void to_bitmap_order(std::span<std::uint8_t> px);
std::uint32_t shown_hour(std::uint32_t hour, bool h24);

}  // namespace scene
