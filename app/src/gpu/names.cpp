/*
 * Turns numeric driver settings and values into words, and sets a profile's values beside the
 * three boost levels. The comparison in compare_rows does not know where values come from: it asks
 * a Reader, and compare supplies one over an open driver session. Words come from one table, with
 * computed wording for the numeric settings and hexadecimal as the last resort. A new setting or
 * value therefore needs an entry in that table to be shown by name.
 */
#include "app/src/gpu/names.h"

#include <algorithm>

#include "app/src/boost/catalogue.h"
#include "app/src/gpu/facts.h"

namespace gpu {

namespace {

struct Label {
    std::uint32_t value;
    std::string_view text;
};

struct Known {
    std::uint32_t id;
    std::string_view name;
    std::vector<Label> labels;  // values with a word; the three numeric settings are worded in value_label
};

constexpr std::uint32_t prerendered_id = 0x007BA09E;
constexpr std::uint32_t max_fps_id = 0x10835002;

// The table is built on the first call and then kept unchanged, so the pointers find_known gives
// out stay valid.
const std::vector<Known>& known() {
    static const std::vector<Known> table = {
        {0x1057EB71, "Power management mode",
         {{0, "Adaptive"}, {1, "Prefer maximum performance"}, {2, "Driver controlled"},
          {3, "Prefer consistent performance"}, {4, "Prefer minimum"}, {5, "Normal (optimal power)"}}},
        {0x20C1221E, "Threaded optimization", {{0, "Auto"}, {1, "On"}, {2, "Off"}}},
        {prerendered_id, "Max pre-rendered frames", {{0, "Game decides"}}},
        {0x0005F543, "Low latency mode", {{0, "Off"}, {1, "On"}, {2, "Ultra"}}},
        {0x00CE2691, "Texture filtering quality",
         {{0xFFFFFFF6, "High quality"}, {0, "Quality"}, {10, "Performance"}, {20, "High performance"}}},
        {0x002ECAF2, "Texture filtering: trilinear optimization", {{0, "On"}, {1, "Off"}}},
        {0x00E73211, "Texture filtering: anisotropic sample optimization", {{0, "Off"}, {1, "On"}}},
        {0x0019BB68, "Texture filtering: negative LOD bias", {{0, "Allow"}, {1, "Clamp"}}},
        {0x1075D972, "Ansel", {{0, "Off"}, {1, "On"}}},
        {0x10835000, "Ultra low latency", {{0, "Off"}, {1, "On"}}},
        {0x00A879CF, "Vertical sync",
         {{0x60925292, "Use the 3D application setting"}, {0x08416747, "Off"}, {0x47814940, "On"},
          {0x18888888, "Fast"}, {0x32610244, "Half refresh rate"}, {0x71271021, "Third refresh rate"},
          {0x13245256, "Quarter refresh rate"}}},
        {0x50166C5E, "CUDA force P2 state", {{0, "Off"}, {1, "On"}}},
        {boost::shader_cache_id, "Shader cache size", {{0, "Off"}, {0xFFFFFFFF, "Unlimited"}}},
        {max_fps_id, "Max frame rate", {{0, "Off"}}},
    };
    return table;
}

const Known* find_known(std::uint32_t id) {
    for (auto& k : known())
        if (k.id == id) return &k;
    return nullptr;
}

// The value a boost level gives a setting, or nothing when that level leaves it alone.
std::optional<std::uint32_t> level_value(std::uint32_t id, std::uint8_t level) {
    // The shader cache takes its value from its own boost function, so it is answered before the
    // other NVIDIA settings are searched.
    if (id == boost::shader_cache_id) return boost::shader_cache_mb(level);
    for (auto& [sid, v] : boost::nvidia_settings(level))
        if (sid == id) return v;
    return std::nullopt;
}

}  // namespace

std::string hex8(std::uint32_t v) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out = "0x";
    // Goes from the top four bits down to the lowest, so leading zeros are kept: 0x1F gives
    // "0x0000001F". The shift has to be signed, because the loop ends when it reaches -4.
    for (int shift = 28; shift >= 0; shift -= 4) out += digits[(v >> shift) & 0xF];
    return out;
}

