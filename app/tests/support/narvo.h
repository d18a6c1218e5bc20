// The real companion in the Linux tests: the Linux build's Narvo.exe beside the test program, started
// by the main program's commands as a process of its own, working on the same simulated PC (kept in a
// file of the data folder) and seen there through its windows.
#pragma once
#include <chrono>
#include <vector>

#include "platform/os/mutex.h"
#include "platform/os/process.h"
#include "platform/sim/machine.h"
#include "platform/tests/support/testing.h"

namespace testing_support {

// The companion's windows as the machine lists them: its main window and the covers.
inline std::vector<sim::Window> narvo_windows(std::string_view cls = "KorvelinNarvoScreen") {
    return sim::read([&](const sim::Machine& m) {
        std::vector<sim::Window> out;
        for (auto& w : m.desktop.windows)
            if (w.live && w.cls == cls) out.push_back(w);
        return out;
    });
}

// It runs, with `covers` covers made.
inline bool narvo_up(std::size_t covers = 1) {
    return narvo_windows("KorvelinNarvo").size() == 1 && narvo_windows().size() == covers;
}

// Nothing of it is left: no window of its classes and no hotkey on a window.
inline bool narvo_gone() {
    return narvo_windows("KorvelinNarvo").empty() && narvo_windows().empty() && sim::read([](const sim::Machine& m) {
               for (auto& r : m.hotkeys.registered)
                   if (r.window) return false;
               return true;
           });
}

// Ends a companion that runs or is starting (it holds its mutex from early on): once its window is
// there, WM_CLOSE as the main program posts it, then until it is gone.
inline bool end_narvo() {
    if (!os::mutex_exists("Local\\KorvelinNarvo")) return narvo_gone();
    eventually([] { return !narvo_windows("KorvelinNarvo").empty(); }, std::chrono::seconds(5));
    for (auto& w : narvo_windows("KorvelinNarvo")) (void)os::window::post(w.id, os::window::msg_close);  // one may be going already
    return eventually(narvo_gone);
}

}  // namespace testing_support
