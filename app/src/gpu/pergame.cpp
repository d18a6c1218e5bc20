/*
 * Works out what a game's driver profile should hold and carries the change through. The three
 * commands share one path: find the game, take the Lock, settle and read the journal, pass guard,
 * then either plan and change or, for switching off, call restore_game. plan itself writes
 * nothing; it pairs an operation with a profile entry in the new record, so the state to go back
 * to is known before the worker runs. The session used for planning must be closed before the
 * change is handed over.
 */
#include "app/src/gpu/pergame.h"

#include <algorithm>

#include "app/src/boost/catalogue.h"
#include "app/src/boost/journal.h"
#include "app/src/gpu/change.h"
#include "app/src/gpu/settings.h"

namespace gpu {

namespace {

std::string num(std::uint64_t n) { return std::to_string(n); }

bool wants(const Pairs& wanted, std::uint32_t id) {
    return std::any_of(wanted.begin(), wanted.end(), [&](auto& w) { return w.first == id; });
}

bool holds(const StatePairs& orig, std::uint32_t id) {
    return std::any_of(orig.begin(), orig.end(), [&](auto& e) { return e.first == id; });
}

// Returns a copy, since callers pass the temporary Store from settled_journal, which is gone once
// their statement ends.
std::optional<Rec> record_of(const Store& st, std::string_view id) {
    if (auto it = st.games.find(std::string(id)); it != st.games.end()) return it->second;
    return std::nullopt;
}

// The journal with changes left half-way settled, read under the lock the caller holds.
Store settled_journal() {
    settle();
    return load();
}

// The advice's VSync for a game that has no record yet.
std::optional<std::uint32_t> advised_vsync(const games::Game& g) {
    auto main = main_screen();
    return vsync_value(advice(main.hz, vrr_state(main), g.reflex).vsync);
}

// Plans on the guard's session, closes it, then hands the change over.
std::expected<void, std::string> plan_and_change(Session s, const games::Game& g, const std::optional<Rec>& existing,
                                                 std::optional<std::uint32_t> vsync, std::optional<std::uint32_t> cap) {
    // plan reads the driver through s, so it has to finish before the session is moved away. A
    // failed plan still closes the session before its error is returned.
    auto p = plan(s, g, existing, vsync, cap);
    { Session closed = std::move(s); }  // closed before the worker starts
    if (!p) return std::unexpected(p.error());
    return change(g.id, p->rec, p->ops);
}

}  // namespace

Advice advice(std::optional<std::uint32_t> hz, Vrr vrr, bool reflex) {
    // A rate under 30 Hz is treated like no reading, which also keeps rate - 3 below from wrapping
    // past zero.
    if (!hz || *hz < 30)
        return {"No advice yet", "Korvelin could not read your main screen's refresh rate.", std::nullopt, "leave"};
    std::uint64_t rate = *hz;
    auto c = std::uint32_t(rate - 3);
    switch (vrr) {
        // Both cases give no cap and the word "off"; they differ only in the opening sentence.
        case Vrr::off:
        case Vrr::no: {
            std::string lead = vrr == Vrr::off ? "This screen can use G-SYNC, but it is off. Turn it on in NVIDIA Control "
                                                 "Panel, under Display, Set up G-SYNC, for smoother play without tearing."
                                               : "This screen does not use G-SYNC.";
            return {"Uncapped, VSync off",
                    lead + " Play uncapped with VSync off for the lowest delay. If your frame rate jumps around a lot, a "
                           "cap your PC can always hold feels steadier.",
                    std::nullopt, "off"};
        }
        case Vrr::unknown:
            return {"Depends on G-SYNC or FreeSync",
                    "Korvelin could not tell if G-SYNC or FreeSync is on. If it is, cap at " + num(c) +
                        " FPS with VSync on. If not, play uncapped with VSync off. VSync in this profile is left as it is.",
                    c, "leave"};
        case Vrr::on: break;
    }
    if (reflex) {
        // Reflex caps a little under the refresh rate by itself: rate - rate² / 3600, halves rounded up
        std::uint64_t q = (rate * rate + 1800) / 3600;
        // At 144 Hz q is (20736 + 1800) / 3600 = 6, so r is 138, while the fixed cap c is 141.
        // From 3601 Hz up q exceeds the rate, and the test then answers 0 where the unsigned
        // subtraction would wrap.
        std::uint64_t r = q > rate ? 0 : rate - q;
        return {"Reflex on, VSync on, or cap at " + num(c),
                "G-SYNC is on. Turn on Reflex in the game and VSync on in this profile: Reflex then caps you at about " +
                    num(r) + " FPS by itself, just under your " + num(rate) +
                    " Hz, so frames never tear and never wait. A cap at " + num(c) +
                    " does the same if you prefer a fixed number.",
                c, "on"};
    }
    return {"Cap at " + num(c) + " FPS, VSync on",
            "G-SYNC is on. Capping 3 frames under your " + num(rate) +
                " Hz keeps every frame inside G-SYNC's range. VSync on in this profile stops tearing at the top, and the "
                "cap keeps VSync from adding delay.",
            c, "on"};
}

std::optional<std::uint32_t> vsync_value(std::string_view word) {
    if (word == "on") return vsync_on;
    if (word == "off") return vsync_off;
    // The word "leave" ends here, so no VSync entry is planned from it.
    return std::nullopt;
}

std::expected<Session, std::string> guard(const games::Game& g) {
    // The first check that fails supplies the sentence. The session is opened last, so a refusal
    // for the card or a running game opens none.
    if (!boost::is_nvidia(card_name())) return std::unexpected(std::string(text_not_nvidia));
    if (game_running(g.exes))
        return std::unexpected("Close " + std::string(g.name) + " first. Korvelin only changes its profile while the game is closed.");
    auto s = session();
    if (!s) return std::unexpected(std::string(text_no_driver));
    return std::move(*s);
}

std::expected<Plan, std::string> plan(const Session& s, const games::Game& g, const std::optional<Rec>& existing,
                                      std::optional<std::uint32_t> vsync, std::optional<std::uint32_t> cap) {
    auto wanted = game_settings(g.reflex, vsync, cap);
    Plan p;
    // The record takes over only what game_settings really listed. A cap of 5, for example, is
    // below min_cap, gets no entry in wanted and is recorded as none.
    p.rec.vsync = wants(wanted, gpu::vsync) ? vsync : std::nullopt;
    p.rec.cap = wants(wanted, max_fps) ? cap : std::nullopt;
    p.rec.at = existing ? existing->at : boost::now_secs();
    const std::string game(g.id);
    if (existing) {
        // profiles the user renamed are followed, deleted ones dropped
        for (auto& prof : follow_renames(s, g, *existing).profiles) {
            auto orig = prof.orig;
            // An id already in the record keeps its first recorded state, because the profile may
            // by now hold the program's own value there. A newly wanted id takes what the profile
            // holds at this moment, or Unset in a profile the program created.
            for (auto& [id, v] : wanted)
                if (!holds(orig, id)) orig.emplace_back(id, prof.created ? State::Unset() : current_state(s, prof.name, id));
            StatePairs restore, kept;
            // When a cap is removed, max_fps is no longer wanted: its recorded state goes to
            // restore, for the worker to put back, and drops out of kept, so the new record stops
            // covering it. Settings still wanted keep their recorded state.
            for (auto& e : orig) (wants(wanted, e.first) ? kept : restore).push_back(e);
            p.ops.push_back(Op{Op::Set{game, prof.name, false, wanted, restore}});
            p.rec.profiles.push_back(Prof{prof.name, prof.created, kept});
        }
        return p;
    }
    auto names = game_profiles(s, g);
    if (!names) return std::unexpected(names.error());
    for (auto& n : *names) {
        // Without a record, the states read now become the originals, and the operation has
        // nothing to restore.
        StatePairs orig;
        for (auto& [id, v] : wanted) orig.emplace_back(id, current_state(s, n, id));
        p.ops.push_back(Op{Op::Set{game, n, false, wanted, {}}});
        p.rec.profiles.push_back(Prof{n, false, orig});
    }
    // With no profile to build on, the operation asks for a new one and the record marks it as
    // created. It had no earlier contents, hence Unset for each wanted setting without asking the
    // driver.
    if (names->empty()) {
        StatePairs orig;
        for (auto& [id, v] : wanted) orig.emplace_back(id, State::Unset());
        auto own = own_profile(g.name);
        p.ops.push_back(Op{Op::Set{game, own, true, wanted, {}}});
        p.rec.profiles.push_back(Prof{own, true, orig});
    }
    return p;
}

std::expected<std::string, std::string> game_on(std::string_view id) {
    auto* g = games::find(id);
    if (!g) return std::unexpected(std::string(text_unknown_game));
    Lock lock;
    if (record_of(settled_journal(), id)) return std::string(g->name) + " already has its profile.";
    auto s = guard(*g);
    if (!s) return std::unexpected(s.error());
    // Passing no record sends plan down its fresh path, and the last argument means the game
    // starts without a cap.
    if (auto r = plan_and_change(std::move(*s), *g, std::nullopt, advised_vsync(*g), std::nullopt); !r)
        return std::unexpected(r.error());
    return "On. " + std::string(g->name) + " now starts with max performance and " +
           (g->reflex ? "the game's own Reflex for" : "Ultra") + " low latency.";
}

std::expected<std::string, std::string> game_off(std::string_view id) {
    auto* g = games::find(id);
    if (!g) return std::unexpected(std::string(text_unknown_game));
    Lock lock;
    if (!record_of(settled_journal(), id)) return std::string("Already off.");
    if (auto s = guard(*g); !s) return std::unexpected(s.error());  // the session only proves the driver answers
    if (auto r = restore_game(g->id); !r) return std::unexpected(r.error());
    return "Off. " + std::string(g->name) + "'s profile is exactly as it was.";
}

std::expected<std::string, std::string> set_cap(std::string_view id, std::optional<std::uint32_t> fps) {
    auto* g = games::find(id);
    if (!g) return std::unexpected(std::string(text_unknown_game));
    if (fps && (*fps < min_cap || *fps > max_cap)) return std::unexpected(std::string(text_cap_range));
    Lock lock;
    auto existing = record_of(settled_journal(), id);
    auto s = guard(*g);
    if (!s) return std::unexpected(s.error());
    std::optional<std::uint32_t> vsync;
    // The recorded VSync value is passed on as it is; leaving it out would make plan put VSync
    // back while changing the cap. Without a record, a cap brings the base settings along too,
    // because game_settings lists them regardless of its optional arguments.
    if (existing) {
        vsync = existing->vsync;
    } else {
        // Must stop here: going on without a cap would plan a whole profile for a game that has
        // none.
        if (!fps) return std::string("No cap to remove.");
        vsync = advised_vsync(*g);
    }
    if (auto r = plan_and_change(std::move(*s), *g, existing, vsync, fps); !r) return std::unexpected(r.error());
    if (!fps) return "The cap on " + std::string(g->name) + " is off.";
    return std::string(g->name) + " is capped at " + num(*fps) + " FPS.";
}

}  // namespace gpu
