// The simulated PC's side of the opening window (os::LayeredWindow and friends): what the screen
// reports, what fails, and what the window was given, so tests can look at every frame.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/layered.h"

namespace sim::layered {

struct Settings {
    unsigned dpi = 96;
    // nothing: the primary monitor of the simulated PC less a 48-pixel taskbar (scaled by dpi) at its foot
    std::optional<os::Rect> work_area;
    bool fail_open = false;    // window creation fails
    bool fail_resize = false;  // a new bitmap cannot be made
    bool fail_update = false;  // UpdateLayeredWindow fails
    bool keep_frames = false;  // keep every frame's pixels (else only the last frame's)
    // What waiting for the compositor does; nothing: sleeps a 60 Hz frame and succeeds.
    std::function<bool()> flush;
};

struct Frame {
    std::int32_t x = 0, y = 0;
    int w = 0, h = 0;
    std::uint8_t alpha = 0;
    // the bitmap as given, w × h × 4 bytes, premultiplied B, G, R, A; kept only with keep_frames
    std::vector<std::uint8_t> bgra;
};

struct Log {
    int opened = 0;      // windows created
    int closed = 0;      // windows destroyed
    int alive = 0;       // windows open now
    int shown = 0;       // show() calls (never an activation)
    int resized = 0;
    std::size_t updates = 0;
    std::string window_class = "KorvelinOpening";
    std::vector<Frame> frames;  // one per update, in order
};

// Replaces the settings and empties the log.
void configure(Settings s = {});
Log log();
// The pixels of the latest update (whether or not every frame's are kept).
std::vector<std::uint8_t> last_pixels();

}  // namespace sim::layered
