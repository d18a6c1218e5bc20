// Colours of the scene (floats on a 0 to 255 scale, unclamped until a pixel is written), the user's
// colour text, the hue wheel of the animated themes, the blend every element uses, and bilinear sampling
// of RGBA pictures.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "lib/config/png.h"

namespace scene {

struct Rgb {
    float r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A "#" and six hexadecimal digits as red, green, blue; 255, 122, 26 (the default "#ff7a1a") for any
// other text. Leading "#"s are stripped and the rest read as one hexadecimal number (one "+" allowed),
// but the whole text must be 7 bytes long, so "##ff7a1" is 15, 247, 161.
Rgb hex(std::string_view text);

// The colour of `hue` degrees with lightness l on the wheel channel = 255 (l - f clamp(min(k - 3, 9 - k),
// -1, 1)), k = (n + hue / 30) mod 12 for n = 0, 8, 4 (red, green, blue); f = lightness x saturation.
Rgb wheel(float hue, float l, float f);

// One colour byte c blended toward `to` by a: c + (to - c) a + 0.5, clamped to 0..255 and truncated.
inline std::uint8_t mix(std::uint8_t c, float to, float a) {
    float v = float(c) + (to - float(c)) * a + 0.5f;
    return std::uint8_t(std::clamp(v, 0.0f, 255.0f));
}
// The same on the three colour bytes p[0..2] (red, green, blue order of the composition buffer).
inline void mix3(std::uint8_t* p, const Rgb& to, float a) {
    p[0] = mix(p[0], to.r, a);
    p[1] = mix(p[1], to.g, a);
    p[2] = mix(p[2], to.b, a);
}

// The picture sampled bilinearly at pixel coordinates (x, y), (0, 0) being the centre of the top-left
// pixel; coordinates below 0 or NaN take pixel 0 and the last row and column repeat beyond the edges.
std::array<float, 4> samp(const Picture& p, float x, float y);

}  // namespace scene
