// Writes the fuzz targets' seed corpora with the program's own writers: fuzz_seeds <folder> makes
// <folder>/<target>/<n> files. Formats the program only reads (games' files, captures, Steam's list,
// pictures) get their seeds from the tree's fixtures in tools/fuzz.sh.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/src/bench/runs.h"
#include "app/src/boost/admin.h"
#include "app/src/boost/journal.h"
#include "app/src/core/prefs.h"
#include "app/src/gpu/journal.h"
#include "app/src/gpu/op.h"
#include "app/src/korv_mode/korv_mode.h"
#include "app/src/update/update.h"
#include "lib/config/config.h"
#include "lib/draw/png.h"
#include "platform/os/files.h"
#include "platform/os/hex.h"
#include "platform/sim/machine.h"

namespace fs = std::filesystem;

namespace {

// Files are named by their index from 0, so a later run with the same seeds replaces them and a
// run with fewer leaves the higher numbers in place. The first failed write ends the loop; files
// written before it stay.
bool write_all(const fs::path& dir, const std::vector<std::string>& seeds) {
    std::error_code ec;
    // The error code is dropped on purpose of flow: without the folder, the first write below
    // fails and reports it.
    fs::create_directories(dir, ec);
    for (std::size_t i = 0; i < seeds.size(); ++i)
        if (!os::write_replace(dir / std::to_string(i), seeds[i])) return false;
    return true;
}

// One fixed manifest serves two corpora: main writes it alone for the manifest target and as
// saved.ready inside the update state.
update::Manifest manifest() {
    update::Manifest m;
    m.version = "0.5.0";
    m.url = "https://updates.example/Korvelin-0.5.0.exe";
    m.sha256 = std::string(64, 'a');
    // 70 * 1024 * 1024.
    m.size = 73400320;
    m.sig = std::string(88, 'A');
    return m;
}

// Gives an empty journal and a full one. The full one fills different fields in its two boosts, so
// that the finished and the in-progress shape of a record both occur in a single seed.
std::vector<std::string> boost_journals() {
    boost::Store s;
    auto& power = s.boosts["power"];
    // One original each of the S, D and B kinds. The byte 0xfe cannot occur in UTF-8, so the B
    // value is one that JSON could not hold as plain text.
    power.orig = {boost::hkcu("Control Panel\\Mouse", "MouseSpeed", boost::Val::S("1")),
                  boost::hklm("SYSTEM\\CurrentControlSet\\Control\\Power", "HibernateEnabled", boost::Val::D(1)),
                  boost::hkcu("Software\\Korvelin", "Blob", boost::Val::B({0, 1, 0xfe}))};
    power.at = 1766140000;
    power.level = 2;
    power.made = "{0c3f5e2a-8d61-4f7b-9a10-3b2c1d4e5f60}";
    auto& gamebar = s.boosts["gamebar"];
    // The nullopt entry adds the fourth shape: an original that names a place but has no value.
    gamebar.orig = {boost::hkcu("Software\\Microsoft\\GameBar", "AutoGameModeEnabled", std::nullopt)};
    gamebar.in_progress = core::ahead::mark("apply", true);
    // pick and did differ, so a reader that mixed the two lists up would not give the same store
    // back.
    s.korv.pick = {"power", "gamebar"};
    s.korv.did = {"power"};
    s.korv.on = true;
    s.korv.hotkey = "ctrl+alt+k";
    return {boost::journal_text({}), boost::journal_text(s)};
}

// The same record r goes in twice, as the settled entry of one game and inside the pending entry
// of another, so it must be complete before either line copies it.
std::vector<std::string> gpu_journals() {
    gpu::Store s;
    gpu::Rec r;
    r.profiles.push_back({"Counter-strike 2", false, {}});
    r.profiles.push_back({"Korvelin - Valorant", true, {}});
    r.vsync = 0;
    r.cap = 237;
    r.at = 1766140000;
    s.games["cs2"] = r;
    s.pending["valorant"] = gpu::Pending{std::nullopt, r, {}, 1766140001};
    return {gpu::journal_text({}), gpu::journal_text(s)};
}

// The same JSON twice, plain and as hex digits, so the corpus starts with both forms; main builds
// the driver_request seeds in the same way.
std::vector<std::string> requests(const boost::Request& r) {
    auto json = boost::request_json(r);
    return {json, os::hex(json)};
}

}  // namespace

