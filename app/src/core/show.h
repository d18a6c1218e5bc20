// Hooks the window's framework fills: the show-main-window callback (filled once when the window is
// set up, called by the opening animation when it hands over or gives up) and the way to end the program.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace core {

// Stores the callback; when one is stored already, the new one is dropped.
void set_show_main(std::function<void()> f);
// Runs the stored callback; false when none is stored yet.
bool show_main();

// Whether the show-main callback is stored, that is, whether the window "main" has been set up.
bool has_main();

// The window "main"'s outer rectangle on the screen, in physical pixels (for the opening's hand-over).
struct MainRect {
    std::int32_t x = 0, y = 0;
    std::uint32_t w = 0, h = 0;
};
// The framework stores how to ask the window for it (first store wins); main_rect gives nothing
// before that or when the window cannot tell.
void set_main_rect(std::function<std::optional<MainRect>()> f);
std::optional<MainRect> main_rect();

// Gives the window "main" the focus (brought to the front); the framework stores how (first store
// wins). focus_main is false when nothing is stored yet.
void set_focus_main(std::function<void()> f);
bool focus_main();

// Ends the program from a command (quit, installing an update): the framework stores how; before
// that, the process simply exits with the code.
void set_exit_app(std::function<void(int)> f);
[[noreturn]] void exit_app(int code);

// Events to the page ("defender" with "scanning" and "done"): the framework stores how it emits them;
// until then emitting does nothing. The payload is one JSON value as compact text ("\"done\"").
void set_emit(std::function<bool(std::string_view event, std::string_view payload)> f);
// False when no emitter is stored yet or it could not emit.
bool emit(std::string_view event, std::string_view payload);

}  // namespace core
