// How the covers come and how often the frame tick runs: the fade-in and the timer period.
#pragma once
#include <cstdint>
#include <span>

namespace win {

// The layered alpha t seconds into the 0.45-second fade-in: 255 x (1 - (1 - l)^2), l = min(t / 0.45, 1).
std::uint8_t fade_alpha(float t);
// Whether the fade-in has run its course t seconds after the rebuild.
inline bool faded_in(float t) { return t / 0.45f >= 1; }

// What one visible cover shows, for the period.
struct Shows {
    bool logo = false;      // centre element "dvd"
    bool sprite = false;    // "cat" or "led"
    bool animated = false;  // an animated background
};

struct Period {
    std::uint32_t ms = 1000;
    std::uint32_t tolerance = 100;  // of the coalescable timer
    friend bool operator==(const Period&, const Period&) = default;
};

// 33 ms while a logo bounces, 125 ms for sprites and animated backgrounds, else 1000 ms, the smallest
// over the visible covers; at most 125 ms until the start-up hint is over; with no visible cover 125 ms
// before that and 1000 ms after. The tolerance is 0 below 100 ms, 15 ms below 1000 ms, else 100 ms.
Period period(std::span<const Shows> visible, bool intro_done);

}  // namespace win
