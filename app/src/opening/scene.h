// What the opening animation draws, as pure functions of time: the window's geometry, 22 particles
// spiralling in, the sun emblem growing and breathing, the ripple ring, and the hand-over morph from
// the sun to the main window's rectangle. Times are in seconds (single precision), sizes in pixels.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "lib/draw/paint.h"
#include "lib/draw/path.h"
#include "lib/draw/pixmap.h"
#include "platform/os/layered.h"

namespace opening {

inline constexpr int particle_count = 22;

// The size unit, the square window and where it sits.
struct Geometry {
    float u = 54;          // DPI ÷ 96 × 54
    int side = 335;        // ceil(6.2u)
    float hs = 167.5f;     // side ÷ 2
    std::int32_t cx = 0, cy = 0;  // work-area centre
    std::int32_t x = 0, y = 0;    // window's top-left corner: round(cx − hs), round(cy − hs)
};
Geometry geometry(unsigned dpi, const os::Rect& work);

// A fixed hash of x to a number from 0 to 1.
float rnd(std::uint32_t x);

struct Randoms {
    float dur = 0, ang = 0, dist = 0, size = 0, rot = 0;
};
Randoms randoms(int i);

// Cubic in-out easing.
float ease(float p);
float smoothstep(float z);

struct Particle {
    bool visible = false;  // false once its path is finished
    int shape = 0;         // 0 heart, 1 star, 2 paw, 3 dot
    int colour = 0;        // palette index
    std::uint8_t alpha = 0;
    float x = 0, y = 0;    // centre in the window
    float spin = 0;        // degrees
    float scale = 0;       // pixels per shape unit
};
Particle particle(int i, float t, const Geometry& g);

struct Sun {
    float radius = 0;
    float alpha = 0;
};
Sun sun(float t, float u);

struct Ring {
    bool visible = false;
    float radius = 0, width = 0;
    std::uint8_t alpha = 0;
};
Ring ring(float t, float u);

extern const std::array<draw::Color, 6> palette;

// The four particle shapes in unit coordinates, built once.
const std::array<draw::Path, 4>& shapes();

// One frame of the opening at time t onto a side × side pixmap.
void draw_frame(draw::Pixmap& surface, float t, const Geometry& g);

// The emblem with its sphere of radius r centred at (cx, cy), at alpha a; nothing below radius 0.5.
void draw_sun(draw::Pixmap& surface, float cx, float cy, float r, float a);

// The hand-over: the overlay that frames the main window's rectangle with a margin.
struct Overlay {
    float m = 0;            // ceil(0.07 × max(w, h))
    int w = 0, h = 0;       // ceil(w + 2m) × ceil(h + 2m)
    std::int32_t x = 0, y = 0;  // round(x − m), round(y − m)
};
// Nothing when the rectangle cannot be framed by a drawable overlay (not finite, or too large).
std::optional<Overlay> overlay(float x, float y, float w, float h);

struct Circle {
    float x = 0, y = 0, r = 0;
};
struct Target {
    float x = 0, y = 0, w = 0, h = 0;
};

// The outline's shape at progress a: centre, half sizes, superellipse exponent, wobble strength,
// and how much of the sun still shows.
struct MorphShape {
    float x = 0, y = 0, rx = 0, ry = 0, n = 2, wobble = 0, sun = 1;
};
MorphShape morph_shape(float a, const Circle& start, const Target& target);
// The 260-point closed outline at progress a and hand-over time e.
draw::Path morph_outline(float a, float e, const Circle& start, const Target& target);

// The morph's paint: a radial gradient centred on the target with radius 1.2 × its height, warm
// orange at the centre and pale cream at the edge.
std::vector<draw::Stop> morph_stops();

// One hand-over's frames, drawn straight into the window's bitmap. The paint is the same in every
// frame, so it is rendered once (make, which can run ahead on another thread) and each frame copies it
// inside its outline. A frame writes only what changed since the previous one: the previous outline's
// pixels outside the new one are cleared, and pixels that already hold the paint are left alone.
class Morph {
public:
    // The paint for a width × height overlay whose window is `target`; only the pixels inside `clip`
    // (the part of the overlay on the screen; nothing: all of it) are ever written. With `sun_radius`
    // (the largest start radius a frame will be given) the sun is drawn once here at the largest size
    // it swells to and scaled down in each frame; without it each frame draws it anew. Nothing when
    // the memory cannot be had.
    static std::optional<Morph> make(int width, int height, const Target& target, std::optional<draw::Box> clip = {},
                                     float sun_radius = 0);
    // The frame at progress a and hand-over time e, growing from `start`, onto `surface`: a bitmap of
    // the overlay's size that was transparent before this Morph's first frame and holds its previous
    // frame since. A surface of another size is left alone.
    void draw(draw::Pixmap& surface, float a, float e, const Circle& start);

private:
    struct Row {
        int x0 = 0, x1 = 0;  // the columns the previous frame wrote
        int f0 = 0, f1 = 0;  // of those, the run that holds the paint unchanged
    };
    Morph(draw::Pixmap paint, const Target& target, const draw::Box& clip)
        : paint_(std::move(paint)), target_(target), clip_(clip), rows_(std::size_t(clip.y + clip.h)) {}
    draw::Pixmap paint_;
    std::optional<draw::Pixmap> sun_;  // the sun at radius sun_r_, centred
    float sun_r_ = 0;
    Target target_;
    draw::Box clip_;
    std::vector<Row> rows_;
    draw::Box sun_box_;  // where the previous frame drew the sun
};

// One frame of the morph (a Morph made for this frame alone).
void draw_morph(draw::Pixmap& surface, float a, float e, const Circle& start, const Target& target);

// The hand-over's progress and the overlay's constant alpha at hand-over time e.
inline constexpr float morph_seconds = 0.72f;
float morph_progress(float e);
std::uint8_t handover_alpha(float e);

// Copies the pixmap into a layered window's bitmap (premultiplied B, G, R, A), over as many whole
// pixels as both hold.
void blit(const draw::Pixmap& surface, std::span<std::uint8_t> dst);

}  // namespace opening
