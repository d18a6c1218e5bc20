// Pixels into one of the program's windows, as 32-bit top-down device-independent bitmaps without
// compression (blue, green, red, unused; DIB_RGB_COLORS): answering WM_PAINT, and drawing a frame
// straight into the window outside of it.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/os/wnd.h"

namespace os::wnd {

// BeginPaint and EndPaint around the copying of the update region's pixels.
class Paint {
public:
    explicit Paint(Handle w);
    ~Paint();
    Paint(const Paint&) = delete;
    Paint& operator=(const Paint&) = delete;

    // The rectangles of the window's update region, in window pixels, without overlaps (at most 32;
    // beyond that the region's bounding box alone).
    const std::vector<Area>& areas() const { return areas_; }
    // SetDIBitsToDevice: `pixels` holds at.w x at.h pixels, four bytes each, rows from the top.
    void blit(const Area& at, std::span<const std::uint8_t> pixels);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    std::vector<Area> areas_;
};

struct Piece {
    Area at;                              // window pixels
    std::span<const std::uint8_t> pixels;  // at.w x at.h pixels
};

// One frame through the window's device context (GetDC): the sw x sh bitmap `small` stretched over the
// whole window (COLORONCOLOR, source copy), leaving out every rectangle of `keep_out` (excluded from the
// clip), then each piece copied at full resolution.
void draw(Handle w, std::span<const std::uint8_t> small, std::int32_t sw, std::int32_t sh,
          std::span<const Area> keep_out, std::span<const Piece> pieces);

}  // namespace os::wnd
