#include "app/src/opening/commands.h"

namespace opening {

MainWindow main_window() {
    return {
        [] { return core::has_main(); },
        [] { return core::main_rect(); },
        [] { core::show_main(); },
        [] { core::focus_main(); },
    };
}

void hand_over(const MainWindow& win, SenderSlot& slot, std::chrono::steady_clock::duration limit) {
    if (!win.exists()) return;
    if (slot.filled()) {
        if (auto r = win.outer()) {
            auto [reply, wait] = reply_channel();
            // a failed send (the animation is over) drops the message with its reply end, and the
            // wait below ends at once
            slot.send(Ready{std::move(reply), float(r->x), float(r->y), float(r->w), float(r->h)});
            (void)wait.wait_for(limit);  // answered, dropped or out of time: the window is shown either way
        }
    }
    win.show();
    win.focus();
}

cmd::Answer ready(const cmd::Args& a) {
    (void)a.opt_triple("logo");  // checked only: the page's logo position is not used
    hand_over(main_window(), SENDER, ready_limit);
    return cmd::json(nullptr);
}

}  // namespace opening
