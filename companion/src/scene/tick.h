// What one frame tick does to one visible cover's scene, without a window: it either hands back the
// animated background (a quarter-size image to stretch over the window) with the sharp rectangles
// rendered at full resolution, or the rectangles that changed and must be repainted; and it moves the
// bouncing logo and its ripple. A cover that is stepped aside is simply not ticked: nothing is drawn
// for it and its state waits unchanged.
#pragma once
#include <optional>
#include <vector>

#include "companion/src/scene/logo.h"
#include "companion/src/scene/scene.h"

namespace scene {

// What the sprite area shows: the strip frame, the drift slot and the boxes of the "z" letters.
struct SpriteShown {
    int frame = 0;
    std::uint64_t slot = 0;
    Rect letters[3];
};

// The per-cover state the tick keeps besides the scene.
struct Stage {
    std::optional<Motion> motion;     // the moving logo ("dvd" only, once the fade-in has ended)
    std::optional<Rect> ripple_rect;  // the area last invalidated for the ripple
    float ripple_time = 0;            // seconds since the current ripple began
    // The time every paint of this cover renders with (Scene::render's T): the last tick's. Painting
    // with it keeps the screen exactly what the ticks invalidated for, so a sprite tick may repaint
    // only what changed.
    double T = 0;
    std::optional<SpriteShown> shown;  // nothing until a tick has repainted the whole sprite area
    // strip frame pairs and the rectangles (strip pixels) where they differ, as found so far
    std::vector<std::pair<std::pair<int, int>, std::vector<Rect>>> frame_diffs;
};

struct Tick {
    double T = 0;          // seconds since the companion started
    float dt = 0;          // seconds since the previous tick (limited to 0.1 here)
    Clock now;             // local time read this tick
    Clock last;            // local time of the previous tick
    bool slot_changed = false;  // floor(T / 20) differs from the previous tick's
    bool bg_due = false;        // animated backgrounds are due this tick
    bool sprite_due = false;    // the sprite is due this tick
};

// A rectangle rendered at full resolution, in the bitmap's byte order.
struct Piece {
    Rect rect;
    std::vector<std::uint8_t> pixels;
};

struct Plan {
    // The animated background of this tick: stretch it over the whole window, leaving out every
    // rectangle of `sharp`, then copy the sharp pieces in.
    std::optional<Image> background;
    std::vector<Piece> sharp;
    // Rectangles to invalidate (repainted through Scene::render), clipped to the cover.
    std::vector<Rect> invalid;
};

// One tick of one visible cover. A due sprite repaints only what changed since the last tick: the old
// and new boxes of the "z" letters and, when the strip frame changed, the parts of the sprite where the
// two frames differ; the whole sprite area when the drift moved it or nothing was shown yet. Paints
// must render with st.T for that to hold.
Plan tick(Scene& s, Stage& st, const Tick& t);

// When the cover's fade-in has ended: sets up the logo for "dvd" (nothing for other centres).
void start_motion(Scene& s, Stage& st);

// The start-up hint's opacity t seconds after the covers were built: in from 0.5 s, full from 0.9 s to
// 5.5 s, gone at 6.1 s, in steps of 1/8.
float hint_opacity(float t);
// Stores the hint opacity; the hint area to invalidate when it changed.
std::optional<Rect> set_hint(Scene& s, float opacity);

// The bands of at most 256 rows, clipped to the cover, in which a paint rectangle is rendered (a buffer
// never holds more than 256 rows of the cover).
std::vector<Rect> paint_bands(const Rect& paint, std::int32_t W, std::int32_t H);

}  // namespace scene
