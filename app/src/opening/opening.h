// The opening animation: a small topmost window of its own in which particles spiral into a sun while
// the hidden main window's page loads; on `ready` the sun flies onto the main window and fades out
// over it; without `ready` it gives up after 12 seconds and shows the main window itself.
#pragma once
#include <functional>

#include "app/src/opening/channel.h"

namespace opening {

// Normal window mode, at start-up, once: creates the opening channel, puts its sending end into
// SENDER and starts the animation on a detached thread with the receiving end. Call it after making
// the process DPI aware and before building the window (the animation runs until the page's `ready`
// or its 12-second give-up, then shows the main window through core::show_main).
// Failing to start the thread is fatal (crash note).
void start();

// Where the animation's time comes from, and how it waits when the compositor cannot pace it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() = 0;            // seconds, monotonic
    virtual void sleep(double seconds) = 0;
};
Clock& steady_clock();

// How the animation ended, for tests.
struct Summary {
    enum class End {
        no_window,    // the window or its bitmap could not be made: nothing was drawn
        gave_up,      // no `ready` within 12 seconds: the main window was shown (when the callback is stored)
        handed_over,  // the morph reached the main window, answered and faded
        no_overlay,   // a `ready` came but the hand-over's surfaces could not be made: answered at once
    };
    End end = End::no_window;
    int frames = 0;           // frames put on the screen
    int failed_updates = 0;   // of those, the ones the window refused
    float handover_t = -1;    // animation time when the hand-over began
    float reply_e = -1;       // hand-over time when the reply was sent
};

// The thread body; returns when the animation is over, dropping the receiving end.
Summary run(Receiver rx);
// The same with the time source and the show-main callback given (tests).
Summary run(Receiver rx, Clock& clock, const std::function<bool()>& show_main);

}  // namespace opening
