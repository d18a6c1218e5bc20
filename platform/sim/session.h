// What the runnable Linux program adds around the simulated PC: the environment a Windows program
// finds (folders, drive, user), and a drive with the everyday clutter a real one has.
#pragma once

namespace sim {

// Sets LOCALAPPDATA, APPDATA, USERPROFILE, ProgramData, SystemRoot, SystemDrive and USERNAME to the
// simulated PC's folders where they are not set already. KORVELIN_DATA is pinned first to the data
// folder in use, so that the data folder does not move once LOCALAPPDATA exists.
void export_environment();

// On a drive folder that does not exist yet: creates the user's folders, some temporary files and crash
// dumps of various ages, so the clean-up has something real to show, and the games' settings files with
// their Steam install (games_pc.h). Called only for a machine that was just created, never by the
// program's child processes.
void furnish_drive();

}  // namespace sim