std::string_view setting_name(std::uint32_t id) {
    auto* k = find_known(id);
    return k ? k->name : std::string_view();
}

std::string value_label(std::uint32_t id, std::uint32_t value) {
    auto* k = find_known(id);
    if (!k) return hex8(value);
    // Table words come before the numeric wording, so special values keep their meaning: a frame
    // rate of 0 reads "Off", not "0 FPS", and a cache size of 0xFFFFFFFF reads "Unlimited".
    for (auto& l : k->labels)
        if (l.value == value) return std::string(l.text);
    if (id == prerendered_id) return std::to_string(value);
    if (id == max_fps_id) return std::to_string(value) + " FPS";
    if (id == boost::shader_cache_id)
        return value % 1024 == 0 ? std::to_string(value / 1024) + " GB" : std::to_string(value) + " MB";
    return hex8(value);
}

std::vector<CompareRow> compare_rows(const Reader& read) {
    std::vector<CompareRow> rows;
    for (auto id : boost::nvidia_ids()) {
        auto r = read(id);
        CompareRow row{hex8(id), std::string(setting_name(id)), "", {}, {}};
        // Levels are numbered 1 to 3 but the arrays start at 0, hence lv - 1 below.
        for (std::uint8_t lv = 1; lv <= 3; ++lv) {
            auto v = level_value(id, lv);
            row.levels[lv - 1] = v ? value_label(id, *v) : "Left alone";
            // A level that leaves the setting alone does not count as different. The kind is
            // tested before the value because a reading of none usually carries 0, which would
            // otherwise look like a match for a level that sets 0. An inherited value that equals
            // the level's counts as a match.
            row.differs[lv - 1] = v && (r.kind == Reading::none || r.value != *v);
        }
        switch (r.kind) {
            case Reading::held: row.now = value_label(id, r.value); break;
            case Reading::inherited: row.now = value_label(id, r.value) + " (driver default)"; break;
            case Reading::none: row.now = "Not set"; break;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

Reading global_setting(const Session& s, Profile global, std::uint32_t id) {
    // A failed read gives the default Reading, whose kind is none, so the row says "Not set" and
    // the comparison goes on. A value counts as held only when the driver reports its location as
    // the current profile.
    auto r = get_setting(s, global, id);
    if (!r) return {};
    return {r->location == nvdrs::LOCATION_CURRENT ? Reading::held : Reading::inherited, r->value};
}

Compare compare() {
    Compare out;
    // The card is checked before a session is opened, so a PC without an NVIDIA card gets its own
    // message instead of the one about the driver.
    if (vendor(card_name()) != "nvidia") {
        out.note = text_compare_no_card;
        return out;
    }
    auto s = session();
    std::optional<Profile> global;
    if (s) global = global_profile(*s);
    // A session that did not open and a global profile that was not found both end here, with the
    // same note.
    if (!global) {
        out.note = text_compare_no_driver;
        return out;
    }
    auto info = profile_info(*s, *global);
    // The name is just a label for the result, so failing to read it does not stop the comparison.
    out.source = info ? info->name : "Global profile";
    // The lambda holds references to the session and profile; this works because compare_rows
    // calls it before returning and does not keep it.
    out.rows = compare_rows([&](std::uint32_t id) { return global_setting(*s, *global, id); });
    out.ok = true;
    return out;
}

nlohmann::ordered_json to_json(const Compare& c) {
    using json = nlohmann::ordered_json;
    // Both start as explicit arrays so that an empty list is written as [] and not as null.
    json rows = json::array(), others = json::array();
    for (auto& r : c.rows)
        rows.push_back({{"id", r.id},
                        {"name", r.name},
                        {"now", r.now},
                        {"levels", json::array({r.levels[0], r.levels[1], r.levels[2]})},
                        {"differs", json::array({r.differs[0], r.differs[1], r.differs[2]})}});
    for (auto& o : c.others) others.push_back({{"id", o.id}, {"name", o.name}, {"value", o.value}});
    return {{"ok", c.ok}, {"note", c.note}, {"source", c.source}, {"rows", rows}, {"others", others}};
}

}  // namespace gpu
