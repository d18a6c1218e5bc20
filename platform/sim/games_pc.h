// The simulated PC's Steam install and game settings files.
#pragma once

namespace sim {

struct Machine;

// The current user's Steam registry values (SteamPath in Steam's own spelling).
void steam_install(Machine& m);

// Writes the settings files of the supported games, Steam's library list and its accounts' folders onto
// the machine's drive (C:) and its second drive (D:, the folder beside the drive named like it with
// "-D"), at the places the games use below the machine's known folders. Existing files are replaced.
void furnish_games(const Machine& m);

}  // namespace sim
