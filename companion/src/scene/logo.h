// The bouncing logo: its motion between the cover's edges, its colour at every hit (and the rainbow
// after a corner hit), and the rendering of its picture from the ball or an icon mask.
#pragma once
#include <cstdint>
#include <string_view>

#include "companion/src/scene/scene.h"

namespace scene {

// Colours by hits mod 8: the built-in ball's, and every other logo's.
extern const Rgb ball_colours[8];
extern const Rgb icon_colours[8];

// The share of the mask's height (and width) that is margin on each side of the shape: 92 / 240.
inline constexpr float mask_margin = 0.38333f;

struct Bounce {
    std::uint64_t hits = 0;
    float x = 0.2f, y = 0.3f;  // the shape box's place as a fraction of the free space
    float dx = 1, dy = 1;
    std::uint32_t corners = 0;
    float rainbow = 0, rainbow_step = 0;
    float blend = 1;
    bool ball = false;

    enum Event : int { nothing = 0, recolour = 1, edge = 2, corner = 3 };
    struct Step {
        Event event = nothing;
        float px = 0, py = 0;  // the ripple's centre for edge and corner hits, cover pixels
    };
    // Moves the box by dt seconds at speed `spd` on a W x H cover with a logo of lw x lh. A hit counts
    // only while the box moves toward that edge, so a box resting on an edge is not hit again.
    Step step(float dt, std::string_view spd, float W, float H, float lw, float lh);
};

// The moving logo of one cover: the shape box's size and its bounce.
struct Motion {
    float w = 1, h = 1;
    Bounce bounce;
};

// The speed (share of the width per second) and size (share of the height) the settings ask for.
float speed_factor(std::string_view spd);
float size_factor(std::string_view size);

// Sets up the logo when the cover's fade-in ends: its box size, a new bounce, and its first picture.
Motion start_logo(Scene& s);
// The logo's current colour.
Rgb logo_colour(const Bounce& b);
// Renders the scene's logo picture in the current colour at the motion's size and place.
void color(Scene& s, const Motion& m);
// Where the logo picture lies for the motion's position (the mask's margin sticks out on every side).
std::int32_t logo_left(const Scene& s, const Motion& m);
std::int32_t logo_top(const Scene& s, const Motion& m);

// The logo pictures are at most this many pixels on a side; on covers where the asked size would be
// larger (beyond about 7,000 pixels high with size "l") the logo is drawn at this bound.
inline constexpr float max_logo_side = 4096;

}  // namespace scene
