// Text of the scene: the four built-in TrueType fonts parsed by FreeType, a small per-cover glyph cache,
// and the one text routine every clock face, "z" letter and hint line goes through.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <memory>
#include <string_view>
#include <tuple>
#include <vector>

#include "companion/src/scene/colour.h"
#include "companion/src/scene/geometry.h"

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;

namespace scene {

// Ends the process: a broken invariant of the companion (it writes no note).
[[noreturn]] void broken(std::string_view what);

// The built-in fonts, in the order the scene indexes them.
enum Font : int {
    figtree = 0,            // Figtree Medium (500): "min" and "orb" times, the start-up hint
    gabarito_semibold = 1,  // "flip" digits
    gabarito_medium = 2,    // "wrd" words
    pixelify = 3,           // Pixelify Sans Medium: "pix" time, the "z" letters
};
inline constexpr int font_count = 4;

// The TrueType bytes of a built-in font, and the licence texts that go with them.
std::string_view font_bytes(Font f);
std::string_view font_licences();

// A rasterised glyph: coverage bytes, rows from the top; xmin is the left edge in whole pixels from the
// pen, ymin the bottom edge in whole pixels above the baseline (negative below).
struct Glyph {
    std::int32_t xmin = 0, ymin = 0, width = 0, height = 0;
    std::vector<std::uint8_t> coverage;
};

// Glyph sizes above this many pixels are drawn at this size (a 16,384-pixel-wide cover asks for about
// 1,800), which bounds one glyph's bitmap at a few megabytes.
inline constexpr float max_glyph_size = 2048;

// The four fonts of one cover (every cover parses its own).
class Fonts {
public:
    // Parses the built-in fonts with FreeType's defaults; a font that cannot be parsed ends the process
    // ("built-in font").
    Fonts();
    ~Fonts();
    Fonts(Fonts&& o) noexcept;
    Fonts& operator=(Fonts&& o) noexcept;
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    struct Line {
        float upem = 0, ascent = 0, descent = 0;  // font units; descent negative
    };
    // The horizontal line metrics; nothing when the font has none.
    std::optional<Line> line(Font f) const;
    // 0 when the font has no glyph for c.
    std::uint32_t glyph(Font f, char32_t c) const;
    // The advance width of a glyph at `size` pixels per em.
    float advance(Font f, std::uint32_t glyph, float size) const;
    bool has_kerning(Font f) const;
    // The pair kerning in font units (0 without a kerning table).
    float kerning(Font f, std::uint32_t left, std::uint32_t right) const;
    // The glyph's coverage bitmap at `size` pixels per em (an empty bitmap for blank glyphs and for sizes
    // below one sixty-fourth of a pixel).
    Glyph raster(Font f, std::uint32_t glyph, float size) const;

private:
    void release();
    FT_Library lib_ = nullptr;
    FT_Face faces_[font_count] = {};
};

// Rasterised glyphs of one cover, by (font, character, size as the bits of the float). It holds at most
// 61 entries: adding one to a cache of more than 60 empties it first. Entries are shared, so a glyph in
// use stays valid while the cache is emptied.
class Glyphs {
public:
    static constexpr std::size_t bound = 61;
    std::shared_ptr<const Glyph> get(const Fonts& fonts, Font f, char32_t c, float size);
    std::size_t size() const { return map_.size(); }
    void clear() { map_.clear(); }

private:
    std::map<std::tuple<int, char32_t, std::uint32_t>, std::shared_ptr<const Glyph>> map_;
};

// A composition buffer: 4 bytes per pixel (red, green, blue, and a fourth byte text leaves alone), rows
// of w pixels from the top without gaps.
struct Target {
    std::uint8_t* data = nullptr;
    std::int32_t w = 0, h = 0;
};

// Draws `text` (UTF-8) centred on x with its box's top at y and `size` pixels per em: the line's
// ascent-to-descent box is centred in y..y + size, `spacing` pixels follow every character (the last
// one too, so the centring counts it), and each covered pixel is blended toward `colour` by coverage x
// alpha when that exceeds 0.003. Characters the font lacks draw its glyph 0; pixels outside the target
// are skipped. A font without line metrics ends the process ("font").
// x and y may be given in cover pixels with (ox, oy) the cover pixel at the target's top-left corner:
// the layout is then the same whichever rectangle of the cover the target holds.
void text(Target out, const Fonts& fonts, Glyphs& cache, Font f, std::string_view text, float size, double x,
          double y, Rgb colour, float alpha, float spacing, std::int32_t ox = 0, std::int32_t oy = 0);

// The pixels text() may change for the same text and place: the union of its glyphs' bitmaps (empty
// for a text that draws nothing).
Rect text_box(const Fonts& fonts, Glyphs& cache, Font f, std::string_view text, float size, double x, double y,
              float spacing);

}  // namespace scene
