// The graphics commands: the report, the per-game profile switch and frame cap, the checkup's graphics
// rows, the comparison with the NVIDIA boost and the Profile Inspector import.
#pragma once
#include "app/src/cmd/dispatch.h"

namespace gpu {

cmd::Answer gpu_view(const cmd::Args& a);     // the graphics report of every catalogue game
cmd::Answer gpu_game(const cmd::Args& a);     // id, on: the game's own profile settings on or off
cmd::Answer gpu_cap(const cmd::Args& a);      // id, fps (a number, or null / absent to remove it)
cmd::Answer gpu_checks(const cmd::Args& a);   // the Resizable BAR and G-SYNC rows
cmd::Answer gpu_compare(const cmd::Args& a);  // the driver's global profile beside the boost levels
cmd::Answer gpu_nip(const cmd::Args& a);      // text: a Profile Inspector export, compared the same way

}  // namespace gpu
