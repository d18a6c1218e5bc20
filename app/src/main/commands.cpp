// The compiled-in command table. Each module declares its command functions in its commands header;
// a command joins the table here once its module is built. Grouped by module so that modules added side
// by side touch different lines. Lookup is by exact name; the order carries no meaning.
#include "app/src/cmd/dispatch.h"

// Module command headers, one per line:
#include "app/src/bench/commands.h"
#include "app/src/boost/commands.h"
#include "app/src/cleanup/commands.h"
#include "app/src/diag/commands.h"
#include "app/src/games/commands.h"
#include "app/src/gear/commands.h"
#include "app/src/gpu/commands.h"
#include "app/src/korv_mode/commands.h"
#include "app/src/mon/commands.h"
#include "app/src/net/commands.h"
#include "app/src/netsec/commands.h"
#include "app/src/opening/commands.h"
#include "app/src/shell/commands.h"
#include "app/src/update/commands.h"

namespace cmd {

namespace {

// The commands the page may send: name, where it runs, its work.
const Command commands[] = {
    // shell: boot, status, save_narvo, start_narvo, stop_narvo, open_setting, sell_open, crash_clear,
    // about_info, quit, set_sound, save_pc, open_korvelin, open_link, undo_all, profile_*
    {"boot", Kind::sync, &shell::boot},
    {"status", Kind::sync, &shell::status},
    {"save_narvo", Kind::worker, &shell::save_narvo},
    {"start_narvo", Kind::worker, &shell::start_narvo},  // waits for the companion's window
    {"stop_narvo", Kind::worker, &shell::stop_narvo},
    {"open_setting", Kind::sync, &shell::open_setting},
    {"sell_open", Kind::sync, &shell::sell_open},
    {"crash_clear", Kind::sync, &shell::crash_clear},
    {"about_info", Kind::sync, &shell::about_info},
    {"quit", Kind::sync, &shell::quit},
    {"set_sound", Kind::sync, &shell::set_sound},
    {"save_pc", Kind::sync, &shell::save_pc},
    {"open_korvelin", Kind::sync, &shell::open_korvelin},
    {"open_link", Kind::sync, &shell::open_link},
    {"undo_all", Kind::worker, &shell::cmd_undo_all},
    {"profile_export", Kind::worker, &shell::cmd_profile_export},
    {"profile_save", Kind::worker, &shell::cmd_profile_save},
    {"profile_read", Kind::worker, &shell::cmd_profile_read},
    {"profile_check", Kind::worker, &shell::cmd_profile_check},
    {"profile_apply", Kind::worker, &shell::cmd_profile_apply},

    // opening: ready
    {"ready", Kind::worker, &opening::ready},

    // update: update_install, update_check, update_auto, update_state
    {"update_install", Kind::sync, &update::update_install},
    {"update_check", Kind::blocking, &update::update_check},
    {"update_auto", Kind::sync, &update::update_auto},
    {"update_state", Kind::sync, &update::update_state},

    // diagnosis: netsec, recorders_close, recorders_running, diagnose, open_tool, defender_scan,
    // mon_resmon, mon_procs, mon_checks, mon_now, net_ping, gear, net_bloat_live, net_bloat,
    // net_servers, net_games
    {"diagnose", Kind::worker, &diag::diagnose},
    {"recorders_running", Kind::sync, &diag::cmd_recorders_running},
    {"recorders_close", Kind::sync, &diag::cmd_recorders_close},
    {"gear", Kind::worker, &gear::cmd_gear},
    {"open_tool", Kind::worker, &mon::commands::open_tool},
    {"defender_scan", Kind::blocking, &mon::commands::defender_scan},
    {"mon_resmon", Kind::sync, &mon::commands::mon_resmon},
    {"mon_procs", Kind::worker, &mon::commands::mon_procs},
    {"mon_checks", Kind::worker, &mon::commands::mon_checks},
    {"mon_now", Kind::worker, &mon::commands::mon_now},
    {"netsec", Kind::blocking, &netsec::netsec_command},
    {"net_ping", Kind::blocking, &netsec::net_ping_command},
    {"net_games", Kind::sync, &net::net_games_command},
    {"net_servers", Kind::blocking, &net::net_servers_command},
    {"net_bloat", Kind::blocking, &net::net_bloat_command},
    {"net_bloat_live", Kind::sync, &net::net_bloat_live_command},

    // boosts: boosts, boost_apply, boost_revert, restore_point, korv_set, korv, korv_auto_set,
    // korv_auto_get, scan_clean, do_clean
    {"scan_clean", Kind::worker, &cleanup::scan_clean},
    {"do_clean", Kind::worker, &cleanup::do_clean},
    {"boosts", Kind::worker, &boost::cmd_boosts},
    {"boost_apply", Kind::worker, &boost::cmd_boost_apply},
    {"boost_revert", Kind::worker, &boost::cmd_boost_revert},
    {"restore_point", Kind::worker, &boost::cmd_restore_point},
    {"korv_set", Kind::worker, &korv_mode::cmd_korv_set},
    {"korv", Kind::worker, &korv_mode::cmd_korv},
    {"korv_auto_set", Kind::worker, &korv_mode::cmd_korv_auto_set},
    {"korv_auto_get", Kind::worker, &korv_mode::cmd_korv_auto_get},

    // games, graphics and benchmarks: bench_*, gpu_*, game_*
    {"game_apply", Kind::worker, &games::cmd_game_apply},
    {"game_revert", Kind::worker, &games::cmd_game_revert},
    {"game_sens", Kind::worker, &games::cmd_game_sens},
    {"bench_runs", Kind::sync, &bench::bench_runs},
    {"bench_label", Kind::sync, &bench::bench_label},
    {"bench_delete", Kind::sync, &bench::bench_delete},
    {"bench_games", Kind::worker, &bench::bench_games},
    {"bench_heavy", Kind::worker, &bench::bench_heavy},
    {"bench_close", Kind::worker, &bench::bench_close},
    {"bench_start", Kind::blocking, &bench::bench_start},
    {"gpu_view", Kind::worker, &gpu::gpu_view},
    {"gpu_game", Kind::worker, &gpu::gpu_game},
    {"gpu_cap", Kind::worker, &gpu::gpu_cap},
    {"gpu_checks", Kind::worker, &gpu::gpu_checks},
    {"gpu_compare", Kind::worker, &gpu::gpu_compare},
    {"gpu_nip", Kind::worker, &gpu::gpu_nip},

    {"", Kind::sync, nullptr},  // end marker, never matched (no call has an empty name that reaches here)
};

}  // namespace

std::span<const Command> table() { return std::span<const Command>(commands, std::size(commands) - 1); }

}  // namespace cmd