// Builds all the sample values first and then writes them folder by folder. The exit code is 2 for
// a wrong argument count, 1 for a failed write and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    fs::path out = argv[1];
    core::Prefs prefs;
    prefs.mute = true;
    // The letters outside ASCII give the corpus UTF-8 sequences of two and three bytes.
    prefs.pc = nlohmann::ordered_json::parse(R"({"cpu":"Ryzen 7 7800X3D","note":"Ünïcode ✓"})");
    config::Config look;
    look.bg = "aurora";
    look.clk = "24h";
    bench::Run run;
    // The start time below with three more digits: 1766140000123 / 1000 = 1766140000.
    run.id = 1766140000123;
    run.game = "cs2";
    run.name = "Counter-Strike 2";
    run.exe = "cs2.exe";
    run.label = "before";
    run.started = 1766140000;
    run.secs = 60;
    run.boosts = {"gamebar", "power"};
    run.heavy = {"chrome.exe"};
    update::Saved saved;
    saved.last = 1766140000;
    saved.ready = manifest();
    boost::Request request;
    request.ops.push_back({"power", {boost::hkcu("Control Panel\\Mouse", "MouseSpeed", boost::Val::S("0"))}});
    request.restore = true;
    std::vector<gpu::Op> ops{gpu::Op{gpu::Op::Set{"cs2", "Counter-strike 2", false, {}, {}}},
                             gpu::Op{gpu::Op::Delete{"valorant", "Korvelin - Valorant"}}};
    // Four pixels of four bytes, 2 x 2, with the alpha values 255, 128, 0 and 40, so opaque,
    // partly and fully transparent pixels all occur.
    const std::uint8_t rgba[] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40};
    auto pic = draw::Pixmap::from_rgba(rgba, 2, 2);
    auto png = pic ? draw::encode_png(*pic) : std::nullopt;
    // the simulated PC's own table, as the firmware seam hands it over
    auto machine = sim::default_pc();
    // A reference into machine, which therefore has to live until the smbios seed is copied out of
    // it.
    auto& rsmb = machine.firmware.smbios;

    // The && chain stops at the first folder that fails, so the later ones are then not written.
    // Where a pair starts with {}, seed 0 is the empty state. bench_store gets the same run twice,
    // which puts a repeated id into the corpus.
    bool ok = write_all(out / "prefs", {core::prefs_text({}), core::prefs_text(prefs)}) &&
              write_all(out / "app_json", {config::to_text({}), config::to_text(look)}) &&
              write_all(out / "boosts_journal", boost_journals()) &&
              write_all(out / "gpu_journal", gpu_journals()) &&
              write_all(out / "bench_store", {bench::store_text({}), bench::store_text({run, run})}) &&
              write_all(out / "agent_file", {korv_mode::agent_file_text({"ctrl+alt+k", true})}) &&
              write_all(out / "update_state", {update::to_text({}), update::to_text(saved)}) &&
              write_all(out / "manifest", {update::to_json(manifest()).dump()}) &&
              write_all(out / "boost_request", requests(request)) &&
              write_all(out / "driver_request", {gpu::request_json(ops), os::hex(gpu::request_json(ops))}) &&
              write_all(out / "png", {png.value_or("")}) &&
              write_all(out / "smbios", {std::string(rsmb.begin(), rsmb.end())});
    if (!ok) std::fprintf(stderr, "fuzz_seeds: could not write below %s\n", out.c_str());
    return ok ? 0 : 1;
}
