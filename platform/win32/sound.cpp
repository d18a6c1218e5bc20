// System sounds through winmm's PlaySoundW.
#include <windows.h>
#include <mmsystem.h>

#include "platform/os/sound.h"
#include "platform/win32/wide.h"

namespace os::sound {

bool play_alias(std::string_view alias) {
    return ::PlaySoundW(win32::wide(alias).c_str(), nullptr, SND_ALIAS | SND_NODEFAULT | SND_ASYNC) != FALSE;
}

}  // namespace os::sound
