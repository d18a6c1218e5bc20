// Hooks the window's framework fills: the show-main-window callback (filled once when the window is
// set up, called by the opening animation when it hands over or gives up) and the way to end the program.
#pragma once
#include <functional>

namespace shell {

// Stores the callback; when one is stored already, the new one is dropped.
void set_show_main(std::function<void()> f);
// Runs the stored callback; false when none is stored yet.
bool show_main();

// Ends the program from a command (quit, installing an update): the framework stores how; before
// that, the process simply exits with the code.
void set_exit_app(std::function<void(int)> f);
[[noreturn]] void exit_app(int code);

}  // namespace shell
