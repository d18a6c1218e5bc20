/*
 * Turns UTF-8 text into blended pixels. Fonts owns the FreeType library and one face per font;
 * Glyphs keeps finished bitmaps, so FreeType rasterises a character only when it is not cached.
 * text() and text_box() both go through lay_out, which measures the whole line before it places a
 * glyph, so the box and the drawn pixels agree for equal arguments. An unusable font aborts the
 * process, while a glyph that cannot be rendered comes back empty.
 */
#include "companion/src/scene/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "companion/src/scene/geometry.h"
#include "platform/os/text.h"

namespace scene {

namespace builtin {
std::string_view figtree_ttf();
std::string_view gabarito_semibold_ttf();
std::string_view gabarito_medium_ttf();
std::string_view pixelify_ttf();
std::string_view figtree_licence();
std::string_view gabarito_licence();
std::string_view pixelify_sans_licence();
}  // namespace builtin

void broken(std::string_view what) {
    std::fprintf(stderr, "Narvo: %.*s\n", int(what.size()), what.data());
    std::abort();
}

std::string_view font_bytes(Font f) {
    switch (f) {
        case figtree: return builtin::figtree_ttf();
        case gabarito_semibold: return builtin::gabarito_semibold_ttf();
        case gabarito_medium: return builtin::gabarito_medium_ttf();
        case pixelify: return builtin::pixelify_ttf();
    }
    broken("built-in font");
}

std::string_view font_licences() {
    static const std::string all = "Figtree\n\n" + std::string(builtin::figtree_licence()) + "\n\nGabarito\n\n" +
                                   std::string(builtin::gabarito_licence()) + "\n\nPixelify Sans\n\n" +
                                   std::string(builtin::pixelify_sans_licence());
    return all;
}

Fonts::Fonts() {
    if (FT_Init_FreeType(&lib_)) broken("built-in font");
    for (int i = 0; i < font_count; ++i) {
        // FreeType reads a memory face from these bytes without copying them, so they must outlive
        // the face; i is both the Font value and the index in faces_.
        auto bytes = font_bytes(Font(i));
        if (FT_New_Memory_Face(lib_, reinterpret_cast<const FT_Byte*>(bytes.data()), FT_Long(bytes.size()), 0,
                               &faces_[i]) ||
            !FT_IS_SCALABLE(faces_[i]))
            broken("built-in font");
    }
}

Fonts::~Fonts() { release(); }

// Faces go before the library, since FT_Done_FreeType also frees the faces still open and a later
// FT_Done_Face would free them twice. The nulls let it run on a moved-from or already released
// object.
void Fonts::release() {
    for (auto& f : faces_) {
        if (f) FT_Done_Face(f);
        f = nullptr;
    }
    if (lib_) FT_Done_FreeType(lib_);
    lib_ = nullptr;
}

Fonts::Fonts(Fonts&& o) noexcept : lib_(std::exchange(o.lib_, nullptr)) {
    for (int i = 0; i < font_count; ++i) faces_[i] = std::exchange(o.faces_[i], nullptr);
}

Fonts& Fonts::operator=(Fonts&& o) noexcept {
    // Without this test a self-move would release the handles and then keep only nulls.
    if (this != &o) {
        release();
        lib_ = std::exchange(o.lib_, nullptr);
        for (int i = 0; i < font_count; ++i) faces_[i] = std::exchange(o.faces_[i], nullptr);
    }
    return *this;
}

std::optional<Fonts::Line> Fonts::line(Font f) const {
    FT_Face face = faces_[f];
    if (!face || face->units_per_EM == 0 || (face->ascender == 0 && face->descender == 0)) return std::nullopt;
    return Line{float(face->units_per_EM), float(face->ascender), float(face->descender)};
}

std::uint32_t Fonts::glyph(Font f, char32_t c) const { return FT_Get_Char_Index(faces_[f], FT_ULong(c)); }

float Fonts::advance(Font f, std::uint32_t glyph, float size) const {
    FT_Fixed adv = 0;
    // FT_LOAD_NO_SCALE yields font units, whatever size raster() has set: 600 units at 1000 per em
    // and size 50 give 30 pixels. An error counts as no width.
    if (FT_Get_Advance(faces_[f], glyph, FT_LOAD_NO_SCALE, &adv)) return 0;
    return float(adv) * size / float(faces_[f]->units_per_EM);
}

bool Fonts::has_kerning(Font f) const { return FT_HAS_KERNING(faces_[f]); }

float Fonts::kerning(Font f, std::uint32_t left, std::uint32_t right) const {
    FT_Vector k{};
    // k.x stays in font units here; lay_out multiplies it by size / upem.
    if (!has_kerning(f) || FT_Get_Kerning(faces_[f], left, right, FT_KERNING_UNSCALED, &k)) return 0;
    return float(k.x);
}

Glyph Fonts::raster(Font f, std::uint32_t glyph, float size) const {
    Glyph g;
    FT_Face face = faces_[f];
    // FreeType takes sizes in 1/64 points, and at 72 dpi a point is a pixel: size 12.5 becomes
    // 800. A size that rounds to 0 leaves the glyph empty.
    auto ch = FT_F26Dot6(std::lround(double(std::min(size, max_glyph_size)) * 64));
    if (!(ch >= 1) || FT_Set_Char_Size(face, 0, ch, 72, 72)) return g;
    // unhinted outlines: the bitmaps then scale smoothly with the cover and agree with the unscaled
    // advances the layout uses
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL))
        return g;
    const FT_Bitmap& bm = face->glyph->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0) return g;
    g.width = std::int32_t(bm.width);
    g.height = std::int32_t(bm.rows);
    g.xmin = face->glyph->bitmap_left;
    // bitmap_top counts up from the baseline to the top row, so a top of 10 with 13 rows puts the
    // bottom edge at -3.
    g.ymin = face->glyph->bitmap_top - g.height;
    g.coverage.resize(std::size_t(g.width) * std::size_t(g.height));
    for (std::int32_t r = 0; r < g.height; ++r) {
        // pitch is the byte distance between rows and may differ from the width, so rows are
        // copied one by one into the gapless coverage.
        const unsigned char* src = bm.buffer + std::ptrdiff_t(r) * bm.pitch;
        std::copy(src, src + g.width, g.coverage.data() + std::size_t(r) * std::size_t(g.width));
    }
    return g;
}

