// What applying a Boost profile would do to each of its entries on this PC, and applying it: the same
// plan is shown by profile_check and followed by profile_apply. Applying goes through the engines the
// Boost page uses (boost::apply, games::apply, Korv Mode's settings) under their locks, so every change
// is journaled as if made by hand and can be put back on its card or by undo everything.
#pragma once
#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/boost/cards.h"
#include "app/src/games/games.h"
#include "app/src/shell/profile.h"

namespace shell {

struct ProfileItem {
    std::string kind;  // "boost" or "game"
    std::string id, name;
    std::uint8_t level = 0;
    std::string level_name;  // "" when the entry has no level of that number
    bool big = false, admin = false, restart = false;
    std::string state;  // "new", "change", "same" or "skip"
    std::string why;
    bool operator==(const ProfileItem&) const = default;
};

struct ProfileCheck {
    std::vector<ProfileItem> items;  // the boosts in profile order, then the games
    std::vector<std::string> korv;   // display names of the Korv Mode picks
    bool auto_ = false;
    std::string hotkey;  // the hotkey's display label, or ""
};

ProfileCheck plan_profile(const Profile& p, const std::vector<boost::Card>& boosts,
                          const std::vector<games::GameCard>& games);

// {"items": [{"kind","id","name","level","level_name","big","admin","restart","state","why"}...],
//  "korv", "auto", "hotkey"}
nlohmann::ordered_json check_json(const ProfileCheck& c);

// profile_check: the plan for a pasted text on this PC; changes nothing.
std::expected<ProfileCheck, std::string> check_profile(std::string_view text);

// profile_apply: turns on what the plan marks new or changed, saves the Korv Mode settings, and answers
// how many changes were turned on; an error answer starts with the same sentence and then says what
// could not be done.
std::expected<std::string, std::string> apply_profile(std::string_view text);

}  // namespace shell
