// The in-game mouse sensitivity of Counter-Strike 2, Apex Legends and Rainbow Six Siege X, read from
// their own files for the sensitivity converter. Only reads.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/games/locate.h"

namespace games {

struct Sens {
    std::string id;
    double sens = 0;
    bool operator==(const Sens&) const = default;
};

// At most one value per game, in the order cs2, apex, r6; a game whose value is not found is left out.
std::vector<Sens> sensitivities();
std::vector<Sens> sensitivities(const Places& at);

// The readers, pure over a file's bytes; each gives a value that counts (finite, above 0, below 10000).
// The first quoted "sensitivity" key (ASCII case ignored) of a CS2 convars file decides.
std::optional<double> cs2_sens(std::string_view bytes);
// "mouse_sensitivity" of Apex's settings.cfg.
std::optional<double> apex_sens(std::string_view bytes);
// Yaw times multiplier (0.02 when missing or invalid) over 0.02, to three decimals, of Siege's
// GameSettings.ini.
std::optional<double> r6_sens(std::string_view bytes);

// A sensitivity text that counts: a decimal number above 0 and below 10000.
std::optional<double> valid_sens(std::string_view text);

}  // namespace games
