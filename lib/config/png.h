// PNG file bytes -> straight-alpha 8-bit RGBA pixels.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace scene {

struct Picture {
    std::vector<std::uint8_t> pixels;  // 4 * width * height bytes, rows top-down, R G B A
    std::size_t width = 0;
    std::size_t height = 0;
};

// Pictures larger than this are refused like damaged ones: no side above 16,384 pixels and no more than
// 64 MiB of RGBA, far above the largest picture the program bakes (548 x 5096).
inline constexpr std::size_t max_side = 16384;
inline constexpr std::size_t max_bytes = 64u << 20;

std::optional<Picture> png(std::string_view bytes);

}  // namespace scene
