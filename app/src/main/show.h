// The show-main-window callback: filled once when the window is set up, called by the opening
// animation when it hands over (or gives up).
#pragma once
#include <functional>

namespace shell {

// Stores the callback; when one is stored already, the new one is dropped.
void set_show_main(std::function<void()> f);
// Runs the stored callback; false when none is stored yet.
bool show_main();

}  // namespace shell
