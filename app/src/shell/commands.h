// The shell's own commands: start-up state, companion control, the settings file, the Windows, vendor
// and site pages, about and the crash note, the companion look save, quit, Boost profiles and undo
// everything.
#pragma once
#include <string>
#include <vector>

#include "app/src/cmd/dispatch.h"

namespace shell {

// boot: {page, version, narvo, status, solo, sound, pc}.
cmd::Answer boot(const cmd::Args& a);
// status: {on, screens}.
cmd::Answer status(const cmd::Args& a);
// start_narvo {preview: bool}: null.
cmd::Answer start_narvo(const cmd::Args& a);
// stop_narvo: null.
cmd::Answer stop_narvo(const cmd::Args& a);
// open_korvelin: starts the program's normal window; null.
cmd::Answer open_korvelin(const cmd::Args& a);
// set_sound {on: bool}: null.
cmd::Answer set_sound(const cmd::Args& a);
// save_pc {pc: any}: null, or "That is too much text." above 8000 bytes of compact JSON.
cmd::Answer save_pc(const cmd::Args& a);
// quit: ends the program with exit code 0.
cmd::Answer quit(const cmd::Args& a);

// open_setting, open_link, sell_open {id: text}: null, or "Unknown page".
cmd::Answer open_setting(const cmd::Args& a);
cmd::Answer open_link(const cmd::Args& a);
cmd::Answer sell_open(const cmd::Args& a);
// about_info: {version, data_dir, install_dir, crash}.
cmd::Answer about_info(const cmd::Args& a);
// crash_clear: null, or the system's text of a failed delete.
cmd::Answer crash_clear(const cmd::Args& a);

// save_narvo {cfg: Config, art: Art}: null.
cmd::Answer save_narvo(const cmd::Args& a);

// Boost profiles (profile_commands.cpp). profile_export: the profile text of what is on now;
// profile_save: that text written to the profile file, answered with its path; profile_read: the saved
// file's text; profile_check {text}: the plan {items, korv, auto, hotkey}; profile_apply {text}: a sentence.
cmd::Answer cmd_profile_export(const cmd::Args& a);
cmd::Answer cmd_profile_save(const cmd::Args& a);
cmd::Answer cmd_profile_read(const cmd::Args& a);
cmd::Answer cmd_profile_check(const cmd::Args& a);
cmd::Answer cmd_profile_apply(const cmd::Args& a);
// undo_all: a sentence.
cmd::Answer cmd_undo_all(const cmd::Args& a);

}  // namespace shell
