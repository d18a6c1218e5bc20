// The opening animation's window: a topmost layered tool window of class "KorvelinOpening" that never
// takes the focus and lets every click through, showing a premultiplied 32-bit B, G, R, A bitmap with
// per-pixel alpha (UpdateLayeredWindow). Also the screen facts it is placed by and the compositor's
// pace it draws at. A window belongs to the thread that opened it: use it only there.
#pragma once
#include <cstdint>
#include <memory>
#include <span>

#include "platform/os/error.h"

namespace os {

// The system DPI (GetDpiForSystem).
unsigned system_dpi();

struct Rect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The primary monitor's work area, without the taskbar (SystemParametersInfoW, SPI_GETWORKAREA).
Result<Rect> work_area();

// Waits for the next composition of the desktop (DwmFlush); false when that failed.
bool wait_composition();

class LayeredWindow {
public:
    // Registers the window class (once; the registration stays), creates the hidden window at (0, 0)
    // with a width × height size, and a width × height top-down 32-bit DIB section selected into a
    // memory context compatible with the screen.
    static Result<LayeredWindow> open(int width, int height);

    LayeredWindow(LayeredWindow&&) noexcept;
    LayeredWindow& operator=(LayeredWindow&&) noexcept;
    // Puts the memory context's first bitmap back, deletes the DIB, both contexts and the window.
    ~LayeredWindow();

    // Replaces the bitmap with a new width × height one, every pixel zero (transparent; a DIB section's
    // memory comes zero-filled); on failure the old one stays.
    Result<void> resize(int width, int height);
    int width() const;
    int height() const;
    // The bitmap's pixels: rows top-down, 4 × width bytes each (B, G, R, A, premultiplied).
    std::span<std::uint8_t> pixels();

    // Puts the bitmap on the screen with its top-left corner at (x, y), moving and resizing the window
    // to it, with `alpha` as constant alpha over the per-pixel alpha.
    Result<void> update(std::int32_t x, std::int32_t y, std::uint8_t alpha);
    // Makes the window visible without activating it.
    void show();
    // Removes and dispatches every message waiting for the calling thread.
    static void pump();

    struct Impl;

private:
    explicit LayeredWindow(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace os
