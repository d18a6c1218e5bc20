/*
 * Holds both ends of a driver profile change. The caller's end writes the operations as
 * hexadecimal JSON, starts an elevated process with it and turns the exit code into a sentence.
 * The elevated end decodes the list, checks all of it, then applies the operations in order in one
 * driver session. The save comes last and once, so a failure in any operation leaves the earlier
 * ones unsaved too.
 */
#include "app/src/gpu/worker.h"

#include <algorithm>

#include "app/src/core/elevated.h"
#include "app/src/games/catalogue.h"
#include "app/src/gpu/settings.h"
#include "lib/config/store.h"
#include "platform/os/hex.h"

namespace gpu {

namespace {

constexpr std::string_view mode = "--gpu-admin";

// Appends to the caller's `seen`, so a second call with the same vector also finds ids repeated
// across lists: id 5 to set and id 5 to put back fails.
template <class T>
bool unique_ids(const std::vector<std::pair<std::uint32_t, T>>& list, std::vector<std::uint32_t>& seen) {
    for (auto& [id, v] : list) {
        if (std::find(seen.begin(), seen.end(), id) != seen.end()) return false;
        seen.push_back(id);
    }
    return true;
}

bool set_allowed(const Session& s, const Op::Set& op, const games::Game& g, const std::vector<std::string>& held) {
    bool own = op.profile == own_profile(g.name);
    bool theirs = !op.create && std::find(held.begin(), held.end(), op.profile) != held.end();
    // putting settings back on a profile the user has deleted since does nothing, so it may pass
    bool gone = !op.create && op.set.empty() && !find_profile(s, op.profile);
    // With "create" only the program's own profile name can pass, because the other two cases both
    // require that nothing is created.
    if (!own && !theirs && !gone) return false;
    if (op.set.size() > max_pairs || op.restore.size() > max_pairs) return false;
    if (op.set.empty() && op.restore.empty()) return false;
    std::vector<std::uint32_t> seen;
    for (auto& [id, value] : op.set)
        if (!allowed_value(id, value, g.reflex)) return false;
    for (auto& [id, state] : op.restore)
        if (!is_game_setting(id)) return false;
    return unique_ids(op.set, seen) && unique_ids(op.restore, seen);
}

// The operation must equal a whole pending one of the same game; a journal with no pending entry
// for that game matches nothing.
bool recorded(const Store& journal, const Op& op) {
    auto it = journal.pending.find(op.game());
    if (it == journal.pending.end()) return false;
    return std::find(it->second.ops.begin(), it->second.ops.end(), op) != it->second.ops.end();
}

// Carries out one operation in the session; the first failing call's sentence (which goes nowhere but
// tells a reader of the code what failed).
std::expected<void, std::string> apply(const Session& s, const Op& op) {
    if (auto* d = op.del()) return delete_profile(s, d->profile);
    auto& set = *op.set();
    // Used below without a null test: allowed() must have passed the list first, as it refuses
    // games the catalogue lacks.
    auto* g = games::find(set.game);
    // Creation comes first because the loops below look the profile up by name and fail if
    // settings are to be set on a missing one.
    if (set.create) {
        if (auto r = create_profile(s, set.profile, g->exes); !r) return r;
    }
    for (auto& [id, value] : set.set) {
        auto p = profile(s, set.profile);
        if (!p) return std::unexpected(p.error());
        if (auto ok = driver_status("take the setting", set_setting(s, *p, id, value)); !ok) return ok;
    }
    for (auto& [id, state] : set.restore) {
        auto p = profile(s, set.profile);
        if (!p) {
            if (set.set.empty()) return {};  // the profile is gone: nothing left to put back
            return std::unexpected(p.error());
        }
        std::expected<void, std::string> done;
        switch (state.kind) {
            case State::unset: {
                auto st = delete_setting(s, *p, id);
                // A setting that is already absent is the wanted result, so `done` keeps its
                // default, which is success.
                if (st != nvdrs::SETTING_NOT_FOUND) done = driver_status("remove the setting", st);
                break;
            }
            case State::predef: done = driver_status("put NVIDIA's setting back", restore_default(s, *p, id)); break;
            case State::user: done = driver_status("put the setting back", set_setting(s, *p, id, state.value)); break;
        }
        if (!done) return done;
    }
    return {};
}

}  // namespace

bool allowed(const Session& s, const std::vector<Op>& ops, const Store* journal) {
    if (ops.empty() || ops.size() > max_ops) return false;
    for (auto& op : ops) {
        auto* g = games::find(op.game());
        if (!g) return false;
        // If the driver cannot list the profiles, the list counts as empty, and a Set then passes
        // only on the own profile or one that is gone.
        auto held = game_profiles(s, *g).value_or(std::vector<std::string>{});
        if (op.del()) {
            if (op.profile() != own_profile(g->name)) return false;
        } else if (!set_allowed(s, *op.set(), *g, held)) {
            return false;
        }
        if (journal && !recorded(*journal, op)) return false;
    }
    return true;
}

std::optional<Store> journal_for_check() {
    auto text = store::read(journal_path());
    if (!text) return std::nullopt;
    return parse_journal(*text).value_or(Store{});
}

std::uint32_t admin(std::string_view hex_request) {
    auto bytes = core::elevated::request_of(hex_request);
    if (!bytes) return exit_bad_request;
    auto ops = parse_request(*bytes);
    if (!ops) return exit_bad_request;
    auto s = session();
    if (!s) return exit_driver;
    auto journal = journal_for_check();
    // The check needs the open session to ask for profiles, so without a driver the answer is
    // exit_driver even for a list that would be refused.
    if (!allowed(*s, *ops, journal ? &*journal : nullptr)) return exit_refused;
    for (auto& op : *ops)
        if (!apply(*s, op)) return exit_driver;  // the session closes unsaved: the store keeps nothing of this run
    if (!save_settings(*s)) return exit_driver;
    return exit_done;
}

bool fits_command_line(const std::vector<Op>& ops) {
    // Each byte becomes two hexadecimal digits, so 300 bytes of JSON need 600 characters; the size
    // is known without encoding.
    auto hex_size = request_json(ops).size() * 2;
    return hex_size <= core::elevated::max_arg && core::elevated::fits(mode, hex_size);
}

std::expected<void, AdminError> run_admin(const std::vector<Op>& ops) {
    if (!fits_command_line(ops)) return std::unexpected(AdminError{std::string(text_too_long), false, std::nullopt});
    auto r = core::elevated::run(mode, os::hex(request_json(ops)));
    if (!r) {
        if (r.error().code == os::CANCELLED) return std::unexpected(AdminError{std::string(text_declined), false, std::nullopt});
        return std::unexpected(AdminError{std::string(text_cannot_ask), false, std::nullopt});
    }
    if (!r->finished) return std::unexpected(AdminError{std::string(text_driver_refused), true, std::nullopt});
    if (r->code == exit_done) return {};
    if (r->code == exit_refused) return std::unexpected(AdminError{std::string(text_safety), false, r->code});
    // A bad request (1) and a driver failure (4) share this sentence; the code kept in the error
    // tells them apart.
    return std::unexpected(AdminError{std::string(text_driver_refused), false, r->code});
}

}  // namespace gpu
