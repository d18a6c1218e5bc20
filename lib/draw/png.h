// PNG files of pixmaps (contact sheets, baked test pictures): 8-bit straight-alpha RGBA.
#pragma once
#include <optional>
#include <string>

#include "lib/draw/pixmap.h"

namespace draw {

// The bytes of a PNG file of the pixmap; nothing when the encoder fails.
std::optional<std::string> encode_png(const Pixmap& p);

}  // namespace draw
