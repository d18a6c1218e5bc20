// The companion Narvo.exe on the simulated PC.
#pragma once
#include <cstdint>

#include "platform/os/process.h"

namespace sim {

// "--start" or "--try <secs>": opens the companion's hidden main window of class KorvelinNarvo, which
// goes again on WM_CLOSE (its messages are kept in the window's `received`). When such a window exists
// already the request is handed to it and nothing new opens, as the real companion's single instance
// does. The window stands for the whole program (no process entry is listed for it, since WM_CLOSE only
// removes the window), and a preview does not end by itself. Other command lines open nothing. Exit 0.
std::uint32_t narvo_tool(const os::proc::Launch& l);

}  // namespace sim
