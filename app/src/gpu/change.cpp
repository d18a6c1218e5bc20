#include "app/src/gpu/change.h"

#include <algorithm>

#include "app/src/boost/journal.h"
#include "app/src/gpu/worker.h"

namespace gpu {

namespace {

// A change younger than this may still have its worker running (the caller waits 120 seconds).
constexpr std::uint64_t worker_grace_secs = 130;

const std::string unfinished_text(core::elevated::text_unfinished);

// What the driver shows of a list of operations.
enum class Seen { all, none, mixed };

bool in_force(const Session& s, Profile p, std::uint32_t id, std::uint32_t value) {
    auto r = get_setting(s, p, id);
    return r && r->location == nvdrs::LOCATION_CURRENT && r->value == value;
}

bool holds_state(const Session& s, std::string_view profile_name, std::uint32_t id, const State& want) {
    auto now = current_state(s, profile_name, id);
    return now.kind == want.kind && (want.kind != State::user || now.value == want.value);
}

// For one operation: whether its effect is in the driver (took) and whether it plainly is not (missing).
void judge(const Session& s, const Op& op, bool& took, bool& missing) {
    auto p = find_profile(s, op.profile());
    if (op.del()) {
        took = !p;
        missing = p.has_value();
        return;
    }
    auto& set = *op.set();
    if (!p) {
        took = set.set.empty();  // putting back on a profile that is gone does nothing
        missing = !took;
        return;
    }
    std::size_t set_seen = 0, restore_seen = 0;
    for (auto& [id, v] : set.set) set_seen += in_force(s, *p, id, v);
    for (auto& [id, st] : set.restore) restore_seen += holds_state(s, op.profile(), id, st);
    took = set_seen == set.set.size() && restore_seen == set.restore.size();
    missing = set.set.empty() ? restore_seen == 0 : set_seen == 0;
}

Seen seen(const Session& s, const std::vector<Op>& ops) {
    bool all = true, none = true;
    for (auto& op : ops) {
        bool took = false, missing = false;
        judge(s, op, took, missing);
        all = all && took;
        none = none && missing;
    }
    return all ? Seen::all : none ? Seen::none : Seen::mixed;
}

void put(Store& st, const std::string& game, const std::optional<Rec>& r) {
    if (r)
        st.games[game] = *r;
    else
        st.games.erase(game);
}

// Settles one pending change to what the driver shows (nothing: cannot tell, keep the union).
void settle_to(Store& st, const std::string& game, Seen what) {
    auto& p = st.pending.at(game);
    if (what == Seen::all)
        put(st, game, p.after);
    else if (what == Seen::none)
        put(st, game, p.before);
    else
        put(st, game, merged(p.before, p.after));
    st.pending.erase(game);
}

// Settles the journal's leftovers in place; true when it changed.
bool settle_in(Store& st) {
    if (st.pending.empty()) return false;
    auto now = boost::now_secs();
    std::optional<Session> s;
    bool changed = false;
    std::vector<std::string> ids;
    for (auto& [id, p] : st.pending) ids.push_back(id);
    for (auto& id : ids) {
        auto& p = st.pending.at(id);
        if (p.since <= now && now - p.since < worker_grace_secs) continue;
        if (!s) s = session();
        if (!s) return changed;  // the driver cannot be read now: keep them for later
        settle_to(st, id, seen(*s, p.ops));
        changed = true;
    }
    return changed;
}

Store load_settled() {
    auto st = load();
    if (settle_in(st)) (void)save(st);
    return st;
}

std::string busy_text(std::string_view game) {
    auto* g = games::find(game);
    return "Korvelin is still finishing an earlier change of " + std::string(g ? g->name : game) +
           "'s profile. Try again in a few minutes.";
}

}  // namespace

Rec follow_renames(const Session& s, const games::Game& g, const Rec& r) {
    Rec out = r;
    out.profiles.clear();
    auto held = game_profiles(s, g).value_or(std::vector<std::string>{});
    auto named = [&](const std::string& n) {
        return std::any_of(r.profiles.begin(), r.profiles.end(), [&](const Prof& p) { return p.name == n; }) ||
               std::any_of(out.profiles.begin(), out.profiles.end(), [&](const Prof& p) { return p.name == n; });
    };
    for (auto& p : r.profiles) {
        if (find_profile(s, p.name)) {
            out.profiles.push_back(p);
            continue;
        }
        std::vector<std::string> candidates;
        for (auto& n : held)
            if (!named(n)) candidates.push_back(n);
        if (candidates.size() != 1) continue;
        bool ours = std::all_of(p.orig.begin(), p.orig.end(), [&](auto& e) {
            return current_state(s, candidates[0], e.first).kind == State::user;
        });
        if (!ours) continue;
        Prof moved = p;
        moved.name = candidates[0];
        moved.created = false;  // renamed by the user, the profile is theirs: only the settings go back
        out.profiles.push_back(std::move(moved));
    }
    return out;
}

std::expected<void, std::string> change(std::string_view game_id, const std::optional<Rec>& after,
                                        const std::vector<Op>& ops) {
    Lock lock;
    const std::string game(game_id);
    auto st = load_settled();
    if (st.pending.count(game)) return std::unexpected(busy_text(game));
    std::optional<Rec> before;
    if (auto it = st.games.find(game); it != st.games.end()) before = it->second;

    if (ops.empty()) {
        put(st, game, after);
        if (auto saved = save(st); !saved) return std::unexpected(saved.error());
        return {};
    }

    // written ahead: if the program stops from here on, the union puts back whatever the worker did
    st.pending[game] = Pending{before, after, ops, boost::now_secs()};
    st.games[game] = merged(before, after);
    if (auto saved = save(st); !saved) return std::unexpected(saved.error());

    auto r = run_admin(ops);
    std::expected<void, std::string> answer;
    if (r) {
        settle_to(st, game, Seen::all);
    } else if (!r.error().unfinished) {
        settle_to(st, game, Seen::none);
        answer = std::unexpected(r.error().text);
    } else {
        // the worker was ended at the time limit: what the driver holds now tells whether it had saved
        auto s = session();
        auto what = s ? seen(*s, ops) : Seen::mixed;
        settle_to(st, game, what);
        if (what == Seen::none) answer = std::unexpected(unfinished_text + " Nothing was changed.");
        if (what == Seen::mixed)
            answer = std::unexpected(unfinished_text + " What it may have changed is recorded, so you can put it back.");
    }
    if (auto saved = save(st); !saved) return std::unexpected(saved.error());
    return answer;
}

std::expected<void, std::string> restore_game(std::string_view game_id) {
    Lock lock;
    auto st = load_settled();
    auto it = st.games.find(std::string(game_id));
    if (it == st.games.end()) return {};
    auto* g = games::find(game_id);
    if (!g) return std::unexpected(std::string("Unknown game"));
    Rec r = it->second;
    if (auto s = session()) r = follow_renames(*s, *g, r);  // closed before the worker starts
    return change(game_id, std::nullopt, restore_ops(g->id, r.profiles));
}

Undone restore_all() {
    Lock lock;
    Undone out;
    auto st = load_settled();
    if (st.games.empty()) return out;

    // each game's operations, renamed and deleted profiles followed
    std::vector<std::pair<std::string, std::vector<Op>>> groups;
    {
        auto s = session();
        for (auto& [id, rec] : st.games) {
            auto* g = games::find(id);
            if (!g) continue;
            auto r = s ? follow_renames(*s, *g, rec) : rec;
            auto ops = restore_ops(g->id, r.profiles);
            if (!ops.empty()) groups.emplace_back(id, std::move(ops));
        }
    }
    // as few worker runs as fit a command line, each game whole in one run
    std::vector<std::vector<std::size_t>> runs;
    std::vector<Op> current;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        auto with = current;
        with.insert(with.end(), groups[i].second.begin(), groups[i].second.end());
        if (!runs.empty() && with.size() <= max_ops && fits_command_line(with)) {
            runs.back().push_back(i);
            current = std::move(with);
        } else {
            runs.push_back({i});
            current = groups[i].second;
        }
    }

