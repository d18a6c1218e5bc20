// The pictures a cover's centre element draws: the files the main program baked into the data folder
// when they fit their layouts, else the built-in ones. A file's size is read from its PNG header and
// checked before anything is decoded, so a picture of the wrong size costs no decoding and no memory.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "companion/src/scene/scene.h"
#include "lib/config/config.h"
#include "lib/config/png.h"

namespace scene {

// Width and height from the PNG signature and header chunk; nothing when the bytes do not start so.
struct PngSize {
    std::size_t width = 0, height = 0;
};
std::optional<PngSize> png_size(std::string_view bytes);

// The built-in pictures (decoded once; a built-in picture that cannot be decoded ends the process).
const Picture& builtin_cat();         // 137 x 1274: 14 frames of 137 x 91
const Picture& builtin_led();         // 548 x 5096: 14 frames of 548 x 364
const Picture& builtin_icon();        // 449 x 424 logo mask
const Picture& builtin_ball();        // 424 x 424 ball mask
const Picture& builtin_ball_shade();  // 848 x 424: the ball's two shading frames

// Reads a file of the data folder by name ("cat.png"); nothing when it is missing or unreadable.
using Reader = std::function<std::optional<std::string>(std::string_view name)>;

// The pictures for the settings' centre element: "cat" and "led" take cat.png or led.png when it is a
// strip (more than 200 pixels high, a multiple of 14, more than 20 wide); "dvd" with `ball` takes the
// built-in ball; "dvd" without it takes icon.png when both sides are at least 100 pixels, and photo.png
// when `photo` is set; any other centre takes none.
Pictures pictures(const config::Config& cfg, const Reader& read);

// The same, reading the files from `folder`.
Pictures pictures(const config::Config& cfg, const std::filesystem::path& folder);

}  // namespace scene
