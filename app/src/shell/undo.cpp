#include "app/src/shell/undo.h"

#include <vector>

#include "app/src/boost/catalogue.h"
#include "app/src/boost/engine.h"
#include "app/src/boost/journal.h"
#include "app/src/games/catalogue.h"
#include "app/src/games/games.h"
#include "app/src/gpu/change.h"
#include "app/src/gpu/journal.h"
#include "app/src/shell/names.h"

namespace shell {

namespace {

// Every journaled boost, in the journal's order; the boosts an error leaves on are named.
std::size_t undo_boosts(std::vector<std::string>& errors) {
    std::vector<std::string> ids;
    for (auto& [id, saved] : boost::load().boosts) ids.push_back(id);
    auto r = boost::revert(ids);  // also with none: the journal is rewritten
    if (r) return r->did.size();
    std::vector<std::string> left;
    for (auto& [id, saved] : boost::load().boosts) {
        auto* b = boost::find(id);
        left.push_back(b ? std::string(b->name) : id);
    }
    errors.push_back(naming("Not put back: ", left, ".", r.error()) + r.error());
    return 0;
}

std::size_t undo_games(std::vector<std::string>& errors) {
    games::Lock lock;
    std::size_t n = 0;
    for (auto& id : games::applied()) {
        if (auto r = games::revert(id))
            ++n;
        else
            errors.push_back(r.error());  // the game's own sentence names it
    }
    return n;
}

// The NVIDIA worker runs once for all of gpu.json (or as few times as the command line allows); a
// declined or failed run keeps the records of the games it did not put back.
std::size_t undo_driver(std::vector<std::string>& errors) {
    auto r = gpu::restore_all();
    if (!r.error) return r.games;
    std::vector<std::string> left;
    for (auto& [id, rec] : gpu::load().games) {
        auto* g = games::find(id);
        left.push_back(g ? std::string(g->name) : id);
    }
    errors.push_back(naming("The NVIDIA profiles of ", left, " were not put back.", *r.error) + *r.error);
    return 0;
}

}  // namespace

std::string undone_text(std::size_t n) {
    if (n == 0) return "Nothing to undo. Your PC is all your own settings.";
    if (n == 1) return "Done. 1 change put back exactly as it was.";
    return "Done. " + std::to_string(n) + " changes put back exactly as they were.";
}

std::expected<std::string, std::string> undo_all() {
    // held throughout, so that Korv Mode's agent cannot switch boosts on between the revert and the
    // record of Korv Mode as off
    boost::JournalLock journal;
    std::vector<std::string> errors;
    std::size_t n = undo_boosts(errors);
    n += undo_games(errors);
    n += undo_driver(errors);
    auto s = boost::load();
    s.korv.on = false;
    s.korv.did.clear();
    (void)boost::save(s);  // a journal that cannot be saved has already said so above
    if (!errors.empty()) return std::unexpected(join_sentences(errors));
    return undone_text(n);
}

}  // namespace shell
