// The Boost page's card of every catalogue boost: its texts and flags, whether it is on, already in place,
// off or not for this PC, and a note for the user.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/src/boost/edit.h"
#include "app/src/boost/journal.h"

namespace boost {

struct Card {
    std::string id, name, group, what, why, cost;
    bool admin = false, restart = false, korv = false, big = false;
    std::string state;  // "on", "already", "off" or "na"
    std::string note;
    std::vector<std::string> items;     // startup only: the apps it would switch off
    std::vector<std::uint8_t> item_lv;  // the class of each item
    std::uint8_t level = 0;
};

// The 15 cards in catalogue order, from the facts of this PC and the given journal.
std::vector<Card> cards(const Store& s);
std::vector<Card> cards();

json card_json(const Card& c);

}  // namespace boost
