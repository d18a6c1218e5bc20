/*
 * Turns checkup rows into ordered JSON; the list form calls the single form for each row.
 */
#include "app/src/diag/check.h"

namespace diag {

nlohmann::ordered_json to_json(const Check& c) {
    nlohmann::ordered_json j;
    j["id"] = c.id;
    j["name"] = c.name;
    j["state"] = c.state == CheckState::ok ? "ok" : c.state == CheckState::look ? "look" : "info";
    j["found"] = c.found;
    j["why"] = c.why;
    j["fix"] = c.fix;
    // Null keeps the member present for a row without a page.
    j["open"] = c.open ? nlohmann::ordered_json(*c.open) : nlohmann::ordered_json(nullptr);
    return j;
}

nlohmann::ordered_json to_json(const std::vector<Check>& rows) {
    // An explicit array makes no rows come out as [] and not null.
    auto j = nlohmann::ordered_json::array();
    for (auto& r : rows) j.push_back(to_json(r));
    return j;
}

}  // namespace diag
