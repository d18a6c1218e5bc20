// Which of the pictures in the data folder the companion takes instead of its built-in ones.
#pragma once
#include "lib/config/png.h"

namespace scene {

// cat.png and led.png: 14 frames stacked vertically, more than 200 pixels high and more than 20 wide.
inline bool usable_strip(const Picture& p) { return p.height > 200 && p.height % 14 == 0 && p.width > 20; }
// icon.png: both sides more than 99 pixels.
inline bool usable_icon(const Picture& p) { return p.width > 99 && p.height > 99; }

}  // namespace scene
