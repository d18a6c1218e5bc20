// The five clock faces ("min", "pix", "flip", "orb", "wrd"), drawn into a composition buffer.
#pragma once
#include <array>
#include <string>

#include "companion/src/scene/scene.h"

namespace scene {

// The time in words: "twenty-five to three" at 14:33, "three o'clock" at 14:58.
std::string words(Clock c);
// The four flip cards: the shown hour and the minute, two digits each ("0905", "1207" at 0:07).
std::array<char, 4> flip_digits(Clock c, bool h24);

// Draws the face of the scene's clock style into `out`, which shows rectangle r of the cover; d is the
// 20-second drift. Nothing for "off" and for unknown styles.
void draw_clock(Scene& s, Target out, const Rect& r, Drift d, Clock c);

}  // namespace scene
