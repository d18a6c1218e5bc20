// What the runnable Linux program adds around the simulated PC: the environment a Windows program
// finds (folders, drive, user), and a drive with the everyday clutter a real one has.
#pragma once

namespace sim {

// Where the Linux program keeps its data when KORVELIN_DATA does not say: "Korvelin" in the user's own
// data folder ($XDG_DATA_HOME, else ~/.local/share), never a shared temporary folder. The folders it
// creates are the user's alone (0700). Pins KORVELIN_DATA to it; a set KORVELIN_DATA is kept as it is.
void pin_data_folder();

// Sets LOCALAPPDATA, APPDATA, USERPROFILE, ProgramData, SystemRoot, SystemDrive and USERNAME to the
// simulated PC's folders where they are not set already. KORVELIN_DATA is pinned first (pin_data_folder),
// so that the data folder does not move once LOCALAPPDATA exists.
void export_environment();

// On a drive folder that does not exist yet: creates the user's folders, some temporary files and crash
// dumps of various ages, so the clean-up has something real to show, and the games' settings files with
// their Steam install (games_pc.h). Called only for a machine that was just created, never by the
// program's child processes.
void furnish_drive();

}  // namespace sim
