// The benchmark's commands: the stored runs, the game picker, the busy programs and the recording.
#pragma once
#include "app/src/cmd/dispatch.h"

namespace bench {

[[nodiscard]] cmd::Answer bench_runs(const cmd::Args& a);    // the runs, newest first
[[nodiscard]] cmd::Answer bench_label(const cmd::Args& a);   // id, label
[[nodiscard]] cmd::Answer bench_delete(const cmd::Args& a);  // id
[[nodiscard]] cmd::Answer bench_games(const cmd::Args& a);   // the 22 catalogue games, running ones first
[[nodiscard]] cmd::Answer bench_heavy(const cmd::Args& a);   // game: the busy programs around it
[[nodiscard]] cmd::Answer bench_close(const cmd::Args& a);   // exes, force, game: those still running
[[nodiscard]] cmd::Answer bench_start(const cmd::Args& a);   // exe, secs, label: the new run

}  // namespace bench
