// The opening's command: `ready`, which the page calls once it has drawn itself.
#pragma once
#include <chrono>
#include <functional>
#include <optional>

#include "app/src/cmd/dispatch.h"
#include "app/src/core/show.h"
#include "app/src/opening/channel.h"

namespace opening {

// Argument `logo`: absent, null or three numbers (checked, not used). Hands the main window's
// rectangle to the animation, waits at most 4 seconds for the morph to reach it, then shows and
// focuses the window. Answers null.
[[nodiscard]] cmd::Answer ready(const cmd::Args& a);

// The window "main" as `ready` sees it.
struct MainWindow {
    std::function<bool()> exists;
    std::function<std::optional<core::MainRect>()> outer;  // nothing when the window cannot tell
    std::function<void()> show;
    std::function<void()> focus;
};
// The window through the framework's hooks (core/show.h).
MainWindow main_window();

// What `ready` does after its argument check: with `slot` filled, sends the rectangle and waits for
// the reply at most `limit`; then show, then focus.
void hand_over(const MainWindow& win, SenderSlot& slot, std::chrono::steady_clock::duration limit);

inline constexpr std::chrono::seconds ready_limit{4};

}  // namespace opening
