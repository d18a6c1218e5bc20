/*
 * Builds the peripheral lists in two passes over the device tree. The first reads the devices of
 * all classes and keeps one good name per vendor and product id; the second lists each class and
 * looks its devices up in that map, because a class's own entry may carry only a generic Windows
 * name. brand_tool then adds the maker, drops duplicates and sorts. Brand, app and link are views
 * into the constant tables here, so rows can be copied freely without owning that text.
 */
#include "app/src/gear/devices.h"

#include <algorithm>

#include "app/src/text/text.h"
#include "platform/os/text.h"

namespace gear {

namespace {

struct VendorRow {
    std::uint16_t vid;
    Maker maker;
};

constexpr Maker hyperx{"HyperX", "HyperX NGENUITY", "app:hyperx"};
constexpr Maker glorious{"Glorious", "Glorious CORE", "app:glorious"};

const VendorRow vendors[] = {
    {0x046D, {"Logitech", "Logitech G HUB", "app:logitech"}},
    {0x0951, hyperx},
    {0x0B05, {"ASUS ROG", "Armoury Crate", "app:asus"}},
    {0x1038, {"SteelSeries", "SteelSeries GG", "app:steelseries"}},
    {0x1532, {"Razer", "Razer Synapse", "app:razer"}},
    {0x1B1C, {"Corsair", "Corsair iCUE", "app:corsair"}},
    {0x1E7D, {"Roccat", "Turtle Beach Swarm II", "app:roccat"}},
    {0x2516, {"Cooler Master", "Cooler Master MasterPlus+", "app:coolermaster"}},
    {0x31E3, {"Wooting", "Wootility", "app:wooting"}},
    {0x320F, glorious},
    {0x3434, {"Keychron", "Keychron Launcher (in your browser)", "app:keychron"}},
    {0x361D, {"Finalmouse", "Finalmouse's web setup page", "app:finalmouse"}},
};

// A row's link is looked up here by its brand, so a brand must be spelled exactly as in the vendor
// rows or the row gets no link.
const std::pair<std::string_view, std::string_view> links[] = {
    {"Logitech", "app:logitech"}, {"Razer", "app:razer"},     {"SteelSeries", "app:steelseries"},
    {"Corsair", "app:corsair"},   {"HyperX", "app:hyperx"},   {"Wooting", "app:wooting"},
    {"ASUS ROG", "app:asus"},     {"Roccat", "app:roccat"},   {"Cooler Master", "app:coolermaster"},
    {"Keychron", "app:keychron"}, {"Finalmouse", "app:finalmouse"}, {"Glorious", "app:glorious"},
};

// Matched as substrings of a lower-cased name, so entries must be in lower case.
const std::string_view generic_phrases[] = {
    "hid-compliant", "hid keyboard",       "usb input device",  "usb composite",  "hid-konformes",
    "standard ps/2", "usb receiver",       "wireless receiver", "virtual",        "consumer control",
    "system controller", "vendor-defined", "usb audio device",  "usb root",       "generic usb",
};

bool contains(std::string_view hay, std::string_view needle) { return hay.find(needle) != std::string_view::npos; }

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Four characters as a hexadecimal u16, with an optional leading "+".
std::optional<std::uint16_t> hex4(std::string_view s) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    unsigned v = 0;
    for (char c : s) {
        int d = hex_digit(c);
        if (d < 0) return std::nullopt;
        // "046D" goes 0, 4, 70, 1133. The caller passes four characters, so the largest result is
        // 65535 and the narrowing below loses nothing.
        v = v * 16 + unsigned(d);
    }
    return std::uint16_t(v);
}

}  // namespace

std::optional<Maker> maker(std::string_view name, std::uint16_t vid) {
    auto l = text::lower(name);
    // The name is tested before the id, so a HyperX product is recognised even under a vendor id
    // that the table lacks or gives to another brand.
    if (contains(l, "hyperx")) return hyperx;
    // This id alone does not settle the maker: without "glorious" in the name the answer is
    // nothing.
    if (vid == 0x258A) return contains(l, "glorious") ? std::optional<Maker>(glorious) : std::nullopt;
    for (auto& v : vendors)
        if (v.vid == vid) return v.maker;
    return std::nullopt;
}

std::optional<std::string_view> app_link(std::string_view brand) {
    for (auto& [b, l] : links)
        if (b == brand) return l;
    return std::nullopt;
}

bool is_generic(std::string_view name) {
    if (name.empty()) return true;
    auto l = text::lower(name);
    // Only the whole name counts here; "Gaming Mouse" is still a usable name.
    if (l == "mouse" || l == "keyboard") return true;
    return std::any_of(std::begin(generic_phrases), std::end(generic_phrases),
                       [&](std::string_view p) { return contains(l, p); });
}

