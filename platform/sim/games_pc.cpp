// The simulated PC's games: a Steam install in C:\Program Files (x86)\Steam with three accounts and a
// second library on D:, and the settings files of the 16 games whose graphics Korvelin can lower, as the
// games write them (sim/games/, compiled in).
#include <fstream>
#include <string_view>

#include "platform/sim/games_pc.h"
#include "platform/os/installer_files.h"
#include "platform/sim/machine.h"

namespace sim {

std::string_view games_valorant_GameUserSettings_ini();
std::string_view games_cs2_cs2_video_txt();
std::string_view games_cs2_cs2_user_convars_0_slot0_vcfg();
std::string_view games_fortnite_GameUserSettings_ini();
std::string_view games_apex_videoconfig_txt();
std::string_view games_apex_settings_cfg();
std::string_view games_overwatch_Settings_v0_ini();
std::string_view games_r6_GameSettings_ini();
std::string_view games_rivals_GameUserSettings_ini();
std::string_view games_rocketleague_TASystemSettings_ini();
std::string_view games_deadlock_video_txt();
std::string_view games_dota2_video_txt();
std::string_view games_pubg_GameUserSettings_ini();
std::string_view games_thefinals_GameUserSettings_ini();
std::string_view games_arcraiders_GameUserSettings_ini();
std::string_view games_bf6_PROFSAVE_profile();
std::string_view games_tarkov_Graphics_ini();
std::string_view games_warthunder_config_blk();
std::string_view games_steam_libraryfolders_vdf();

namespace {

namespace fs = std::filesystem;

// Where a file goes: a known folder of the machine ("documents", ...), "C" for the drive's root or
// "D" for the second drive, then the path below it.
struct Place {
    const char* base;
    const char* below;
    std::string_view (*bytes)();
};

const Place places[] = {
    {"C", "Program Files (x86)/Steam/steamapps/libraryfolders.vdf", games_steam_libraryfolders_vdf},
    {"C", "Program Files (x86)/Steam/userdata/88273451/730/local/cfg/cs2_video.txt", games_cs2_cs2_video_txt},
    {"C", "Program Files (x86)/Steam/userdata/88273451/730/local/cfg/cs2_user_convars_0_slot0.vcfg",
     games_cs2_cs2_user_convars_0_slot0_vcfg},
    {"C", "Program Files (x86)/Steam/userdata/1204993377/730/local/cfg/cs2_video.txt", games_cs2_cs2_video_txt},
    {"C", "Program Files (x86)/Steam/userdata/1204993377/730/local/cfg/cs2_user_convars_0_slot0.vcfg",
     games_cs2_cs2_user_convars_0_slot0_vcfg},
    {"C", "Program Files (x86)/Steam/steamapps/common/dota 2 beta/game/dota/cfg/video.txt", games_dota2_video_txt},
    {"D", "SteamLibrary/steamapps/common/Deadlock/game/citadel/cfg/video.txt", games_deadlock_video_txt},
    {"D", "SteamLibrary/steamapps/common/War Thunder/config.blk", games_warthunder_config_blk},
    {"documents", "My Games/Rainbow Six - Siege/0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9/GameSettings.ini",
     games_r6_GameSettings_ini},
    {"documents", "My Games/Rainbow Six - Siege/c5d6e7f8-09a1-4b2c-8d3e-4f5a6b7c8d9e/GameSettings.ini",
     games_r6_GameSettings_ini},
    {"documents", "Battlefield 6/settings/PROFSAVE_profile", games_bf6_PROFSAVE_profile},
    {"documents", "Overwatch/Settings/Settings_v0.ini", games_overwatch_Settings_v0_ini},
    {"documents", "My Games/Rocket League/TAGame/Config/TASystemSettings.ini", games_rocketleague_TASystemSettings_ini},
    {"saved_games", "Respawn/Apex/local/videoconfig.txt", games_apex_videoconfig_txt},
    {"saved_games", "Respawn/Apex/local/settings.cfg", games_apex_settings_cfg},
    {"local_app_data", "VALORANT/Saved/Config/7c2e91d4-3b5a-5f0e-9d1c-2a4b6c8d0e1f-eu/Windows/GameUserSettings.ini",
     games_valorant_GameUserSettings_ini},
    {"local_app_data", "VALORANT/Saved/Config/e0f1a2b3-c4d5-5e6f-8a9b-0c1d2e3f4a5b-na/Windows/GameUserSettings.ini",
     games_valorant_GameUserSettings_ini},
    {"local_app_data", "FortniteGame/Saved/Config/WindowsClient/GameUserSettings.ini", games_fortnite_GameUserSettings_ini},
    {"local_app_data", "Marvel/Saved/Config/Windows/GameUserSettings.ini", games_rivals_GameUserSettings_ini},
    {"local_app_data", "TslGame/Saved/Config/WindowsNoEditor/GameUserSettings.ini", games_pubg_GameUserSettings_ini},
    {"local_app_data", "Discovery/Saved/Config/WindowsClient/GameUserSettings.ini", games_thefinals_GameUserSettings_ini},
    {"local_app_data", "PioneerGame/Saved/Config/WindowsClient/GameUserSettings.ini", games_arcraiders_GameUserSettings_ini},
    {"roaming_app_data", "Battlestate Games/Escape from Tarkov/Settings/Graphics.ini", games_tarkov_Graphics_ini},
};

// Folders real installs have beside the accounts, which the account scans must pass over.
const Place folders[] = {
    {"C", "Program Files (x86)/Steam/userdata/41999730/config", nullptr},  // an account without CS2
    {"C", "Program Files (x86)/Steam/userdata/ac", nullptr},
    {"local_app_data", "VALORANT/Saved/Config/Windows", nullptr},
    {"local_app_data", "VALORANT/Saved/Config/WindowsClient", nullptr},
    {"local_app_data", "VALORANT/Saved/Config/CrashReportClient", nullptr},
};

fs::path resolve(const Place& p, const Machine& m) {
    auto root = m.drive.empty() ? drive_path("") : fs::path(m.drive);
    std::string base = p.base;
    if (base == "C") return root / p.below;
    if (base == "D") return root.parent_path() / (root.filename().string() + "-D") / p.below;
    auto it = m.folders.find(base);
    return root / (it == m.folders.end() ? std::string() : it->second) / p.below;
}

}  // namespace

void steam_install(Machine& m) {
    // Steam writes its folder in lower case with forward slashes
    put(m, "HKCU\\Software\\Valve\\Steam", "SteamPath", os::reg::sz("c:/program files (x86)/steam"));
    put(m, "HKCU\\Software\\Valve\\Steam", "SteamExe", os::reg::sz("c:/program files (x86)/steam/steam.exe"));
    put(m, "HKCU\\Software\\Valve\\Steam", "Language", os::reg::sz("english"));
    put(m, "HKCU\\Software\\Valve\\Steam", "RunningAppID", os::reg::dword(0));
}

void furnish_games(const Machine& m) {
    std::error_code ec;
    for (auto& f : folders) fs::create_directories(resolve(f, m), ec);
    for (auto& p : places) {
        auto path = resolve(p, m);
        fs::create_directories(path.parent_path(), ec);
        // as the game left it; a first start does not wait for each of these to reach the disk
        auto bytes = p.bytes();
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
    }
}

}  // namespace sim
