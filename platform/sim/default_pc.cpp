// The built-in simulated gaming PC.
#include "platform/sim/games_pc.h"
#include "platform/sim/machine.h"

namespace sim {

// The registry values the boosts read and change (boost_pc.cpp).
void boost_places(Machine& m);

namespace {

void base(Machine& m) {
    // Paths are relative to the simulated drive: known_folder and the Defender scanner look up a
    // key here and pass the value through drive_path. A key left out makes known_folder return
    // nothing.
    m.folders = {
        {"local_app_data", "Users/Player/AppData/Local"},
        {"roaming_app_data", "Users/Player/AppData/Roaming"},
        {"documents", "Users/Player/Documents"},
        {"saved_games", "Users/Player/Saved Games"},
        {"profile", "Users/Player"},
        {"program_data", "ProgramData"},
        {"windows", "Windows"},
        {"system", "Windows/System32"},
        {"program_files", "Program Files"},
    };
    const char* nt = "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    put(m, nt, "ProductName", os::reg::sz("Windows 10 Pro"));  // Windows 11 still reports 10 here
    put(m, nt, "DisplayVersion", os::reg::sz("23H2"));
    put(m, nt, "CurrentBuild", os::reg::sz("22631"));
    put(m, nt, "CurrentBuildNumber", os::reg::sz("22631"));
    put(m, nt, "UBR", os::reg::dword(4602));
    put(m, nt, "EditionID", os::reg::sz("Professional"));
    put_key(m, "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
}

// The second screen ends where the primary begins (-1920 + 1920 = 0) and is centred on its height,
// (1440 - 1080) / 2 = 180, so callers meet negative coordinates.
void screens(Machine& m) {
    m.monitors = {
        {"\\\\.\\DISPLAY1", 0, 0, 2560, 1440, true},
        {"\\\\.\\DISPLAY2", -1920, 180, 1920, 1080, false},
    };
}

}  // namespace

// Keep base and screens ahead of anything that adds folders or monitors, because both assign their
// whole container and would discard earlier entries. boost_places follows checkup_registry because
// its startup apps are additions to the ones listed there.
Machine default_pc() {
    Machine m;
    base(m);
    screens(m);
    defaults(m.processes);
    defaults(m.schemes);
    defaults(m.drives);
    defaults(m.firmware);
    defaults(m.sensors);
    defaults(m.network);
    security_keys(m);
    defaults(m.devices);
    defaults(m.restore);
    defaults(m.recycle);
    defaults(m.display);
    defaults(m.versions);
    defaults(m.clock);
    checkup_registry(m);
    defaults(m.nvdrs);
    boost_places(m);
    steam_install(m);
    return m;
}

}  // namespace sim