std::string prop_text(std::span<const std::uint8_t> bytes) {
    auto units = os::from_le_bytes(bytes.data(), bytes.size());
    return text::wide_text(units.data(), units.size());
}

// Only the first occurrence of the marker is tried. Fewer than four characters after it, or one
// that is not hexadecimal, gives nothing even if a later occurrence would do.
std::optional<std::uint16_t> id_after(std::string_view id, std::string_view marker) {
    auto at = id.find(marker);
    if (at == std::string_view::npos) return std::nullopt;
    auto rest = id.substr(at + marker.size());
    if (rest.size() < 4) return std::nullopt;
    return hex4(rest.substr(0, 4));
}

std::optional<DevInfo> dev_info(const os::devices::Entry& e) {
    DevInfo d;
    // Upper case is needed by the markers below and by the "USB" prefix test in brand_tool.
    d.hardware_id = text::upper(prop_text(e.hardware_id));
    auto vid = id_after(d.hardware_id, "VID_");
    // The longer markers take in the digits that come before the id: "VID&0002046D" and
    // "VID&02046D" both give 046D.
    if (!vid) vid = id_after(d.hardware_id, "VID&0002");
    if (!vid) vid = id_after(d.hardware_id, "VID&02");
    if (!vid) return std::nullopt;
    d.vid = *vid;
    auto pid = id_after(d.hardware_id, "PID_");
    if (!pid) pid = id_after(d.hardware_id, "PID&");
    d.pid = pid.value_or(0);
    d.name = prop_text(e.friendly_name);
    if (d.name.empty()) d.name = prop_text(e.device_desc);
    d.bus_name = prop_text(e.bus_desc);
    return d;
}

std::vector<DevInfo> list_devices(std::optional<std::string_view> setup_class) {
    std::vector<DevInfo> out;
    auto entries = os::devices::list(setup_class, 4000);
    // A failed listing looks the same to callers as a class with no devices.
    if (!entries) return out;
    for (auto& e : *entries)
        if (auto d = dev_info(e)) out.push_back(std::move(*d));
    return out;
}

NameMap name_map(const std::vector<DevInfo>& all) {
    NameMap map;
    for (auto& d : all)
        for (auto* text : {&d.bus_name, &d.name})
            if (!is_generic(*text)) map.try_emplace({d.vid, d.pid}, *text);
    return map;
}

std::vector<Device> brand_tool(const NameMap& names, const std::vector<DevInfo>& list, bool audio) {
    std::vector<Device> rows;
    for (auto& d : list) {
        if (audio && !d.hardware_id.starts_with("USB")) continue;
        // Several entries with the same ids become one row, the first met. Two identical mice
        // therefore also show as one.
        bool dup = d.vid != 0 && std::any_of(rows.begin(), rows.end(), [&](const Device& r) {
                       return r.vid == d.vid && r.pid == d.pid;
                   });
        if (dup) continue;
        Device row;
        auto it = names.find({d.vid, d.pid});
        // The map's name is preferred; the entry's own name, possibly generic, is used when the
        // map has none for these ids.
        row.name = it != names.end() && !is_generic(it->second) ? it->second : d.name;
        row.vid = d.vid;
        row.pid = d.pid;
        // Uses the chosen name, not the entry's own, so a brand that appears only in the map's
        // name is still found.
        if (auto m = maker(row.name, d.vid)) {
            row.brand = m->brand;
            row.app = m->app;
            // A known maker improves a generic name: "HID-compliant mouse" from Logitech becomes
            // "Logitech device". Without a known maker the generic name stays.
            if (is_generic(row.name)) row.name = std::string(m->brand) + " device";
        }
        // Must follow the brand assignment; an empty brand matches no link.
        row.link = app_link(row.brand);
        rows.push_back(std::move(row));
    }
    // Rows with a brand come first, then those with a real name before generic ones. Branded rows
    // have no generic names left by now, so the second test only separates unbranded ones. The
    // stable sort keeps enumeration order among equals.
    std::stable_sort(rows.begin(), rows.end(), [](const Device& a, const Device& b) {
        bool ab = !a.brand.empty(), bb = !b.brand.empty();
        if (ab != bb) return ab;
        bool ag = is_generic(a.name), bg = is_generic(b.name);
        return !ag && bg;
    });
    return rows;
}

std::vector<Device> brand_tool(const NameMap& names, std::string_view setup_class, bool audio) {
    return brand_tool(names, list_devices(setup_class), audio);
}

Devices devices() {
    auto names = name_map(list_devices(std::nullopt));
    return {brand_tool(names, mouse_class, false), brand_tool(names, keyboard_class, false),
            brand_tool(names, media_class, true)};
}

}  // namespace gear
