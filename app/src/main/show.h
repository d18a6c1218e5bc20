// Hooks the window's framework fills: the show-main-window callback (filled once when the window is
// set up, called by the opening animation when it hands over or gives up) and the way to end the program.
#pragma once
#include <functional>
#include <string_view>

namespace shell {

// Stores the callback; when one is stored already, the new one is dropped.
void set_show_main(std::function<void()> f);
// Runs the stored callback; false when none is stored yet.
bool show_main();

// Ends the program from a command (quit, installing an update): the framework stores how; before
// that, the process simply exits with the code.
void set_exit_app(std::function<void(int)> f);
[[noreturn]] void exit_app(int code);

// Events to the page ("defender" with "scanning" and "done"): the framework stores how it emits them;
// until then emitting does nothing. The payload is one JSON value as compact text ("\"done\"").
void set_emit(std::function<bool(std::string_view event, std::string_view payload)> f);
// False when no emitter is stored yet or it could not emit.
bool emit(std::string_view event, std::string_view payload);

}  // namespace shell
