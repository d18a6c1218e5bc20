// The parts of the built-in gaming PC that the boosts read and change: the user's settings as Windows 11
// leaves them, the graphics card and the wired network card as the device tree lists them, and the apps
// that start with Windows.
#include "platform/sim/card.h"
#include "platform/sim/machine.h"

namespace sim {

namespace {

using os::reg::binary;
using os::reg::dword;
using os::reg::sz;

void user_settings(Machine& m) {
    const std::string cv = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion";
    put(m, "HKCU\\Software\\Microsoft\\GameBar", "AutoGameModeEnabled", dword(0));
    put(m, "HKCU\\Software\\Microsoft\\GameBar", "UseNexusForGameBarEnabled", dword(1));
    put(m, cv + "\\GameDVR", "AppCaptureEnabled", dword(1));
    put(m, cv + "\\GameDVR", "HistoricalCaptureEnabled", dword(1));
    put(m, "HKCU\\Control Panel\\Mouse", "MouseSensitivity", sz("10"));
    put(m, "HKCU\\Control Panel\\Mouse", "MouseSpeed", sz("1"));
    put(m, "HKCU\\Control Panel\\Mouse", "MouseThreshold1", sz("6"));
    put(m, "HKCU\\Control Panel\\Mouse", "MouseThreshold2", sz("10"));
    put_key(m, cv + "\\BackgroundAccessApplications");
    put(m, cv + "\\Search", "SearchboxTaskbarMode", dword(1));
    const std::string cdm = cv + "\\ContentDeliveryManager";
    put(m, cdm, "ContentDeliveryAllowed", dword(1));
    put(m, cdm, "SubscribedContent-338388Enabled", dword(1));
    put(m, cdm, "SubscribedContent-338389Enabled", dword(1));
    put(m, cdm, "SystemPaneSuggestionsEnabled", dword(1));
    put(m, cdm, "SilentInstalledAppsEnabled", dword(1));
    put(m, cdm, "SoftLandingEnabled", dword(1));
    const std::string adv = cv + "\\Explorer\\Advanced";
    put(m, adv, "Hidden", dword(2));
    put(m, adv, "TaskbarAl", dword(1));
    put(m, adv, "ShowCopilotButton", dword(1));
    put(m, cv + "\\CDP", "RomeSdkChannelUserAuthzPolicy", dword(1));
    put(m, cv + "\\CDP", "CdpSessionUserAuthzPolicy", dword(1));
    put_key(m, "HKCU\\Software\\Policies\\Microsoft");
}

// The checkup's registry (state/checkup_registry.cpp) lists Discord, Steam, Spotify and LGHUB first;
// these add the apps the startup boost also has to tell apart.
void startup_apps(Machine& m) {
    const std::string run = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    put(m, run, "com.squirrel.slack.slack", sz("\"C:\\Users\\Player\\AppData\\Local\\slack\\slack.exe\" --process-start-args --startup"));
    put(m, run, "OneDrive", sz("\"C:\\Program Files\\Microsoft OneDrive\\OneDrive.exe\" /background"));
    put(m, run, "Rainmeter", sz("C:\\Program Files\\Rainmeter\\Rainmeter.exe"));
    // Windows' own record of what the user switched on or off in the startup list (2: on)
    std::vector<std::uint8_t> on(12, 0);
    on[0] = 2;
    put(m, "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run", "OneDrive", binary(on));
    put_key(m, "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\StartupFolder");
}

void machine_settings(Machine& m) {
    put_key(m, "HKLM\\SOFTWARE\\Policies\\Microsoft\\Windows");
    const std::string ifeo = "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options";
    put(m, ifeo + "\\dllhost.exe", "MitigationOptions", binary({0, 1, 0, 0, 0, 0, 0, 0}));
    put(m, "HKLM\\SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers", "HwSchMode", dword(1));
    put(m, "HKLM\\SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers", "TdrDelay", dword(8));
    put(m, "HKLM\\SOFTWARE\\Microsoft\\Windows\\Dwm", "ForceEffectMode", dword(2));
}

void devices(Machine& m) {
    const std::string pci = "HKLM\\SYSTEM\\CurrentControlSet\\Enum\\PCI";
    // the graphics card
    const std::string gpu = pci + "\\" + card::device + "\\" + card::instance;
    put(m, gpu, "ClassGUID", sz("{4d36e968-e325-11ce-bfc1-08002be10318}"));
    put(m, gpu, "Service", sz("nvlddmkm"));
    put(m, gpu, "DeviceDesc", sz(std::string("@oem42.inf,%nvidia_dev.2783%;") + card::name));
    put_key(m, gpu + "\\Device Parameters\\Interrupt Management\\MessageSignaledInterruptProperties");
    // the card's sound device and a USB controller: other classes, not display adapters
    const std::string audio = pci + "\\" + card::audio_device + "\\4&2c4a5b1f&0&0108";
    put(m, audio, "ClassGUID", sz("{4d36e96c-e325-11ce-bfc1-08002be10318}"));
    put(m, audio, "Service", sz("HDAudBus"));
    put(m, audio, "DeviceDesc", sz("@hdaudbus.inf,%pci\\cc_0403.devicedesc%;High Definition Audio Controller"));
    const std::string usb = pci + "\\VEN_1022&DEV_43F7&SUBSYS_11421B21&REV_01\\4&1e0a73cd&0&000A";
    put(m, usb, "ClassGUID", sz("{36fc9e60-c465-11cf-8056-444553540000}"));
    put(m, usb, "Service", sz("USBXHCI"));
    put(m, usb, "DeviceDesc", sz("@usbxhci.inf,%pci\\cc_0c0330.devicedesc%;USB xHCI Compliant Host Controller"));

    // network cards: the wired one carries the traffic (its adapter is the default network's Ethernet)
    const std::string cls = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e972-e325-11ce-bfc1-08002be10318}";
    put(m, cls + "\\0000", "NetCfgInstanceId", sz("{6B29FC40-CA47-1067-B31D-00DD010662DA}"));
    put(m, cls + "\\0000", "DriverDesc", sz("Intel(R) Wi-Fi 6E AX211 160MHz"));
    put(m, cls + "\\0000", "Characteristics", dword(0x84));
    put(m, cls + "\\0001", "NetCfgInstanceId", sz("{4d36e972-0000-4c2a-9a6b-1f2e3d4c5b6a}"));
    put(m, cls + "\\0001", "DriverDesc", sz("Intel(R) Ethernet Controller I225-V"));
    put(m, cls + "\\0001", "Characteristics", dword(0x84));
    put(m, cls + "\\0001", "*EEE", sz("1"));
    put(m, cls + "\\0001", "EnableGreenEthernet", sz("1"));
    put(m, cls + "\\0001", "*InterruptModeration", sz("1"));
    put(m, cls + "\\0001", "*SpeedDuplex", sz("0"));
    put(m, cls + "\\0002", "NetCfgInstanceId", sz("{5f1b8a2e-77c4-4f0e-a1d2-3c4b5a6d7e8f}"));
    put(m, cls + "\\0002", "DriverDesc", sz("WAN Miniport (IP)"));
    put(m, cls + "\\0002", "Characteristics", dword(0x29));
    put_key(m, cls + "\\Properties");
}

}  // namespace

void boost_places(Machine& m) {
    user_settings(m);
    startup_apps(m);
    machine_settings(m);
    devices(m);
}

}  // namespace sim
