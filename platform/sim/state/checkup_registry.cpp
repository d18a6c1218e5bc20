/*
 * Writes the registry of a gaming PC into the machine it is given. Hardware and display adapters
 * come first, then the startup entries, then the capture, mouse and Game Bar settings. The startup
 * and settings steps go through put, which creates missing keys and overwrites a value of the same
 * name, so repeating them adds no duplicates.
 */
#include "platform/sim/state/checkup_registry.h"

#include "platform/sim/machine.h"

namespace sim {

namespace {

// A StartupApproved entry: 02 on, 03 switched off by the user, then the time of the change.
os::reg::Value approval(bool on) {
    // Entries differ in the first byte alone; the time is the same for each.
    return os::reg::binary({std::uint8_t(on ? 2 : 3), 0, 0, 0, 0x10, 0x8C, 0x5E, 0x1A, 0x43, 0x2B, 0xDA, 0x01});
}

void startup(Machine& m) {
    const char* run = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    put(m, run, "Discord",
        os::reg::sz("\"C:\\Users\\Player\\AppData\\Local\\Discord\\Update.exe\" --processStart Discord.exe"));
    put(m, run, "Steam", os::reg::sz("\"C:\\Program Files (x86)\\Steam\\steam.exe\" -silent"));
    put(m, run, "Spotify", os::reg::sz("\"C:\\Users\\Player\\AppData\\Roaming\\Spotify\\Spotify.exe\" /minimized"));
    put(m, run, "LGHUB", os::reg::sz("\"C:\\Program Files\\LGHUB\\system_tray\\lghub_system_tray.exe\" --minimized"));
    const char* approved = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
    // The value name ties an approval to its Run entry, so both must be spelled alike. LGHUB has a
    // Run entry but no approval.
    put(m, approved, "Discord", approval(true));
    put(m, approved, "Steam", approval(true));
    put(m, approved, "Spotify", approval(false));
    const char* lm = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    // Stored with %windir% unexpanded; the expand_sz type tells the reader to expand it.
    put(m, lm, "SecurityHealth", os::reg::sz("%windir%\\system32\\SecurityHealthSystray.exe", os::reg::type::expand_sz));
    put(m, lm, "RtkAudUService",
        os::reg::sz("\"C:\\Windows\\System32\\DriverStore\\FileRepository\\realtekservice.inf_amd64\\RtkAudUService64."
                    "exe\" -background"));
    put(m, "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run", "SecurityHealth",
        approval(true));
    // This key exists but is given no values here.
    put_key(m, "HKLM\\Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run");
}

void settings(Machine& m) {
    const char* dvr = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\GameDVR";
    put(m, dvr, "AppCaptureEnabled", os::reg::dword(0));
    put(m, dvr, "HistoricalCaptureEnabled", os::reg::dword(0));
    const char* mouse = "HKCU\\Control Panel\\Mouse";
    // The mouse settings are numbers kept as text, unlike the dword values around them.
    put(m, mouse, "MouseSpeed", os::reg::sz("0"));
    put(m, mouse, "MouseThreshold1", os::reg::sz("0"));
    put(m, mouse, "MouseThreshold2", os::reg::sz("0"));
    put(m, mouse, "MouseSensitivity", os::reg::sz("12"));
    put(m, "HKCU\\Software\\Microsoft\\GameBar", "UseNexusForGameBarEnabled", os::reg::dword(0));
}

}  // namespace

void checkup_registry(Machine& m) {
    hardware_registry(m);
    adapter_registry(m);
    startup(m);
    settings(m);
}

}  // namespace sim
