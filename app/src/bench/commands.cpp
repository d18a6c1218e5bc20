/*
 * Exposes the benchmark as commands: each function reads the arguments it needs by name, calls the
 * code that does the work, and answers JSON or a sentence saying why it failed. No state is kept
 * here, and bench_heavy takes a new process table on each call.
 */
#include "app/src/bench/commands.h"

#include "app/src/bench/busy.h"
#include "app/src/bench/record.h"
#include "app/src/bench/runs.h"

namespace bench {

namespace {

cmd::Answer listed(std::expected<std::vector<Run>, std::string> r) {
    if (!r) return std::unexpected(r.error());
    return runs_json(*r);
}

}  // namespace

cmd::Answer bench_runs(const cmd::Args&) { return runs_json(newest_first(load())); }

cmd::Answer bench_label(const cmd::Args& a) {
    auto id = a.u64("id");
    return listed(relabel(id, a.text("label")));
}

cmd::Answer bench_delete(const cmd::Args& a) { return listed(remove(a.u64("id"))); }

cmd::Answer bench_games(const cmd::Args&) {
    cmd::json out = cmd::json::array();
    for (auto& g : game_rows(running(catalogue_exes()))) out.push_back(to_json(g));
    return out;
}

cmd::Answer bench_heavy(const cmd::Args& a) {
    auto game = a.text("game");
    cmd::json out = cmd::json::array();
    for (auto& h : heavy_apps(mon::process_table(), game)) out.push_back(to_json(h));
    return out;
}

cmd::Answer bench_close(const cmd::Args& a) {
    auto exes = a.texts("exes");
    auto force = a.flag("force");
    auto game = a.text("game");
    return cmd::json(close_busy(exes, force, game));
}

cmd::Answer bench_start(const cmd::Args& a) {
    auto exe = a.text("exe");
    auto secs = a.u32("secs");
    auto label = a.text("label");
    // Expected failures come back as sentences in `r`; exceptions end in one general text. The
    // arguments are read before the try, so whatever reading them throws is not caught here.
    try {
        auto r = record(exe, secs, label);
        if (!r) return std::unexpected(r.error());
        return run_json(*r);
    } catch (const std::exception&) {
        return std::unexpected(std::string(text_unexpected));
    }
}

}  // namespace bench