std::shared_ptr<const Glyph> Glyphs::get(const Fonts& fonts, Font f, char32_t c, float size) {
    // The bits of the float compare exactly and order strictly, which a NaN as a map key would
    // not.
    auto key = std::make_tuple(int(f), c, std::bit_cast<std::uint32_t>(size));
    if (auto it = map_.find(key); it != map_.end()) return it->second;
    if (map_.size() > bound - 1) map_.clear();
    auto g = std::make_shared<const Glyph>(fonts.raster(f, fonts.glyph(f, c), size));
    map_.emplace(key, g);
    return g;
}

namespace {

// Lays the text out as text() draws it and hands each glyph with its bitmap's top-left pixel (in the
// coordinates of x and y) to `each`.
template <class Each>
void lay_out(const Fonts& fonts, Glyphs& cache, Font f, std::string_view txt, float size, double x, double y,
             float spacing, Each each) {
    auto line = fonts.line(f);
    if (!line) broken("font");
    std::u32string chars;
    for (std::size_t i = 0; i < txt.size();) chars.push_back(os::utf8_next(txt, i));
    if (chars.empty() || !(size > 0) || !std::isfinite(size)) return;
    float s = size / line->upem;
    bool kern = fonts.has_kerning(f);
    std::vector<std::uint32_t> ids(chars.size());
    std::vector<float> adv(chars.size());
    double total = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) ids[i] = fonts.glyph(f, chars[i]);
    for (std::size_t i = 0; i < chars.size(); ++i) {
        adv[i] = fonts.advance(f, ids[i], size) + spacing;
        // The kerning of a pair goes into the advance of its left glyph, so the total and the pen
        // both count it.
        if (kern && i + 1 < chars.size()) adv[i] += fonts.kerning(f, ids[i], ids[i + 1]) * s;
        total += adv[i];
    }
    double pen = x - total / 2;
    // With size 100, upem 1000, ascent 900 and descent -300 the line's box is 120 high, so it
    // starts 10 above y and the baseline lies at y + 80.
    double baseline = y + (double(size) - double(line->ascent - line->descent) * s) / 2 + double(line->ascent) * s;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        auto g = cache.get(fonts, f, chars[i], size);
        // The pen stays fractional and only each glyph's position is rounded, so rounding errors
        // do not add up along the line.
        each(*g, std::int64_t(round_sat(double(g->xmin) + pen)), std::int64_t(round_sat(baseline - g->ymin - g->height)));
        pen += adv[i];
    }
}

}  // namespace

void text(Target out, const Fonts& fonts, Glyphs& cache, Font f, std::string_view txt, float size, double x,
          double y, Rgb colour, float alpha, float spacing, std::int32_t ox, std::int32_t oy) {
    lay_out(fonts, cache, f, txt, size, x, y, spacing, [&](const Glyph& g, std::int64_t left, std::int64_t top) {
        left -= ox;
        top -= oy;
        // only the rows and columns of the bitmap that land inside the target
        std::int64_t c0 = std::max<std::int64_t>(0, -left), c1 = std::min<std::int64_t>(g.width, out.w - left);
        // With left = -3, a glyph 10 wide and a target 5 wide, columns 3 to 7 are drawn; a glyph
        // wholly outside gives an empty range.
        std::int64_t r0 = std::max<std::int64_t>(0, -top), r1 = std::min<std::int64_t>(g.height, out.h - top);
        for (std::int64_t r = r0; r < r1; ++r) {
            const std::uint8_t* cov = g.coverage.data() + r * g.width;
            std::uint8_t* row = out.data + ((top + r) * out.w + left) * 4;
            for (std::int64_t c = c0; c < c1; ++c) {
                float a = float(cov[c]) / 255.0f * alpha;
                // At alpha 1 a coverage of 1 (0.0039) still blends; at alpha 0.5 (0.002) it is
                // skipped.
                if (a > 0.003f) mix3(row + c * 4, colour, a);
            }
        }
    });
}

Rect text_box(const Fonts& fonts, Glyphs& cache, Font f, std::string_view txt, float size, double x, double y,
              float spacing) {
    Rect box;
    lay_out(fonts, cache, f, txt, size, x, y, spacing, [&](const Glyph& g, std::int64_t left, std::int64_t top) {
        // Blank glyphs such as a space move the pen but change no pixel, so they must not widen
        // the box.
        if (g.width > 0 && g.height > 0) box = unite(box, Rect{sat(double(left)), sat(double(top)), g.width, g.height});
    });
    return box;
}

}  // namespace scene