    for (auto& run : runs) {
        std::vector<Op> ops;
        for (auto i : run) {
            auto& [id, group] = groups[i];
            st.pending[id] = Pending{st.games.at(id), std::nullopt, group, boost::now_secs()};
            ops.insert(ops.end(), group.begin(), group.end());
        }
        if (auto saved = save(st); !saved) {
            out.error = saved.error();
            return out;
        }
        auto r = run_admin(ops);
        std::optional<Session> s;
        if (!r && r.error().unfinished) s = session();
        for (auto i : run) {
            auto& [id, group] = groups[i];
            Seen what = r ? Seen::all : !r.error().unfinished ? Seen::none : s ? seen(*s, group) : Seen::mixed;
            settle_to(st, id, what);
            if (what == Seen::all) ++out.games;
        }
        if (!r) {
            out.error = r.error().unfinished ? unfinished_text + " Some games may not be back yet; put them back again."
                                             : r.error().text;
            if (auto saved = save(st); !saved) out.error = *out.error + " " + saved.error();
            return out;
        }
    }
    out.games += st.games.size();  // the rest had nothing to put back, or are not in the catalogue
    st.games.clear();
    if (auto saved = save(st); !saved) out.error = saved.error();
    return out;
}

void settle() {
    Lock lock;
    (void)load_settled();
}

GameState state(const Store& s, std::string_view game) {
    GameState out;
    if (auto it = s.games.find(std::string(game)); it != s.games.end()) {
        out.on = true;
        out.vsync = it->second.vsync;
        out.cap = it->second.cap;
    }
    out.pending = s.pending.count(std::string(game)) > 0;
    return out;
}

}  // namespace gpu
