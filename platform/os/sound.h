// Short system sounds by their alias in the Windows sound scheme ("DeviceConnect").
#pragma once
#include <string_view>

namespace os::sound {

// PlaySoundW of the alias with SND_ALIAS | SND_NODEFAULT | SND_ASYNC: returns at once, and plays
// nothing (not even the default beep) when the scheme has no sound for it. False when it could not start.
[[nodiscard]] bool play_alias(std::string_view alias);

}  // namespace os::sound
